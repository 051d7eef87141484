// SPDX-License-Identifier: GPL-3.0-or-later
// The jigsaw on the sim backend over the generated pack: the rules (tray slots, the home
// tolerance, the upright turn, the push-back), the board and the deals, drops home and wrong,
// cancelled touches, the finished picture and the next, the grade buttons, the idle prompts, the
// exit, touches on a piece's transparent margin and two fingers on two pieces.
#include "app/frame/utilities.h"
#include "app/games/puzzle/puzzle_game.h"
#include "app/games/puzzle/puzzle_rules.h"
#include "app/hud/hud.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <stdexcept>

namespace {

using app::puzzle::PuzzleGame;
using app_testing::AppOptions;
using app_testing::AppRun;
using engine::Point;
using engine::TouchPhase;
using Piece = PuzzleGame::Piece;

// From the scene's show to the first deal's last piece in the tray (500 ms, at most 200 ms of delay
// and 1000 ms of travel), input open since 1500 ms.
constexpr double kDealtMs = 1750;
// A later deal, from the drop that starts it to its last piece in the tray.
constexpr double kLaterDealMs = 1250;
// From a line asked for to its sound, with room for the dolphin to come on screen.
constexpr double kLineStartsMs = 600;
// Long enough for any line of the pack to end.
constexpr double kLineEndsMs = 4000;

// What a test may vary about the start. With untilDealt the first batch already lies in the tray
// and input is open when startPuzzle returns; without it, the test begins at the scene's show and
// has to run the time itself.
struct Start {
    engine::Json params = {{"level", 2}, {"grade", 1}};
    unsigned seed = 7;
    std::string package = "bear";
    bool untilDealt = true;
    engine::SimConfig window = {};
};

// The window shapes the app meets: 3:2, 16:9 and 4:3.
const std::vector<engine::SimConfig> kWindowShapes{
    {.width = 480, .height = 320}, {.width = 1136, .height = 640}, {.width = 1024, .height = 768}};

// Goes through the game selection first, so the jigsaw is entered from the scene its exit leads
// back to. The trace is cleared between the two, which is why scenesShown() begins with
// puzzle_game and the counts leave out the selection's sounds. The package is set before both
// scenes, as both depend on it.
std::unique_ptr<AppRun> startPuzzle(const Start& s = {}) {
    AppOptions o;
    o.language = "dk";
    o.assetDir = testing_support::packDir();
    o.seed = s.seed;
    o.screen = s.window;
    auto run = std::make_unique<AppRun>(o);
    run->frames(2);
    run->app().currentPackageId() = s.package;
    app::gotoScene(run->app(), "package_select", app_testing::withParams({{"mode", "game_select"}}));
    run->advance(1000);
    run->clearTrace();
    app::gotoScene(run->app(), "puzzle_game", app_testing::withParams(s.params));
    if (s.untilDealt) run->advance(kDealtMs);
    return run;
}

// Finds the scene on each call and throws, naming the current one, if it is not the jigsaw. A new
// picture is a new scene, so a reference taken before the reload must not be used after it.
PuzzleGame& game(AppRun& run) {
    auto* g = dynamic_cast<PuzzleGame*>(run.rt().scenes().current());
    if (!g) throw std::runtime_error("not in the jigsaw but in " + run.rt().scenes().currentName());
    return *g;
}

// Returned by value: a stored result stays as a record of where the piece was while the piece
// itself moves on.
Point positionOf(const Piece& p) {
    return {p.cut.view->x, p.cut.view->y};
}
// Where the piece's origin belongs, in the same coordinates as positionOf(), so the two can be
// compared and homeOf() can be handed to dragPiece() as the target.
Point homeOf(const Piece& p) {
    return {p.cut.correctX, p.cut.correctY};
}

// The middle of the piece's cell: always inside its shape.
Point grabPoint(const Piece& p) {
    const Point centre = p.cut.view->localToContent({0, 0});
    // Checked here because a touch that missed the piece would go to whatever lies below, and the
    // test would fail later in a place that says nothing about the cause.
    if (!p.cut.picture->hitTest(centre)) throw std::runtime_error("the piece's middle takes no touch");
    return centre;
}

// The pieces of the batch in the tray: dealt and not yet home.
std::vector<const Piece*> inTray(AppRun& run) {
    // Takes one batch of the deal order, starting at the number of pieces already home. With
    // batches of two and two pieces home, that is positions 2 and 3. Call it at the start of a
    // batch, when placed() is a multiple of the batch size, so that the window falls on the batch
    // just dealt. After the last piece the window is empty, and so is the result.
    PuzzleGame& g = game(run);
    std::vector<const Piece*> out;
    const std::size_t first = std::size_t(g.placed());
    for (std::size_t i = first; i < first + std::size_t(g.grade().batch) && i < g.dealOrder().size(); ++i)
        if (!g.pieces()[g.dealOrder()[i]].home) out.push_back(&g.pieces()[g.dealOrder()[i]]);
    return out;
}

// A finger on the piece moves it so that its origin ends on `to` (a frame a move), and is lifted
// there unless `lift` is false. Returns where the finger is.
Point dragPiece(AppRun& run, const Piece& p, Point to, engine::TouchId id = 1, bool lift = true) {
    // The finger rests on the piece's middle while `to` is meant for its origin, so the finger
    // travels the distance between the old and the new origin. Both points are read before the
    // press, since the piece begins to move with the touches. Going by way of the halfway point
    // gives the game a drag of two moves and not one jump.
    const Point grab = grabPoint(p), from = positionOf(p);
    const Point release{grab.x + (to.x - from.x), grab.y + (to.y - from.y)};
    run.touch(TouchPhase::Began, grab.x, grab.y, id);
    run.touch(TouchPhase::Moved, (grab.x + release.x) / 2, (grab.y + release.y) / 2, id);
    run.touch(TouchPhase::Moved, release.x, release.y, id);
    if (lift) run.touch(TouchPhase::Ended, release.x, release.y, id);
    return release;
}

// Every piece home, batch by batch, each line left to end.
void finishPicture(AppRun& run) {
    // The inner loop runs over a list made before its first drop, so the drops do not disturb it.
    // Then the next deal gets its 1250 ms, and the tray is looked at again; once the last batch is
    // home it is empty and the loop ends.
    while (!inTray(run).empty()) {
        for (const Piece* p : inTray(run)) {
            dragPiece(run, *p, homeOf(*p));
            run.advance(300);
        }
        run.advance(kLaterDealMs);
    }
}

// The complete line, the celebration, the slide and the reload, with room to spare.
void waitForNextPicture(AppRun& run) {
    run.advance(12000);
}

class PuzzleTest : public testing_support::PackTest {};

// [SECTION] The rules

TEST(PuzzleRulesTest, TheTraySlotsOfEveryGradeAndDeal) {
    // The slots lie evenly around y 160, the middle of a screen 320 high. For grade 1 they are 136
    // apart in the first deal (92 and 228) and 120 apart in the later ones (100 and 220).
    struct Case {
        int grade;
        bool firstDeal;
        std::vector<double> ys;
    };
    for (const Case& c : {Case{1, true, {92, 228}},
                          {1, false, {100, 220}},
                          {2, true, {41, 160, 279}},
                          {2, false, {55, 160, 265}},
                          {3, true, {48, 160, 272}},
                          {3, false, {40, 160, 280}}}) {
        const app::puzzle::PuzzleGrade& g = app::puzzle::puzzleGrade(c.grade);
        // An ASSERT and not an EXPECT, because the loop below reads ys at slot - 1 and a larger
        // batch would read past its end. Slots count from 1.
        ASSERT_EQ(g.batch, int(c.ys.size()));
        for (int slot = 1; slot <= g.batch; ++slot)
            EXPECT_NEAR(app::puzzle::trayY(g, slot, c.firstDeal), c.ys[std::size_t(slot - 1)], 1e-9)
                << "grade " << c.grade << (c.firstDeal ? " first" : " later") << " deal, slot " << slot;
    }
    EXPECT_EQ(app::puzzle::puzzleGrade(1).pieces(), 4);
    EXPECT_EQ(app::puzzle::puzzleGrade(2).pieces(), 6);
    EXPECT_EQ(app::puzzle::puzzleGrade(3).pieces(), 9);
    EXPECT_NEAR(app::puzzle::puzzleGrade(1).y0, 84.667, 1e-3);
    EXPECT_NEAR(app::puzzle::puzzleGrade(3).y0, 60.75, 1e-9);
    // Compares addresses: the very same entry is returned, not one with equal values. The numbers
    // on both sides of the valid range, 0 and 4, are tried.
    EXPECT_EQ(&app::puzzle::puzzleGrade(0), &app::puzzle::puzzleGrade(1)) << "an unknown grade is grade 1";
    EXPECT_EQ(&app::puzzle::puzzleGrade(4), &app::puzzle::puzzleGrade(1));
}

TEST(PuzzleRulesTest, ADropAtMostTwentyAwayOnBothAxesIsHome) {
    const Point home{168, 84.67};
    struct Case {
        double dx, dy;
        bool home;
    };
    // The axes are judged separately, so the area is a square and not a circle: (20, -20) is about
    // 28 points away and still home. The limit itself counts as home, and half a point more on
    // either axis does not.
    for (const Case c : {Case{0, 0, true},
                         {20, 0, true},
                         {-20, 0, true},
                         {0, 20, true},
                         {0, -20, true},
                         {20, -20, true},
                         {20.5, 0, false},
                         {-20.5, 0, false},
                         {0, 20.5, false},
                         {0, -20.5, false},
                         {20, 20.5, false}}) {
        EXPECT_EQ(app::puzzle::dropsHome({home.x + c.dx, home.y + c.dy}, home), c.home)
            << c.dx << ", " << c.dy;
    }
}

TEST(PuzzleRulesTest, APickedUpPieceTurnsUprightTheShortWay) {
    struct Case {
        double rotation, from, to;
    };
    // The rotation is first brought into the range from 0 up to 360, then turned to the nearer
    // end. -5 becomes 355 and goes up to 360, whereas a turn to 0 would spin the piece nearly all
    // the way round. -185 becomes 175 and goes down to 0. Exactly 180 goes up, and 360 is already
    // 0, so nothing turns.
    for (const Case c : {Case{-5, 355, 360},
                         {5, 5, 0},
                         {0, 0, 0},
                         {179, 179, 0},
                         {180, 180, 360},
                         {-185, 175, 0},
                         {365, 5, 0},
                         {360, 0, 0}}) {
        const app::puzzle::UprightTurn turn = app::puzzle::uprightTurn(c.rotation);
        EXPECT_DOUBLE_EQ(turn.from, c.from) << c.rotation;
        EXPECT_DOUBLE_EQ(turn.to, c.to) << c.rotation;
    }
}

TEST(PuzzleRulesTest, APieceIsPushedBackAtEveryEdgeAndNeverStaysAboveTheTop) {
    // A push is 75 points sideways or 50 up or down, measured from where the piece is: -50 goes to
    // 25, 530 to 455, 330 to 280 and -60 to -10. Above the top, 50 may be too little: -200 would
    // reach just -150, so the piece goes to the edge at -20 instead. Standing exactly on an edge
    // is still inside.
    const app::puzzle::PushBackEdges edges{.left = -44, .right = 524, .top = -20, .bottom = 320};
    struct Case {
        const char* where;
        Point at;
        std::optional<app::puzzle::PushBack> push;
    };
    for (const Case& c :
         {Case{"inside", {240, 160}, std::nullopt},
          {"on the edges", {-44, 320}, std::nullopt},
          {"on the top edge", {240, -20}, std::nullopt},
          {"left", {-50, 160}, app::puzzle::PushBack{true, 25}},
          {"right", {530, 160}, app::puzzle::PushBack{true, 455}},
          {"below", {240, 330}, app::puzzle::PushBack{false, 280}},
          {"left and below: the side first", {-50, 330}, app::puzzle::PushBack{true, 25}},
          {"left and above: the side first", {-50, -100}, app::puzzle::PushBack{true, 25}},
          {"just above: back by the usual step", {240, -60}, app::puzzle::PushBack{false, -10}},
          {"far above: back to the edge at least", {240, -200}, app::puzzle::PushBack{false, -20}}}) {
        const auto push = app::puzzle::pushBack(c.at, edges);
        // Both sides must agree on whether there is a push before either value is read; where
        // neither has one, there is nothing more to compare.
        ASSERT_EQ(push.has_value(), c.push.has_value()) << c.where;
        if (!push) continue;
        EXPECT_EQ(push->alongX, c.push->alongX) << c.where;
        EXPECT_DOUBLE_EQ(push->to, c.push->to) << c.where;
    }
}

// [SECTION] The board and the deals

TEST_F(PuzzleTest, TheBoardSlidesInAndTheFirstDealFillsTheTray) {
    for (const int grade : {1, 2, 3}) {
        SCOPED_TRACE("grade " + std::to_string(grade));
        auto run = startPuzzle({.params = {{"level", 4}, {"grade", grade}}, .untilDealt = false});
        PuzzleGame& g = game(*run);
        const auto& screen = run->app().pelko().SCREEN_BOUNDS;
        // Positions are taken from the screen's bounds and not written as numbers, since the board
        // and the buttons keep their distance to the right edge while the waiting pieces keep
        // theirs to the left.
        const double bx = screen.xMax - 224;
        EXPECT_DOUBLE_EQ(g.boardX(), bx);
        EXPECT_GT(g.board()->x, screen.xMax + 900) << "it starts off screen to the right";
        ASSERT_EQ(g.gradeButtons().size(), 3u);
        for (int i = 0; i < 3; ++i) {
            EXPECT_DOUBLE_EQ(g.gradeButtons()[std::size_t(i)]->x, screen.xMax - 35);
            EXPECT_DOUBLE_EQ(g.gradeButtons()[std::size_t(i)]->y, 100 + 60 * i);
        }
        const app::puzzle::PuzzleGrade& rules = g.grade();
        EXPECT_EQ(rules.grade, grade);
        ASSERT_EQ(int(g.pieces().size()), rules.pieces());
        for (const Piece& p : g.pieces())
            EXPECT_DOUBLE_EQ(p.cut.view->x, screen.xMin - 150);
        // The finished picture should show through faintly on the board as a guide. It is found
        // among the board's children by the file name of level 4 and its alpha of 0.3.
        bool faint = false;
        for (const auto& child : g.board()->children())
            faint |= child->name == "images/puzzle/bear/jigsaw-4.png" && child->alpha == 0.3;
        EXPECT_TRUE(faint);

        // The checks at 1400 and 1550 ms lie on both sides of the 1500 ms at which input opens,
        // and the board must be in place before that. The wait after them fills up the time to
        // kDealtMs.
        run->advance(1400);
        EXPECT_DOUBLE_EQ(g.board()->x, bx);
        EXPECT_FALSE(g.inputOpen());
        run->advance(150);
        EXPECT_TRUE(g.inputOpen()) << "1500 ms after show";
        run->advance(kDealtMs - 1550);
        const std::vector<const Piece*> tray = inTray(*run);
        ASSERT_EQ(int(tray.size()), rules.batch);
        for (int slot = 1; slot <= rules.batch; ++slot) {
            const Piece& p = *tray[std::size_t(slot - 1)];
            EXPECT_DOUBLE_EQ(p.cut.view->x, 60);
            EXPECT_NEAR(p.cut.view->y, app::puzzle::trayY(rules, slot, true), 1e-9);
            EXPECT_DOUBLE_EQ(p.cut.view->xScale, rules.trayScale);
            // The tilt in the tray is drawn by chance, so its range and its whole degrees are
            // checked and not a value.
            EXPECT_LE(std::abs(p.cut.view->rotation), 5);
            EXPECT_EQ(p.cut.view->rotation, std::round(p.cut.view->rotation));
        }
        // The pieces not dealt yet are still at the place where they were made, 150 points off the
        // left edge. For grade 3 that leaves 9 - 3 = 6 of them.
        int waiting = 0;
        for (const Piece& p : g.pieces())
            waiting += p.cut.view->x == screen.xMin - 150;
        EXPECT_EQ(waiting, rules.pieces() - rules.batch);
    }
}

TEST_F(PuzzleTest, TheNextPiecesAreDealtOnlyOnceTheWholeBatchIsHome) {
    auto run = startPuzzle();
    PuzzleGame& g = game(*run);
    const double offScreen = run->app().pelko().SCREEN_BOUNDS.xMin - 150;
    const std::vector<const Piece*> first = inTray(*run);
    ASSERT_EQ(first.size(), 2u);
    dragPiece(*run, *first[0], homeOf(*first[0]));
    // Longer than a later deal takes, so if the first piece home had started one, its pieces would
    // have left their waiting place by now.
    run->advance(kLaterDealMs + 500);
    EXPECT_EQ(g.placed(), 1);
    for (std::size_t i = 2; i < 4; ++i)
        EXPECT_DOUBLE_EQ(g.pieces()[g.dealOrder()[i]].cut.view->x, offScreen) << "not dealt yet";
    EXPECT_TRUE(g.inputOpen());

    dragPiece(*run, *first[1], homeOf(*first[1]));
    EXPECT_EQ(g.placed(), 2);
    // Input closes with the drop itself and not a frame later, so no touch can slip in between the
    // drop and the deal it starts.
    EXPECT_FALSE(g.inputOpen()) << "closed while the next two come";
    run->advance(kLaterDealMs);
    EXPECT_TRUE(g.inputOpen());
    const std::vector<const Piece*> next = inTray(*run);
    ASSERT_EQ(next.size(), 2u);
    for (int slot = 1; slot <= 2; ++slot) {
        EXPECT_DOUBLE_EQ(next[std::size_t(slot - 1)]->cut.view->x, 60);
        // The places of a later deal, 100 and 220, and not those of the first, 92 and 228.
        EXPECT_NEAR(next[std::size_t(slot - 1)]->cut.view->y, slot == 1 ? 100 : 220, 1e-9);
    }
}

TEST_F(PuzzleTest, TouchesDuringADealOnlyStartTheIdleWaitAgain) {
    auto run = startPuzzle();
    PuzzleGame& g = game(*run);
    // Time for the intro line to end, the five seconds of the idle wait and the dolphin's way on
    // screen. The prompt's own line is then left to end, so that it cannot run into what follows.
    run->advance(kLineEndsMs + 5000 + kLineStartsMs);
    ASSERT_EQ(run->plays("dolphin_jigsaw_idle_"), 1) << "the intro's end starts the idle prompts";
    run->advance(kLineEndsMs);

    const std::vector<const Piece*> first = inTray(*run);
    for (const Piece* p : first)
        dragPiece(*run, *p, homeOf(*p));
    ASSERT_FALSE(g.inputOpen());
    const int prompts = run->plays("dolphin_jigsaw_idle_");
    // The second drop started the prompt's five seconds; a touch on a coming piece starts them again.
    const Piece& coming = g.pieces()[g.dealOrder()[2]];
    // 400 ms into the deal the piece is on its way. Its position is recorded before the touch, to
    // tell the deal's movement from a drag by the finger.
    run->advance(400);
    const Point at = positionOf(coming), grab = grabPoint(coming);
    run->touch(TouchPhase::Began, grab.x, grab.y);
    run->touch(TouchPhase::Moved, grab.x + 80, grab.y + 40);
    run->touch(TouchPhase::Ended, grab.x + 80, grab.y + 40);
    // The two pick-up sounds come from the drops above. A third would mean that the touch had
    // taken hold of the piece while input was closed.
    EXPECT_EQ(run->plays("sfx_pickup_piece"), 2) << "only the two drops' pick-ups";
    EXPECT_FALSE(g.dragging());
    run->advance(kLaterDealMs);
    EXPECT_NE(positionOf(coming).x, at.x + 80) << "it went on to the tray";
    EXPECT_DOUBLE_EQ(positionOf(coming).x, 60);
    // Together with the wait before it this makes 4800 ms from the touch, just short of five
    // seconds. The next step goes past the mark and adds the time a line needs to be heard.
    run->advance(4800 - kLaterDealMs);
    EXPECT_EQ(run->plays("dolphin_jigsaw_idle_"), prompts) << "five seconds from the touch";
    run->advance(200 + kLineStartsMs);
    EXPECT_EQ(run->plays("dolphin_jigsaw_idle_"), prompts + 1) << "and the prompt";
}

// However a touch on a piece ends, a child who then stops playing is prompted again.
TEST_F(PuzzleTest, NoTouchSwitchesThePromptsOffForGood) {
    struct Case {
        const char* what;
        std::function<void(AppRun&)> touch;
    };
    // Both cases end a touch without a judged drop. In the first the press comes at 1300 ms,
    // before input opens at 1500. In the second, finger 2 still holds a piece when finger 1's drop
    // ends the dragging, so its own release goes unjudged. The second case waits for the deal
    // itself, because both start at the scene's show.
    const Case cases[] = {
        {"a tap on a piece before input opens",
         [](AppRun& run) {
             run.advance(1300);
             const Point grab = grabPoint(*inTray(run)[0]);
             run.touch(TouchPhase::Began, grab.x, grab.y);
             run.touch(TouchPhase::Ended, grab.x, grab.y);
         }},
        {"a piece let go after the other finger's drop, unjudged",
         [](AppRun& run) {
             run.advance(kDealtMs + kLineEndsMs);
             const std::vector<const Piece*> tray = inTray(run);
             const Point held = dragPiece(run, *tray[1], {240, 120}, 2, false);
             dragPiece(run, *tray[0], {240, 200}, 1);
             run.touch(TouchPhase::Ended, held.x, held.y, 2);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = startPuzzle({.untilDealt = false});
        c.touch(*run);
        // Counted after the touch, so prompts that came earlier in the case do not hide a missing
        // one. The wait allows for a line still being spoken, the five seconds and the start of
        // the prompt.
        const int before = run->plays("dolphin_jigsaw_idle_");
        run->advance(kLineEndsMs + 5000 + kLineStartsMs);
        EXPECT_GT(run->plays("dolphin_jigsaw_idle_"), before);
    }
}

// [SECTION] Drops

TEST_F(PuzzleTest, ADropTwentyAwayIsHomeAndTwentyAndAHalfIsNot) {
    struct Case {
        double dx, dy;
        bool home;
    };
    for (const Case c :
         {Case{20, 0, true}, {0, -20, true}, {-20, 20, true}, {20.5, 0, false}, {0, 20.5, false}}) {
        SCOPED_TRACE(std::to_string(c.dx) + ", " + std::to_string(c.dy));
        auto run = startPuzzle();
        PuzzleGame& g = game(*run);
        const Piece& p = *inTray(*run)[0];
        const Point home = homeOf(p), drop{home.x + c.dx, home.y + c.dy};
        dragPiece(*run, p, drop);
        EXPECT_EQ(run->plays("sfx_pickup_piece"), 1);
        EXPECT_EQ(run->plays("sfx_correct_answer"), c.home ? 1 : 0);
        EXPECT_EQ(run->plays("sfx_wrong_answer"), c.home ? 0 : 1);
        EXPECT_EQ(g.placed(), c.home ? 1 : 0);
        EXPECT_EQ(p.home, c.home);
        // Read right after the release, with no time run in between: after a drop home that leaves
        // others in the tray, input stays open, while a wrong one closes it for the shrinking. By
        // the check after the wait it is open in both cases.
        EXPECT_EQ(g.inputOpen(), c.home) << "a wrong drop closes input while the piece shrinks";
        run->advance(kLineStartsMs);
        EXPECT_TRUE(g.inputOpen());
        // The ending is part of the name on purpose: it keeps this sound apart from
        // sfx_pickup_piece, which is played when a piece is taken up.
        EXPECT_EQ(run->plays("sfx_pickup.mp3"), c.home ? 1 : 0) << "100 ms after a drop home";
        EXPECT_EQ(run->plays("dolphin_jigsaw_correct_"), c.home ? 1 : 0);
        EXPECT_EQ(run->plays("dolphin_jigsaw_wrong_"), c.home ? 0 : 1);
        const Point at = positionOf(p);
        // A drop within the tolerance snaps to the exact home at full size. A wrong one stays
        // where it was let go, shrunk to 0.8.
        EXPECT_DOUBLE_EQ(at.x, c.home ? home.x : drop.x);
        EXPECT_DOUBLE_EQ(at.y, c.home ? home.y : drop.y);
        EXPECT_DOUBLE_EQ(p.cut.view->xScale, c.home ? 1 : 0.8);
        // The remainder is needed because a piece tilted to the left turns up to 360 and one
        // tilted to the right down to 0; both are upright.
        EXPECT_DOUBLE_EQ(std::fmod(p.cut.view->rotation, 360), 0) << "upright";
        if (!c.home) {
            dragPiece(*run, p, home); // picked up again where it lies
            EXPECT_TRUE(p.home);
        }
    }
}

// Grade 3 has nine pieces, so the first one is tried on the eight homes that are not its own,
// which gives eight wrong sounds. It is the piece's own home that counts, not whether the place is
// one where some piece belongs.
TEST_F(PuzzleTest, APieceDroppedOnAnotherPiecesHomeIsWrong) {
    auto run = startPuzzle({.params = {{"level", 1}, {"grade", 3}}});
    PuzzleGame& g = game(*run);
    const std::vector<const Piece*> tray = inTray(*run);
    for (const Piece& other : g.pieces()) {
        if (&other == tray[0]) continue;
        dragPiece(*run, *tray[0], homeOf(other));
        // Input is closed while the piece shrinks after a wrong drop; without this pause the next
        // drag would be ignored.
        run->advance(200);
    }
    EXPECT_EQ(g.placed(), 0);
    EXPECT_EQ(run->plays("sfx_wrong_answer"), 8);
    EXPECT_EQ(run->plays("sfx_correct_answer"), 0);
}

TEST_F(PuzzleTest, ThePickUpTurnsATiltedPieceUprightTheShortWay) {
    for (const double tilt : {-5.0, 5.0}) {
        SCOPED_TRACE(tilt);
        auto run = startPuzzle();
        const Piece& p = *inTray(*run)[0];
        // Overrides the tilt drawn in the deal, so that both directions are tested whatever the
        // seed gives.
        p.cut.view->rotation = tilt;
        const Point grab = grabPoint(p);
        run->touch(TouchPhase::Began, grab.x, grab.y);
        EXPECT_DOUBLE_EQ(p.cut.view->xScale, 1) << "full size at once";
        // 70 ms is in the middle of the turn: from -5 the angle must be between 355 and 360, from
        // 5 between 0 and 5. A turn the long way would be outside these ranges. After 170 ms it
        // has arrived.
        run->advance(70);
        const double turning = p.cut.view->rotation;
        if (tilt < 0) {
            EXPECT_GT(turning, 355);
            EXPECT_LT(turning, 360);
        } else {
            EXPECT_GT(turning, 0);
            EXPECT_LT(turning, 5);
        }
        run->advance(100);
        EXPECT_DOUBLE_EQ(p.cut.view->rotation, tilt < 0 ? 360 : 0);
    }
}

TEST_F(PuzzleTest, APieceDraggedOffAnyEdgeIsPushedBackAndNeverLeftAboveTheTop) {
    // The push is what the piece is moved by, not where it ends. Dragged 10 past the left edge it
    // goes 75 to the right and ends 65 inside. Dragged 300 above the top, the usual 50 would leave
    // it 250 outside, so it moves the whole 300 and ends on the edge.
    struct Case {
        const char* where;
        Point past; // how far past the screen's edges the piece's origin is dragged
        Point push;
    };
    for (const Case& c : {Case{"left", {-10, 0}, {75, 0}},
                          {"right", {10, 0}, {-75, 0}},
                          {"bottom", {0, 10}, {0, -50}},
                          {"top", {0, -10}, {0, 50}},
                          {"far above the top: back to the edge", {0, -300}, {0, 300}}})
        for (const engine::SimConfig& window : kWindowShapes) {
            SCOPED_TRACE(std::string(c.where) + " at " + std::to_string(window.width) + " x " +
                         std::to_string(window.height));
            auto run = startPuzzle({.window = window});
            PuzzleGame& g = game(*run);
            const auto& screen = run->app().pelko().SCREEN_BOUNDS;
            const Piece& p = *inTray(*run)[0];
            // Offsets are added to the bounds of the window under test, because the edges differ
            // with its shape. An axis with no offset uses the middle, 240 or 160, so that one edge
            // at a time is crossed.
            const Point to{c.past.x < 0   ? screen.xMin + c.past.x
                           : c.past.x > 0 ? screen.xMax + c.past.x
                                          : 240,
                           c.past.y < 0   ? screen.yMin + c.past.y
                           : c.past.y > 0 ? screen.yMax + c.past.y
                                          : 160};
            const Point finger = dragPiece(*run, p, to, 1, false);
            run->advance(200);
            EXPECT_DOUBLE_EQ(p.cut.view->x, to.x + c.push.x);
            EXPECT_DOUBLE_EQ(p.cut.view->y, to.y + c.push.y);
            EXPECT_TRUE(g.dragging()) << "the drag goes on";
            // The finger goes on holding the piece where the push left it.
            run->touch(TouchPhase::Moved, finger.x + 1, finger.y + 1);
            // The finger has not followed the push, yet one more point of its movement moves the
            // piece by one point from its new place. Without a new starting point for the drag the
            // piece would jump back over the edge.
            EXPECT_DOUBLE_EQ(p.cut.view->x, to.x + c.push.x + 1);
            EXPECT_DOUBLE_EQ(p.cut.view->y, to.y + c.push.y + 1);
        }
}

// [SECTION] Cancelled touches, the last piece and the next picture

TEST_F(PuzzleTest, ACancelledTouchShrinksThePieceWhereItIsWithAWrongLineButNoSound) {
    auto run = startPuzzle();
    PuzzleGame& g = game(*run);
    const Piece& p = *inTray(*run)[0];
    dragPiece(*run, p, {240, 160}, 1, false);
    // Asked for again, as the piece now lies at 240, 160 and no longer in the tray.
    const Point grab = grabPoint(p);
    run->touch(TouchPhase::Cancelled, grab.x, grab.y);
    EXPECT_FALSE(g.dragging());
    run->advance(kLineStartsMs);
    EXPECT_DOUBLE_EQ(p.cut.view->xScale, 0.8);
    EXPECT_DOUBLE_EQ(p.cut.view->x, 240);
    EXPECT_DOUBLE_EQ(p.cut.view->y, 160);
    // The cancelled touch ends like a wrong drop, with the shrinking to 0.8 and the dolphin's
    // line, but the sound that judges a drop is left out.
    EXPECT_EQ(run->plays("sfx_wrong_answer"), 0);
    EXPECT_EQ(run->plays("dolphin_jigsaw_wrong_"), 1);
    EXPECT_TRUE(g.inputOpen());
}

TEST_F(PuzzleTest, TheLastPieceGetsTheCorrectSoundButNoPraiseAndTheNextPictureFollows) {
    auto run = startPuzzle({.params = {{"level", 3}, {"grade", 2}}});
    finishPicture(*run);
    PuzzleGame& g = game(*run);
    // Six pieces give six correct sounds but five each of the later pick-up sound and the praise,
    // because the last piece leads to the complete line instead.
    EXPECT_EQ(g.placed(), 6);
    EXPECT_EQ(run->plays("sfx_correct_answer"), 6);
    EXPECT_EQ(run->plays("sfx_pickup.mp3"), 5) << "none after the last";
    EXPECT_EQ(run->plays("dolphin_jigsaw_correct_"), 5) << "no praise for the last";
    EXPECT_EQ(run->plays("dolphin_jigsaw_complete"), 1);
    // The pieces have not begun to slide out yet: the celebration comes first.
    EXPECT_TRUE(g.piecesGroup()->x == 0);

    waitForNextPicture(*run);
    // The next picture is reached by way of a helper scene and is a new PuzzleGame, so it is
    // fetched again below and g is not used any more.
    EXPECT_EQ(run->scenesShown(), (std::vector<std::string>{"puzzle_game", "reload_helper", "puzzle_game"}));
    PuzzleGame& next = game(*run);
    EXPECT_NE(next.level(), 3);
    EXPECT_EQ(next.grade().grade, 2);
    // The grade is carried over and the run is marked as a second one. The new picture opens with
    // its own line, so the intro still counts once for the whole trace.
    EXPECT_EQ(next.params().value("isSecondRun", false), true);
    EXPECT_EQ(next.placed(), 0);
    EXPECT_EQ(run->plays("dolphin_jigsaw_new_level"), 1);
    EXPECT_EQ(run->plays("dolphin_jigsaw_intro"), 1) << "only the first picture's";
}

TEST_F(PuzzleTest, ANewPictureNeverRepeatsTheNumberJustPlayed) {
    auto run = startPuzzle();
    std::vector<int> levels{game(*run).level()};
    for (int i = 0; i < 5; ++i) {
        finishPicture(*run);
        waitForNextPicture(*run);
        levels.push_back(game(*run).level());
        // The next round can drag pieces only once its first batch lies in the tray and input is
        // open.
        run->advance(kDealtMs);
    }
    for (std::size_t i = 1; i < levels.size(); ++i)
        EXPECT_NE(levels[i], levels[i - 1]) << "picture " << i;
    // Comparing neighbours alone would let a game pass that switches back and forth between two
    // pictures, so at least three different ones are asked for among the six.
    EXPECT_GT(std::set<int>(levels.begin(), levels.end()).size(), 2u);
}

// [SECTION] The grade buttons

TEST_F(PuzzleTest, AGradeButtonNamesItsPiecesAndStartsANewPictureOfThatSize) {
    struct Case {
        int grade;
        const char* line;
    };
    for (const Case c : {Case{1, "dolphin_jigsaw_3_pieces"},
                         {2, "dolphin_jigsaw_6_pieces"},
                         {3, "dolphin_jigsaw_9_pieces"}}) {
        SCOPED_TRACE(c.line);
        // Starting from grade 1 makes the first case a press on the grade already being played: it
        // too must bring a new picture and not be ignored.
        auto run = startPuzzle({.params = {{"level", 5}, {"grade", 1}}});
        PuzzleGame& g = game(*run);
        const auto& button = g.gradeButtons()[std::size_t(c.grade - 1)];
        run->touch(TouchPhase::Began, button->x, button->y);
        EXPECT_DOUBLE_EQ(button->xScale, 0.8);
        run->touch(TouchPhase::Ended, button->x, button->y);
        EXPECT_EQ(run->plays("sfx_button_01"), 1);
        // From the release on the scene is leaving, although the line has yet to be spoken. Every
        // touch and event sent below falls into that time.
        EXPECT_TRUE(g.leaving());
        EXPECT_FALSE(g.inputOpen());
        run->advance(250);
        EXPECT_DOUBLE_EQ(button->xScale, 1);
        // While leaving, the buttons, the pieces and the exit do nothing.
        run->tap(g.gradeButtons()[0]->x, g.gradeButtons()[0]->y);
        run->rt().dispatchEvent({"exitButtonTouched", {}});
        const Piece& p = *inTray(*run)[0];
        dragPiece(*run, p, homeOf(p));
        // Still the one sound of the first press, and no pick-up: the second button, the exit and
        // the drag have all been ignored.
        EXPECT_EQ(run->plays("sfx_button_01"), 1);
        EXPECT_EQ(run->plays("sfx_pickup_piece"), 0);
        run->advance(kLineStartsMs);
        EXPECT_EQ(run->plays(c.line), 1);

        // Room for the line, the slide, the reload and the new picture's own opening line.
        run->advance(8000);
        EXPECT_EQ(run->scenesShown(),
                  (std::vector<std::string>{"puzzle_game", "reload_helper", "puzzle_game"}));
        PuzzleGame& next = game(*run);
        EXPECT_EQ(next.grade().grade, c.grade);
        EXPECT_EQ(int(next.pieces().size()), next.grade().pieces());
        EXPECT_NE(next.level(), 5);
        EXPECT_EQ(run->plays("dolphin_jigsaw_new_level"), 1);
    }
}

// [SECTION] Idle prompts and the exit

TEST_F(PuzzleTest, TheDolphinPromptsFiveSecondsAfterADropAndATouchOnAPieceHoldsItOff) {
    auto run = startPuzzle();
    const Piece& p = *inTray(*run)[0];
    // Lets the opening line end before the count is taken, so that the wrong drop below is what
    // starts the five seconds.
    run->advance(kLineEndsMs);
    const int before = run->plays("dolphin_jigsaw_idle_");
    dragPiece(*run, p, {240, 200}); // a wrong drop: five seconds from here
    run->advance(4800);
    EXPECT_EQ(run->plays("dolphin_jigsaw_idle_"), before);
    run->advance(200 + kLineStartsMs);
    EXPECT_EQ(run->plays("dolphin_jigsaw_idle_"), before + 1);

    // A touch held on a piece: no prompt however long it lasts.
    const Point grab = grabPoint(p);
    run->touch(TouchPhase::Began, grab.x, grab.y);
    // Three times the idle wait, so a prompt that a held piece merely delayed would have come by
    // now.
    run->advance(15000);
    EXPECT_EQ(run->plays("dolphin_jigsaw_idle_"), before + 1);
    // Released where it was pressed, the piece stays a wrong drop, and the five seconds begin anew
    // from the release and not from the press.
    run->touch(TouchPhase::Ended, grab.x, grab.y);
    run->advance(4800);
    EXPECT_EQ(run->plays("dolphin_jigsaw_idle_"), before + 1);
    run->advance(200 + kLineStartsMs);
    EXPECT_EQ(run->plays("dolphin_jigsaw_idle_"), before + 2);
}

// In play the exit leads to the game selection. Once the scene is leaving, the same event is
// ignored and the change already under way is completed, so reload_helper turns up once and the
// jigsaw is still the current scene at the end.
TEST_F(PuzzleTest, TheExitLeavesForTheGameSelectionButNotWhileLeaving) {
    for (const bool celebrating : {false, true}) {
        SCOPED_TRACE(celebrating ? "after the celebration" : "in play");
        auto run = startPuzzle();
        if (celebrating) {
            finishPicture(*run);
            // The line and the celebration; then the board slides out.
            for (int i = 0; i < 900 && !game(*run).leaving(); ++i)
                run->frames(1);
            ASSERT_TRUE(game(*run).leaving());
        }
        run->rt().dispatchEvent({"exitButtonTouched", {}});
        run->advance(12000);
        EXPECT_EQ(run->rt().scenes().currentName(), celebrating ? "puzzle_game" : "package_select");
        const std::vector<std::string> shown = run->scenesShown();
        EXPECT_EQ(std::count(shown.begin(), shown.end(), "reload_helper"), celebrating ? 1 : 0)
            << "the celebration's end goes on to the next picture";
    }
}

// [SECTION] Touches and fingers

TEST_F(PuzzleTest, ATouchOnATransparentMarginOfAPieceReachesThePieceBelow) {
    auto run = startPuzzle();
    const std::vector<const Piece*> tray = inTray(*run);
    // The second dealt piece lies on top of the first in the tray; their windows overlap.
    const Piece &below = *tray[0], &top = *tray[1];
    // A later place among the parent's children lies further up, so this makes sure that the touch
    // meets the second piece before the first.
    ASSERT_GT(top.cut.view->parent()->indexOf(*top.cut.view),
              below.cut.view->parent()->indexOf(*below.cut.view));
    // Searches the upper piece's box in steps of 2 points for a place where its shape takes no
    // touch and the lower piece's does. Finding the point by search keeps the test free of the
    // shapes and of the tilts drawn in the deal.
    const engine::Bounds box = top.cut.bevel->contentBounds();
    std::optional<Point> margin;
    for (double y = box.yMin; y < box.yMax && !margin; y += 2)
        for (double x = box.xMin; x < box.xMax && !margin; x += 2)
            if (!top.cut.picture->hitTest({x, y}) && below.cut.picture->hitTest({x, y})) margin = Point{x, y};
    // Without such a point there is nothing to test, and reading the empty value below would be
    // undefined.
    ASSERT_TRUE(margin) << "the windows overlap where only the lower piece shows";
    const Point belowAt = positionOf(below), topAt = positionOf(top);
    run->touch(TouchPhase::Began, margin->x, margin->y);
    run->touch(TouchPhase::Moved, margin->x + 30, margin->y);
    EXPECT_DOUBLE_EQ(positionOf(below).x, belowAt.x + 30);
    EXPECT_DOUBLE_EQ(positionOf(top).x, topAt.x);
}

// As in the shape game: a piece follows the finger that picked it up, and another finger on it
// changes nothing, neither its moves nor its release.
TEST_F(PuzzleTest, ASecondFingerOnAHeldPieceChangesNothing) {
    auto run = startPuzzle();
    run->advance(kLineEndsMs);
    const Piece& p = *inTray(*run)[0];
    const Point finger = dragPiece(*run, p, {200, 150}, 1, false);
    // Taken after the drag, so the second finger really comes down on the piece where it is being
    // held.
    const Point second = grabPoint(p);
    run->touch(TouchPhase::Began, second.x + 2, second.y + 2, 2);
    run->touch(TouchPhase::Moved, second.x + 80, second.y, 2);
    EXPECT_DOUBLE_EQ(positionOf(p).x, 200);
    run->touch(TouchPhase::Ended, second.x + 80, second.y, 2);
    EXPECT_EQ(run->plays("sfx_wrong_answer"), 0) << "not dropped";
    EXPECT_TRUE(game(*run).dragging());
    // 10 points on from the first finger's last place give 210. The 80 points of the second finger
    // have left nothing behind in the drag.
    run->touch(TouchPhase::Moved, finger.x + 10, finger.y, 1);
    EXPECT_DOUBLE_EQ(positionOf(p).x, 210) << "still with the first finger";
}

TEST_F(PuzzleTest, TwoFingersDragTwoPiecesUntilTheFirstDropEndsTheDragging) {
    auto run = startPuzzle();
    PuzzleGame& g = game(*run);
    run->advance(kLineEndsMs); // the dolphin, come on screen for the intro, has gone again
    const std::vector<const Piece*> tray = inTray(*run);
    const Piece &a = *tray[0], &b = *tray[1];
    const Point fingerA = dragPiece(*run, a, {200, 150}, 1, false);
    const Point fingerB = dragPiece(*run, b, {300, 250}, 2, false);
    EXPECT_DOUBLE_EQ(positionOf(a).x, 200);
    EXPECT_DOUBLE_EQ(positionOf(b).x, 300);
    run->touch(TouchPhase::Moved, fingerA.x + 10, fingerA.y, 1);
    run->touch(TouchPhase::Moved, fingerB.x + 10, fingerB.y, 2);
    EXPECT_DOUBLE_EQ(positionOf(a).x, 210) << "both follow their fingers";
    EXPECT_DOUBLE_EQ(positionOf(b).x, 310);

    // Lifted where it last was, at 210, 150, far from the piece's home. The drop is judged for
    // this piece and ends the dragging for both.
    run->touch(TouchPhase::Ended, fingerA.x + 10, fingerA.y, 1); // a wrong drop
    EXPECT_EQ(run->plays("sfx_wrong_answer"), 1);
    EXPECT_FALSE(g.dragging());
    run->advance(200);
    run->touch(TouchPhase::Moved, fingerB.x + 60, fingerB.y, 2);
    EXPECT_DOUBLE_EQ(positionOf(b).x, 310) << "no longer follows";
    run->touch(TouchPhase::Ended, fingerB.x + 60, fingerB.y, 2);
    EXPECT_EQ(run->plays("sfx_wrong_answer"), 1) << "its release is not judged";
    // The piece keeps its full size and its place: as the release is not judged, it does not
    // shrink to 0.8 as after a wrong drop.
    EXPECT_DOUBLE_EQ(b.cut.view->xScale, 1);
    EXPECT_DOUBLE_EQ(positionOf(b).x, 310);

    // A new finger takes the piece from where it was left, which shows that nothing of the ended
    // drag still holds on to it.
    dragPiece(*run, b, homeOf(b), 3); // and it can be picked up again
    EXPECT_TRUE(b.home);
}

} // namespace
