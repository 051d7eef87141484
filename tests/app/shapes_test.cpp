// SPDX-License-Identifier: GPL-3.0-or-later
// The shape game on the sim backend over the generated asset pack: where a drop snaps, what a
// tap or a wrong drop does, one praise for two quick drops, the sixth piece and the next picture,
// the random first picture, and touches that only the shape's mask takes.
#include "app/frame/utilities.h"
#include "app/games/shapes/shape_matching.h"
#include "app/games/shapes/shape_rules.h"
#include "app/hud/hud.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <stdexcept>

namespace {

using app::shapes::ShapeMatching;
using app_testing::AppOptions;
using app_testing::AppRun;
using engine::Point;
using engine::TouchPhase;
using Piece = ShapeMatching::Piece;

// From create to the first piece taking touches: the board's slide, the rise's delay and the rise.
constexpr double kPlayableMs = 2000;
// From a correct drop to the next piece taking touches.
constexpr double kNextPieceMs = 1000;
// From a line asked for to its sound: both characters come on screen first.
constexpr double kLineStartsMs = 600;

// The defaults pass an empty params object, so the scene draws its own picture. Tests that need a
// known one pass levelIndex instead.
struct Start {
    engine::Json params = engine::Json::object();
    unsigned seed = 7;
    std::string package = "bear";
};

// Brings the app to the moment when the first piece takes touches. It passes through
// package_select first, so the game is entered from the scene that the exit leads back to. The
// seed is fixed per run, which makes the random draws repeatable.
std::unique_ptr<AppRun> startShapes(const Start& s = {}) {
    AppOptions o;
    o.language = "dk";
    o.assetDir = testing_support::packDir();
    o.seed = s.seed;
    auto run = std::make_unique<AppRun>(o);
    run->frames(2);
    run->app().currentPackageId() = s.package;
    app::gotoScene(run->app(), "package_select", app_testing::withParams({{"mode", "game_select"}}));
    run->advance(1000);
    // Cleared before the shape game is entered, not after, so that the counts of plays and the
    // list of scenes shown include the intro line and the first shape_matching entry.
    run->clearTrace();
    app::gotoScene(run->app(), "shape_matching", app_testing::withParams(s.params));
    run->advance(kPlayableMs + 50);
    return run;
}

// Looks the scene up anew on each call, because a finished picture is followed by a reload and a
// new scene object. A reference kept from before the reload must not be used after it. The thrown
// name tells which scene was there instead.
ShapeMatching& game(AppRun& run) {
    auto* g = dynamic_cast<ShapeMatching*>(run.rt().scenes().current());
    if (!g) throw std::runtime_error("not in the shape game but in " + run.rt().scenes().currentName());
    return *g;
}

// Throws when no piece is in play, as after the sixth drop. The reference stays with the same
// piece when the game moves on to the next one, so tests can go on looking at a piece they have
// placed.
const Piece& current(AppRun& run) {
    const Piece* p = game(run).currentPiece();
    if (!p) throw std::runtime_error("no piece in play");
    return *p;
}

// These are the view's own x and y, the same terms in which slotPosition() and restPosition() are
// compared with it.
Point positionOf(const Piece& p) {
    return {p.view->x, p.view->y};
}

// The point of the piece that its shape lets through, nearest to the piece's centre.
Point grabPoint(const Piece& p) {
    // The view's origin is turned into content coordinates, because touches and hitTest work in
    // those.
    const Point centre = p.view->localToContent({0, 0});
    std::optional<Point> best;
    double bestDistance = 0;
    for (int dy = -50; dy <= 50; ++dy)
        for (int dx = -50; dx <= 50; ++dx) {
            // Searches a square of 101 by 101 whole points around the rounded centre. The distance
            // is measured from the unrounded centre, and at equal distances the point found first
            // is kept.
            const Point q{std::round(centre.x) + dx, std::round(centre.y) + dy};
            const double d = std::hypot(q.x - centre.x, q.y - centre.y);
            if (p.picture->hitTest(q) && (!best || d < bestDistance)) best = q, bestDistance = d;
        }
    // Without a point that the mask lets through, a touch would miss the piece and the test would
    // fail later for a misleading reason, so it stops here.
    if (!best) throw std::runtime_error("the " + p.shape + " piece shows nothing");
    return *best;
}

// A finger on the piece, moved so that the piece's centre ends on `to`, and lifted there.
void dragPiece(AppRun& run, const Piece& p, Point to) {
    // Both are read before the first touch, since the piece moves with the finger and p refers to
    // the live object.
    const Point grab = grabPoint(p), from = positionOf(p);
    // The finger keeps its offset from the piece's centre. With the piece at (240, 250), the grab
    // at (243, 252) and a target of (100, 100), the finger is lifted at (103, 102).
    const Point release{grab.x + (to.x - from.x), grab.y + (to.y - from.y)};
    run.touch(TouchPhase::Began, grab.x, grab.y);
    run.touch(TouchPhase::Moved, (grab.x + release.x) / 2, (grab.y + release.y) / 2);
    run.touch(TouchPhase::Moved, release.x, release.y);
    run.touch(TouchPhase::Ended, release.x, release.y);
}

// Drops the piece exactly on its slot and returns without letting further time pass. Callers
// advance the clock themselves, which lets them look at the moment right after the drop.
void placeCurrent(AppRun& run) {
    const Piece& p = current(run);
    dragPiece(run, p, p.slotPosition());
}

// Gives an empty string both when nothing is spoken and when the current sound is not held as a
// string. The name is copied out because the pointer leads into the local variable.
std::string spoken(AppRun& run) {
    const auto sound = run.app().pelko().HUD->getCurrentSpeakSound();
    const auto* name = sound ? std::get_if<std::string>(&*sound) : nullptr;
    return name ? *name : "";
}

// Keeps the order of pieces(), so two lists are equal only when the same shapes stand in the same
// places.
std::vector<std::string> slotsByCell(AppRun& run) {
    std::vector<std::string> out;
    for (const Piece& p : game(run).pieces())
        out.push_back(p.shape);
    return out;
}

// Every picture of one run: finished piece by piece until the scene has reloaded `count` times.
struct Picture {
    // The picture's number and its arrangement are kept as values, since the scene they came from
    // is gone after the reload.
    int level;
    std::vector<std::string> slots;
};

// Needs a picture with no piece placed yet and the first piece in play. The wait after each drop
// lets the next piece rise, or else placeCurrent would find none to take. It returns about a
// second after the sixth drop, with the ending still under way.
void finishPicture(AppRun& run) {
    for (int i = 0; i < 6; ++i) {
        placeCurrent(run);
        run.advance(kNextPieceMs + 50);
    }
}

// The complete line, the celebration, the board's slide and the reload, with room to spare.
void waitForNextPicture(AppRun& run) {
    run.advance(12000);
}

// Gives the tests that load the asset pack a suite name of their own. The two rule tests call
// plain functions and do without the fixture.
class ShapesTest : public testing_support::PackTest {};

// The reach is a square, not a circle: (29.9, 29.9) lies about 42.3 from the slot and still snaps,
// while (30, 0) is nearer and does not.
TEST(ShapeRulesTest, APieceSnapsOnlyLessThanThirtyAwayOnBothAxes) {
    const Point slot{107.5, 63};
    struct Case {
        double dx, dy;
        bool snaps;
    };
    for (const Case c : {Case{0, 0, true},
                         {29.9, 29.9, true},
                         {-29.9, -29.9, true},
                         {29.9, -29.9, true},
                         {30, 0, false},
                         {0, 30, false},
                         {-30, 0, false},
                         {0, -30, false},
                         {30, 30, false},
                         {29.9, 30, false}}) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        // Both 107.5 + 30 and 63 + 30 are exact in a double, so the cases at 30 test the strict
        // comparison itself and not a rounding error.
        EXPECT_EQ(app::shapes::snapsOntoSlot({slot.x + c.dx, slot.y + c.dy}, slot), c.snaps);
    }
}

// Cells are counted along the row first. Index 4 is the second column of the second row, at (130,
// 130), and the board of 390 by 260 is filled without gaps.
TEST(ShapeRulesTest, SixCellsOfOneHundredAndThirtyInTwoRowsOfThree) {
    EXPECT_EQ(app::shapes::kPictures, 5);
    const Point expected[] = {{0, 0}, {130, 0}, {260, 0}, {0, 130}, {130, 130}, {260, 130}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_DOUBLE_EQ(app::shapes::cellOrigin(i, 390, 260).x, expected[i].x) << i;
        EXPECT_DOUBLE_EQ(app::shapes::cellOrigin(i, 390, 260).y, expected[i].y) << i;
    }
}

TEST_F(ShapesTest, TheBoardHoldsSixSlotsAndPiecesAndOnePieceRisesToTheBottomEdge) {
    auto run = startShapes({.params = {{"levelIndex", 3}}});
    ShapeMatching& g = game(*run);
    ASSERT_EQ(g.pieces().size(), 6u);
    const std::vector<std::string> slots = slotsByCell(*run);
    // The arrangement is random, so the shapes are compared as sets. A set would hide a duplicate,
    // which is why the number of pieces is checked as well.
    EXPECT_EQ(std::set<std::string>(slots.begin(), slots.end()),
              std::set<std::string>(app::shapes::kShapes.begin(), app::shapes::kShapes.end()));
    const double bottom = run->app().pelko().SCREEN_BOUNDS.yMax;
    const Piece& inPlay = current(*run);
    for (const Piece& p : g.pieces()) {
        SCOPED_TRACE(p.shape);
        EXPECT_EQ(p.slot->name, "images/shapes/" + p.shape + "-slot.png");
        EXPECT_EQ(p.bevel->name, "images/shapes/" + p.shape + "-bevel.png");
        EXPECT_DOUBLE_EQ(p.view->xScale, 0.75);
        EXPECT_DOUBLE_EQ(p.slot->xScale, 0.75);
        EXPECT_DOUBLE_EQ(p.picture->xScale, 1.3);
        // Written with 390.0 because 390 / 400 in integers would be 0. The product is 1.04325,
        // compared with a tolerance as it comes from several floating-point steps.
        EXPECT_NEAR(p.picture->maskScaleX, 390.0 / 400 * 1.07, 1e-9);
        EXPECT_TRUE(p.shadow->isVisible);
        EXPECT_TRUE(p.question->isVisible);
        // The piece in play is recognised by its address, which works because currentPiece()
        // points into the same collection that pieces() returns.
        if (&p == &inPlay) {
            EXPECT_DOUBLE_EQ(p.view->x, 240);
            EXPECT_DOUBLE_EQ(p.view->y, bottom - 63.375);
        } else {
            EXPECT_DOUBLE_EQ(p.view->y, bottom + 100) << "still below the screen";
        }
    }
    EXPECT_EQ(g.board()->x, 0);
    EXPECT_EQ(g.board()->children().back(), inPlay.view) << "the piece in play is on top";
}

// Plays the snapping rule through real touches, at the edge of the reach on both sides, and checks
// what follows from it: sounds, spoken line, final position and the marks on the piece.
TEST_F(ShapesTest, ADropSnapsLessThanThirtyFromItsSlotAndGlidesBackFromThirty) {
    struct Case {
        double dx, dy;
        bool snaps;
    };
    for (const Case c : {Case{29.9, 29.9, true}, {-29.9, -29.9, true}, {30, 0, false}, {0, -30, false}}) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        // Each case gets a run of its own, since a piece placed in one case would change the count
        // and the piece in play for the next.
        auto run = startShapes({.params = {{"levelIndex", 1}}});
        const Piece& p = current(*run);
        // Both points are copied before the drag, so the later comparisons don't depend on where
        // the game stands by then.
        const Point slot = p.slotPosition(), rest = game(*run).restPosition();
        dragPiece(*run, p, {slot.x + c.dx, slot.y + c.dy});
        // The effects are expected as soon as the finger is lifted, with no time passed. The
        // spoken lines come later and are checked after the wait below.
        EXPECT_EQ(run->plays("sfx_pickup_piece"), 1);
        EXPECT_EQ(run->plays("sfx_correct_answer"), c.snaps ? 1 : 0);
        EXPECT_EQ(run->plays("sfx_wrong_answer"), c.snaps ? 0 : 1);
        EXPECT_EQ(game(*run).placed(), c.snaps ? 1 : 0);
        run->advance(kLineStartsMs);
        // The name is given without its ending, so the count covers whichever variant of the line
        // was drawn.
        EXPECT_EQ(run->plays("dolphin_shapematch_wrong_"), c.snaps ? 0 : 1);
        EXPECT_EQ(run->plays("dolphin_shapematch_correct_"), c.snaps ? 1 : 0);
        // The wait for the line also lets the snap or the glide back finish. The comparison is
        // exact: a piece dropped 29.9 off must end on the slot itself, not near it.
        const Point at = positionOf(p);
        EXPECT_DOUBLE_EQ(at.x, c.snaps ? slot.x : rest.x);
        EXPECT_DOUBLE_EQ(at.y, c.snaps ? slot.y : rest.y);
        EXPECT_EQ(p.shadow->isVisible, !c.snaps);
        EXPECT_EQ(p.question->isVisible, !c.snaps);
    }
}

// Touching and letting go without moving is a complete drop at the rest position. That is out of
// reach of the slot, so it counts as wrong even though the piece went nowhere.
TEST_F(ShapesTest, ATapReleasedAtRestIsAWrongDropAndThePieceStaysInPlay) {
    auto run = startShapes();
    const Piece& p = current(*run);
    const Point rest = game(*run).restPosition();
    const Point grab = grabPoint(p);
    run->tap(grab.x, grab.y);
    EXPECT_EQ(run->plays("sfx_pickup_piece"), 1);
    EXPECT_EQ(run->plays("sfx_wrong_answer"), 1);
    EXPECT_EQ(run->plays("sfx_correct_answer"), 0);
    run->advance(kLineStartsMs);
    EXPECT_EQ(run->plays("dolphin_shapematch_wrong_"), 1);
    EXPECT_EQ(&current(*run), &p);
    EXPECT_DOUBLE_EQ(positionOf(p).x, rest.x);
    EXPECT_DOUBLE_EQ(positionOf(p).y, rest.y);

    // It can be taken again and placed.
    placeCurrent(*run);
    EXPECT_EQ(game(*run).placed(), 1);
}

TEST_F(ShapesTest, ACorrectDropBurstsLightUnderThePieceThatFadesAndGoes) {
    auto run = startShapes();
    const Piece& p = current(*run);
    placeCurrent(*run);
    const auto& board = game(*run).board();
    const int at = board->indexOf(*p.view);
    // Makes sure that the index below is valid and that something still lies beneath the ray.
    ASSERT_GT(at, 1);
    const auto& ray = board->child(at - 1);
    EXPECT_EQ(ray->name, "images/shapes/blocks-game-godray.png");
    EXPECT_DOUBLE_EQ(ray->x, p.slotPosition().x);
    EXPECT_DOUBLE_EQ(ray->y, p.slotPosition().y);
    // A weak reference, so that the test does not itself keep the ray alive. It is taken before
    // the clock moves, because ray refers to an entry in the board's list of children, which
    // changes when the ray is removed.
    const engine::DisplayRef gone = ray;
    run->advance(1100);
    // Either outcome will do: the object is destroyed, or something still holds it but it has left
    // the board.
    EXPECT_TRUE(gone.expired() || !gone.lock()->parent());
}

TEST_F(ShapesTest, TwoQuickCorrectDropsGiveOnePraiseAndALaterDropAnother) {
    auto run = startShapes({.params = {{"levelIndex", 2}}});
    placeCurrent(*run);
    // Just long enough for the second piece to take touches. A longer wait would risk the first
    // praise ending before the second drop.
    run->advance(kNextPieceMs);
    EXPECT_EQ(run->plays("dolphin_shapematch_correct_"), 1);
    // If the praise were already over, the second drop would rightly get one of its own and the
    // test would prove nothing, so it stops here.
    ASSERT_TRUE(app::startsWith(spoken(*run), "dolphin_shapematch_correct_"))
        << "the first praise is still spoken; the seed gives a long line";
    placeCurrent(*run);
    EXPECT_EQ(run->plays("sfx_correct_answer"), 2);
    run->advance(kLineStartsMs);
    EXPECT_EQ(run->plays("dolphin_shapematch_correct_"), 1) << "no praise on top of a praise";

    run->advance(3000);
    // Silence must be certain before the third drop. The total of two afterwards also shows that
    // the withheld praise was dropped and not queued for later.
    ASSERT_EQ(spoken(*run), "");
    placeCurrent(*run);
    run->advance(kLineStartsMs);
    EXPECT_EQ(run->plays("dolphin_shapematch_correct_"), 2);
}

TEST_F(ShapesTest, TheSixthPieceGetsNoPraiseButTheCompletionLineAndAnotherPictureFollows) {
    auto run = startShapes({.params = {{"levelIndex", 4}}});
    for (int i = 0; i < 5; ++i) {
        placeCurrent(*run);
        run->advance(3000); // every praise spoken to its end
    }
    ASSERT_EQ(run->plays("dolphin_shapematch_correct_"), 5);
    placeCurrent(*run);
    EXPECT_EQ(run->plays("sfx_correct_answer"), 6);
    EXPECT_EQ(game(*run).currentPiece(), nullptr);
    EXPECT_EQ(game(*run).placed(), 6);
    // For the last piece the ray is found as the board's topmost child, whereas after the first
    // drop it is looked for right under the piece.
    EXPECT_EQ(game(*run).board()->child(game(*run).board()->numChildren() - 1)->name,
              "images/shapes/blocks-game-godray.png")
        << "the last piece bursts too";
    run->advance(kLineStartsMs);
    EXPECT_EQ(run->plays("dolphin_shapematch_correct_"), 5);
    EXPECT_EQ(run->plays("dolphin_shapematch_complete"), 1);

    run->advance(8000); // the line, the celebration and the board's slide to the left
    EXPECT_EQ(run->plays("dolphin_shapematch_idle_"), 0) << "no prompts once the picture is done";
    // The whole list is compared, so a second reload or a detour through another scene would fail
    // here. The helper scene stands between the two pictures.
    EXPECT_EQ(run->scenesShown(),
              (std::vector<std::string>{"shape_matching", "reload_helper", "shape_matching"}));
    // Fetched only now, because the reload has replaced the earlier scene object.
    ShapeMatching& next = game(*run);
    EXPECT_NE(next.levelIndex(), 4);
    EXPECT_EQ(next.params().value("isSecondRun", false), true);
    EXPECT_EQ(next.placed(), 0);
    // The trace has not been cleared since the first picture was entered, so these counts cover
    // both pictures together.
    EXPECT_EQ(run->plays("dolphin_shapematch_new_level"), 1);
    EXPECT_EQ(run->plays("dolphin_shapematch_intro"), 1) << "only the first picture's";
}

// Five pictures give four changes to check. Only neighbours must differ in number: a picture may
// come back after another one has been shown.
TEST_F(ShapesTest, ANewPictureNeverRepeatsTheLastAndTheSlotsAreArrangedAnew) {
    auto run = startShapes();
    std::vector<Picture> pictures{{game(*run).levelIndex(), slotsByCell(*run)}};
    for (int i = 0; i < 4; ++i) {
        finishPicture(*run);
        waitForNextPicture(*run);
        pictures.push_back({game(*run).levelIndex(), slotsByCell(*run)});
    }
    std::set<std::vector<std::string>> arrangements;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        arrangements.insert(pictures[i].slots);
        if (i > 0) {
            EXPECT_NE(pictures[i].level, pictures[i - 1].level) << "picture " << i;
        }
    }
    // Six shapes can stand in 720 orders, and a repeat among five pictures is possible by chance.
    // The test therefore asks for more than one order and not for five different ones.
    EXPECT_GT(arrangements.size(), 1u);
}

TEST_F(ShapesTest, WithoutParamsThePictureIsDrawnAtRandomAndTheIntroPlays) {
    std::set<int> levels;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        // Only the seed differs between the runs, so different pictures must come from the random
        // draw. One seed alone could not show that.
        auto run = startShapes({.seed = seed});
        ShapeMatching& g = game(*run);
        levels.insert(g.levelIndex());
        EXPECT_EQ(run->plays("dolphin_shapematch_intro"), 1);
        EXPECT_EQ(run->plays("dolphin_shapematch_new_level"), 0);
        bool shown = false;
        for (const auto& child : g.board()->children())
            shown |=
                child->name == "images/shapes/bear/shapematch-" + std::to_string(g.levelIndex()) + ".png";
        EXPECT_TRUE(shown) << "seed " << seed;
    }
    EXPECT_GT(levels.size(), 1u);
    for (int level : levels) {
        EXPECT_GE(level, 1);
        EXPECT_LE(level, app::shapes::kPictures);
    }
}

TEST_F(ShapesTest, ATouchOnThePieceOutsideItsShapeDoesNotPickItUp) {
    auto run = startShapes();
    const Piece& p = current(*run);
    const engine::Bounds box = p.picture->contentBounds();
    // A corner of the cell's picture: inside its box, outside every shape.
    const Point corner{box.xMin + 3, box.yMin + 3};
    // Guards the set-up: if the mask took this corner, the touches below would pick the piece up
    // for good reason.
    ASSERT_FALSE(p.picture->hitTest(corner));
    const Point rest = positionOf(p);
    run->touch(TouchPhase::Began, corner.x, corner.y);
    run->touch(TouchPhase::Moved, corner.x - 80, corner.y - 80);
    run->touch(TouchPhase::Ended, corner.x - 80, corner.y - 80);
    EXPECT_EQ(run->plays("sfx_pickup_piece"), 0);
    EXPECT_EQ(run->plays("sfx_wrong_answer"), 0);
    EXPECT_DOUBLE_EQ(positionOf(p).x, rest.x);
    EXPECT_DOUBLE_EQ(positionOf(p).y, rest.y);

    // The same movement from a point inside the shape does take the piece, which shows that the
    // refusal above was the mask's doing and not that of a piece taking no touches at all.
    const Point inside = grabPoint(p);
    run->touch(TouchPhase::Began, inside.x, inside.y);
    run->touch(TouchPhase::Moved, inside.x - 80, inside.y - 80);
    EXPECT_EQ(run->plays("sfx_pickup_piece"), 1);
    EXPECT_DOUBLE_EQ(positionOf(p).x, rest.x - 80);
}

TEST_F(ShapesTest, APieceNotYetRisenAndAPlacedPieceTakeNoTouches) {
    auto run = startShapes();
    const Piece& first = current(*run);
    placeCurrent(*run);
    // The snap is under way and the next piece is still rising: neither can be taken.
    const Point onFirst = grabPoint(first);
    run->touch(TouchPhase::Began, onFirst.x, onFirst.y);
    run->touch(TouchPhase::Moved, onFirst.x + 60, onFirst.y + 60);
    run->touch(TouchPhase::Ended, onFirst.x + 60, onFirst.y + 60);
    run->advance(200);
    // The one pickup is the one from placing the piece. A second would mean that the placed piece
    // had been taken again.
    EXPECT_EQ(run->plays("sfx_pickup_piece"), 1);
    EXPECT_EQ(game(*run).placed(), 1);
    EXPECT_DOUBLE_EQ(positionOf(first).x, first.slotPosition().x);
    EXPECT_DOUBLE_EQ(positionOf(first).y, first.slotPosition().y);
}

TEST_F(ShapesTest, ASecondFingerDoesNotTakeOverTheDraggedPiece) {
    auto run = startShapes();
    const Piece& p = current(*run);
    const Point grab = grabPoint(p), rest = positionOf(p);
    run->touch(TouchPhase::Began, grab.x, grab.y, 1);
    run->touch(TouchPhase::Moved, grab.x - 40, grab.y - 40, 1);
    // Measured again after the first finger has moved the piece, so that the second finger really
    // lands on it.
    const Point now = grabPoint(p);
    run->touch(TouchPhase::Began, now.x, now.y, 2);
    run->touch(TouchPhase::Moved, now.x + 100, now.y, 2);
    run->touch(TouchPhase::Ended, now.x + 100, now.y, 2);
    EXPECT_DOUBLE_EQ(positionOf(p).x, rest.x - 40);
    EXPECT_EQ(run->plays("sfx_wrong_answer"), 0);
    run->touch(TouchPhase::Ended, grab.x - 40, grab.y - 40, 1);
    // The first finger's release still ends the drag, which shows that it kept the piece
    // throughout.
    EXPECT_EQ(run->plays("sfx_wrong_answer"), 1);
}

TEST_F(ShapesTest, TheDolphinPromptsAfterFiveIdleSecondsAndATouchOnThePieceHoldsThePromptOff) {
    auto run = startShapes();
    // One point serves the whole test, because the piece goes back to its rest position after each
    // wrong drop.
    const Point grab = grabPoint(current(*run));
    run->tap(grab.x, grab.y); // a wrong drop: the prompt is five seconds away
    run->advance(4800);
    EXPECT_EQ(run->plays("dolphin_shapematch_idle_"), 0);
    // Completes the five seconds and adds the time a line needs from being asked for to being
    // heard.
    run->advance(200 + kLineStartsMs);
    EXPECT_EQ(run->plays("dolphin_shapematch_idle_"), 1);

    // A touch held on the piece: no prompt however long it lasts.
    run->touch(TouchPhase::Began, grab.x, grab.y);
    // More than twice the idle time, so a prompt that was merely postponed once would show up
    // here.
    run->advance(12000);
    EXPECT_EQ(run->plays("dolphin_shapematch_idle_"), 1);
    // Letting go at rest is a wrong drop again, and the five seconds are counted anew from this
    // moment.
    run->touch(TouchPhase::Ended, grab.x, grab.y);
    run->advance(4800);
    EXPECT_EQ(run->plays("dolphin_shapematch_idle_"), 1);
    run->advance(200 + kLineStartsMs);
    EXPECT_EQ(run->plays("dolphin_shapematch_idle_"), 2);
}

TEST_F(ShapesTest, TheExitLeavesForTheGameSelectionAlsoDuringTheCelebration) {
    for (const bool celebrating : {false, true}) {
        SCOPED_TRACE(celebrating ? "during the celebration" : "in play");
        auto run = startShapes();
        if (celebrating) {
            finishPicture(*run);
            // With the wait inside finishPicture this is about four seconds after the sixth drop,
            // before the reload is due.
            run->advance(3000);
        }
        run->rt().dispatchEvent({"exitButtonTouched", {}});
        // As long as the wait for a next picture, so a reload still pending after the exit would
        // have had time to happen and show up in the list of scenes.
        run->advance(12000);
        EXPECT_EQ(run->rt().scenes().currentName(), "package_select");
        for (const std::string& name : run->scenesShown())
            EXPECT_NE(name, "reload_helper");
    }
}

TEST_F(ShapesTest, TheDolphinAndDiraAnswerATouchWithTheirLines) {
    auto run = startShapes();
    app::hud::Characters& characters = *run->app().pelko().HUD->characters();
    // The characters are touched in silence, so that the line heard afterwards can only be the
    // answer to the touch.
    run->advance(3000); // the intro spoken
    const engine::Bounds dolphin = characters.dolphinView()->contentBounds();
    run->tap((dolphin.xMin + dolphin.xMax) / 2, (dolphin.yMin + dolphin.yMax) / 2);
    run->advance(kLineStartsMs);
    EXPECT_EQ(run->plays("dolphin_shapematch_touch_1"), 1);
    EXPECT_EQ(spoken(*run), "dolphin_shapematch_touch_1");

    run->advance(3000);
    const engine::Bounds dira = characters.diraView()->contentBounds();
    run->tap((dira.xMin + dira.xMax) / 2, (dira.yMin + dira.yMax) / 2);
    run->advance(kLineStartsMs);
    EXPECT_EQ(run->plays("dira_touch_"), 1);
    EXPECT_TRUE(app::startsWith(spoken(*run), "dira_touch_")) << spoken(*run);
    EXPECT_EQ(game(*run).placed(), 0);
}

} // namespace
