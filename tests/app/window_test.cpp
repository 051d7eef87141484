// SPDX-License-Identifier: GPL-3.0-or-later
// The app in windows of every shape, and in a window that changes its size while the app runs: the
// visible area ends where the 700 x 380 backgrounds do (black bars beyond), and after a resize the
// HUD's buttons stand where a fresh start at the new size puts them, and work. Checked through the
// screen dump, as a player sees the screen.
#include "app/frame/navigation.h"
#include "app/games/memory/memory_game.h"
#include "app/games/puzzle/puzzle_game.h"
#include "app/games/shapes/shape_matching.h"
#include "app/games/sing/play_song.h"
#include "app/hud/hud.h"
#include "app/hud/hud_parental_gate.h"
#include "app/startup/app_root.h"
#include "app/startup/pelko.h"
#include "engine/drawn_tree.h"
#include "engine/runtime.h"
#include "engine/sim/sim_backend.h"
#include "engine/trace.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::Json;
using engine::TouchPhase;

// The sim backend with a window whose size the test may change, as a window manager does.
class ResizableSim : public engine::SimBackend {
public:
    // The base class's screen() is called by its qualified name on purpose. A plain call would
    // reach the override below, which returns screen_ before it has been initialised.
    ResizableSim(int width, int height)
        : SimBackend(engine::SimConfig{width, height}), screen_(SimBackend::screen()) {}
    engine::ScreenMetrics screen() const override { return screen_; }
    void resize(int width, int height) {
        // The content size is carried over from the old metrics, so only the window changes and
        // the content keeps its own units.
        screen_ = engine::ScreenMetrics::fit(width, height, screen_.content);
    }

private:
    engine::ScreenMetrics screen_;
};

// A window's size in pixels, not in content points.
struct Size {
    int width, height;
};

// Runs the whole app on a resizable window with the real asset pack. Tests move time with
// advance(), read the picture with dump() or find(), and send touches back at the places they
// found, so a button that is drawn in one place but listens in another fails.
class WindowRun {
public:
    explicit WindowRun(Size window, std::string language = "dk") {
        auto backend = std::make_unique<ResizableSim>(window.width, window.height);
        // The raw pointer is taken before the move, since the runtime owns the backend from then
        // on and resize() still needs to reach it.
        backend_ = backend.get();
        engine::RuntimeConfig rc;
        rc.assetDir = testing_support::packDir();
        rc.documentsDir = documents_.path().string();
        rt_ = std::make_unique<engine::Runtime>(std::move(backend), rc, trace_);
        app::AppConfig config;
        config.language = std::move(language);
        // A fixed seed gives the fresh and the resized run the same random choices, so their
        // positions can be compared one by one.
        config.seed = 3;
        root_ = std::make_unique<app::AppRoot>(*rt_, config);
    }
    // The app root was built on a reference to the runtime, so it has to go first.
    ~WindowRun() { root_.reset(); }

    engine::Runtime& rt() { return *rt_; }
    const app::ScreenBounds& bounds() { return root_->app().pelko().SCREEN_BOUNDS; }
    app::hud::Hud* hud() { return root_->app().pelko().HUD.get(); }
    const std::string& language() { return root_->app().pelko().LANGUAGE; }
    std::string scene() { return rt_->scenes().currentName(); }
    void resize(Size window) {
        backend_->resize(window.width, window.height);
        // Gives the app time to take up the new size. These 50 ms count towards a run's time, and
        // tests that compare two runs must allow for them.
        advance(50);
    }
    void advance(double ms) { rt_->advance(ms); }
    Json dump() { return engine::drawnObjects(rt_->stage(), rt_->video()); }
    // The first drawn object of the picture, or null.
    Json find(const std::string& path) {
        // An object without a path counts as having an empty one, so it is passed over instead of
        // raising an error.
        for (const Json& o : dump())
            if (o.value("path", "") == path) return o;
        return nullptr;
    }
    // Presses and lifts at the object's centre, with a frame after each, so the app sees two
    // separate touch phases. The object must be one that was drawn, as a null has no x or y to aim
    // at.
    void tap(const Json& object) {
        for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Ended}) {
            rt_->inject(engine::TouchInput{phase, 1, object["x"], object["y"]});
            rt_->advance(engine::SimBackend::kFrameMs);
        }
    }
    // One frame each, in content points.
    void touch(TouchPhase phase, engine::Point at) {
        rt_->inject(engine::TouchInput{phase, 1, at.x, at.y});
        rt_->advance(engine::SimBackend::kFrameMs);
    }
    // A finger already down moves to the point in small steps and lifts there.
    void dragTo(engine::Point from, engine::Point to) {
        // The caller must have sent Began already. From x 100 to x 200 the finger goes 110, 120
        // and so on; step 10 lands exactly on the target, where the finger then lifts.
        for (int step = 1; step <= 10; ++step)
            touch(TouchPhase::Moved,
                  {from.x + (to.x - from.x) * step / 10, from.y + (to.y - from.y) * step / 10});
        touch(TouchPhase::Ended, to);
    }
    // Straight into a game of the bear's package, as its button in the game selection starts it.
    void toGame(const std::string& scene, const Json& params) {
        // Lets the app get through its start before the jump, so that the first scene change is
        // not still under way.
        advance(100);
        // The package is set before the scene change, so the game finds it when it is created.
        root_->app().currentPackageId() = "bear";
        app::gotoScene(root_->app(), scene, engine::SceneOptions{.params = params});
    }
    // Throws when another scene is showing, since a reference cannot be null. The message names
    // the scene the run is really on.
    template <class Game> Game& game() {
        auto* g = dynamic_cast<Game*>(rt_->scenes().current());
        if (!g) throw std::runtime_error("not in the game but on " + scene());
        return *g;
    }
    // From the start to the package carousel, as a child goes.
    void toCarousel() {
        // Fourteen seconds take the run past the splash to home. A failed ASSERT here leaves only
        // this helper, not the test that called it, so the test's own checks still run afterwards.
        advance(14000);
        ASSERT_EQ(scene(), "home");
        const Json song = find("images_dk/menu/menu-song-btn-dk.png");
        ASSERT_FALSE(song.is_null());
        tap(song);
        advance(2000);
        ASSERT_EQ(scene(), "package_select");
    }

private:
    // The order of these members matters, as they are destroyed from the last to the first: the
    // app before the runtime it uses, and the runtime before the trace and the documents folder it
    // was given.
    testing_support::TempDir documents_;
    engine::Trace trace_;
    // Not owned: it points into rt_ and is valid only as long as rt_ lives.
    ResizableSim* backend_ = nullptr;
    std::unique_ptr<engine::Runtime> rt_;
    std::unique_ptr<app::AppRoot> root_;
};

// The tests recognise a button in the dump by its picture's path. The music button swaps its
// picture when it is switched, so finding the "off" picture proves that a tap was taken.
const char* const kExit = "images/hud/back-button.png";
const char* const kMusicOn = "images/hud/music-button-on.png";
const char* const kMusicOff = "images/hud/music-button-off.png";
const char* const kInfo = "images/hud/button-info.png";

class WindowTest : public testing_support::PackTest {};

// Whether the object's box lies inside the visible screen.
testing::AssertionResult onScreen(const Json& o, const app::ScreenBounds& b) {
    // Null is a failure and not an error, so the result of find() can be passed in directly.
    if (o.is_null()) return testing::AssertionFailure() << "not drawn";
    const double x = o["x"], y = o["y"], w = o["w"], h = o["h"];
    // The dump gives an object's centre, so half its size is added on each side; 1e-6 allows for
    // rounding at the very edge.
    if (x - w / 2 >= b.xMin - 1e-6 && x + w / 2 <= b.xMax + 1e-6 && y - h / 2 >= b.yMin - 1e-6 &&
        y + h / 2 <= b.yMax + 1e-6)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << o.dump() << " outside x " << b.xMin << " to " << b.xMax << ", y " << b.yMin << " to " << b.yMax;
}

TEST_F(WindowTest, AfterAResizeTheCarouselsButtonsStandWhereAFreshStartPutsThemAndWork) {
    const struct {
        Size from, to;
    } cases[] = {{{1136, 640}, {700, 900}}, {{700, 900}, {1136, 640}}, {{1136, 640}, {3000, 400}},
                 {{1136, 640}, {960, 640}}, {{960, 640}, {1136, 640}}, {{1136, 640}, {1136, 1500}}};
    // The pairs make both edges move. Going from 1136x640 to 700x900, for example, takes xMin from
    // -44 to 0 and yMin from 0 to -30, so a button that kept its old place would be off on both
    // axes.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.width) + "x" + std::to_string(c.from.height) + " to " +
                     std::to_string(c.to.width) + "x" + std::to_string(c.to.height));
        WindowRun fresh(c.to);
        fresh.toCarousel();
        WindowRun resized(c.from);
        resized.toCarousel();
        resized.resize(c.to);

        // Both runs now have the same window, so the bounds must agree whatever size the resized
        // run started with.
        EXPECT_DOUBLE_EQ(resized.bounds().xMin, fresh.bounds().xMin);
        EXPECT_DOUBLE_EQ(resized.bounds().yMin, fresh.bounds().yMin);
        EXPECT_DOUBLE_EQ(resized.bounds().width, fresh.bounds().width);
        EXPECT_DOUBLE_EQ(resized.bounds().height, fresh.bounds().height);
        for (const char* button : {kExit, kMusicOn, kInfo}) {
            SCOPED_TRACE(button);
            const Json now = resized.find(button), there = fresh.find(button);
            // Both must be drawn before their coordinates are read, because a null has none.
            ASSERT_FALSE(now.is_null());
            ASSERT_FALSE(there.is_null());
            EXPECT_TRUE(onScreen(now, resized.bounds()));
            EXPECT_NEAR(now["x"].get<double>(), there["x"].get<double>(), 1e-3);
            EXPECT_NEAR(now["y"].get<double>(), there["y"].get<double>(), 1e-3);
        }

        // Taps where the picture is now, which shows that the touch area moved along with it. The
        // exit button comes second because it leaves the scene.
        resized.tap(resized.find(kMusicOn));
        resized.advance(1000);
        EXPECT_FALSE(resized.find(kMusicOff).is_null()) << "the music button answered";
        resized.tap(resized.find(kExit));
        resized.advance(2000);
        EXPECT_EQ(resized.scene(), "home") << "the exit button answered";
    }
}

TEST_F(WindowTest, AfterAResizeHomesCornersAndTheCharactersStandWhereAFreshStartPutsThem) {
    const struct {
        Size from, to;
    } cases[] = {{{1136, 640}, {700, 900}}, {{700, 900}, {3000, 400}}, {{3000, 400}, {1136, 640}}};
    const char* const kSkorvel = "images_dk/menu/home-skorvel-icon-dk.png";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.width) + "x" + std::to_string(c.from.height) + " to " +
                     std::to_string(c.to.width) + "x" + std::to_string(c.to.height));
        WindowRun fresh(c.to), resized(c.from);
        fresh.advance(6000);
        resized.advance(6000); // the dolphin is speaking in the splash
        resized.resize(c.to);
        // Matches the 50 ms that resize() spends, so both runs stand at 26050 ms when they are
        // compared.
        fresh.advance(50);
        fresh.advance(20000);
        resized.advance(20000);
        ASSERT_EQ(resized.scene(), "home");
        for (const char* picture : {kSkorvel, kMusicOn, kInfo}) {
            SCOPED_TRACE(picture);
            const Json now = resized.find(picture), there = fresh.find(picture);
            ASSERT_FALSE(now.is_null());
            ASSERT_FALSE(there.is_null());
            EXPECT_NEAR(now["x"].get<double>(), there["x"].get<double>(), 1e-3);
            EXPECT_NEAR(now["y"].get<double>(), there["y"].get<double>(), 1e-3);
        }
        const app::hud::Characters &now = *resized.hud()->characters(), &there = *fresh.hud()->characters();
        // The two getters are held as member pointers, so that the same comparison serves both
        // characters in both runs.
        for (auto view : {&app::hud::Characters::dolphinView, &app::hud::Characters::diraView}) {
            // The characters are compared by the left and top of their bounds, read from the live
            // objects and not from the dump.
            const engine::Bounds a = (now.*view)()->contentBounds(), b = (there.*view)()->contentBounds();
            EXPECT_NEAR(a.xMin, b.xMin, 1e-3) << "the characters keep to their edges";
            EXPECT_NEAR(a.yMin, b.yMin, 1e-3);
        }
        resized.tap(resized.find(kSkorvel));
        resized.advance(100);
        EXPECT_TRUE(resized.hud()->parentalGate()->isOpen()) << "the sister-app icon answered";
    }
}

// The language screen resized while its bubbles pop in: they stay on screen and answer, and its
// black overlay still covers the whole visible screen when it fades in over the choice.
TEST_F(WindowTest, AfterAResizeTheLanguageScreenStaysOnScreenAndGoesForward) {
    const struct {
        Size from, to;
    } cases[] = {{{1136, 640}, {700, 900}}, {{700, 900}, {3000, 400}}, {{3000, 400}, {1136, 640}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.width) + "x" + std::to_string(c.from.height) + " to " +
                     std::to_string(c.to.width) + "x" + std::to_string(c.to.height));
        // With "all" the app stops at the language screen instead of going on to home.
        WindowRun run(c.from, "all");
        run.advance(600);
        run.resize(c.to);
        run.advance(1500);
        ASSERT_EQ(run.scene(), "SceneLanguage");
        // The three bubbles share one picture and find() would return only the first, so they are
        // collected in the order in which they are drawn.
        std::vector<Json> bubbles;
        for (const Json& o : run.dump())
            if (o.value("path", "") == "images/language/language.png") bubbles.push_back(o);
        ASSERT_EQ(bubbles.size(), 3u);
        for (const Json& b : bubbles)
            EXPECT_TRUE(onScreen(b, run.bounds()));

        run.tap(bubbles[2]); // Norwegian, on the right
        // Long enough for the overlay to be drawn, and short enough that the scene has not yet
        // been left.
        run.advance(700);
        // Stays null if no overlay is drawn, which the check after the loop reports.
        Json overlay;
        for (const Json& o : run.dump())
            if (o.value("name", "") == "overlay") overlay = o;
        ASSERT_FALSE(overlay.is_null());
        const app::ScreenBounds& b = run.bounds();
        // Size and centre together pin all four edges. At 700x900 the visible area runs from 0 to
        // 480 and from -30 to 350, so the overlay must be 480 x 380 around (240, 160).
        EXPECT_NEAR(overlay["w"].get<double>(), b.width, 1e-3);
        EXPECT_NEAR(overlay["h"].get<double>(), b.height, 1e-3);
        EXPECT_NEAR(overlay["x"].get<double>(), b.xMin + b.width / 2, 1e-3);
        EXPECT_NEAR(overlay["y"].get<double>(), b.yMin + b.height / 2, 1e-3);
        run.advance(2000);
        EXPECT_EQ(run.scene(), "home");
        EXPECT_EQ(run.language(), "no");
    }
}

// What a game put at the screen's edges, by name: a drawn picture's centre, or a game object's.
using Places = std::vector<std::pair<std::string, engine::Point>>;

// Checks that each picture is on screen as it collects its place. A picture that is not drawn is
// left out, so the list comes out shorter and no longer matches the other run's.
Places drawnPlaces(WindowRun& run, const std::vector<std::string>& pictures) {
    Places out;
    for (const std::string& picture : pictures) {
        const Json o = run.find(picture);
        EXPECT_TRUE(onScreen(o, run.bounds())) << picture;
        if (!o.is_null()) out.emplace_back(picture, engine::Point{o["x"], o["y"]});
    }
    return out;
}

// Returns a copy of the view's position, so a starting point saved before a drag or a resize does
// not change when the view moves.
engine::Point at(const engine::DisplayPtr& view) {
    return {view->x, view->y};
}

// One game's part in the resize test. resizeAt plus the 50 ms of resize() must not exceed
// compareAt, or the time left to advance would be negative.
struct GameCase {
    std::string scene;
    Json params;
    double resizeAt;  // ms into the game: something is on its way then
    double compareAt; // ms into the game: everything has arrived
    // Called on both runs and compared entry by entry, so it must list things in the same order
    // each time.
    std::function<Places(WindowRun&)> places;
    // After the resize, at compareAt: a button or a piece still does its work.
    std::function<void(WindowRun&)> answers;
};

std::vector<GameCase> gameCases() {
    using app::memory::MemoryGame, app::puzzle::PuzzleGame, app::shapes::ShapeMatching, app::sing::PlaySong;
    return {
        {"memory_game",
         {{"level", 2}},
         500,
         2000,
         [](WindowRun& run) {
             std::vector<std::string> buttons;
             // The buttons' pictures come from the game itself, so the list follows whatever
             // levels it offers.
             for (const auto& b : run.game<MemoryGame>().levelButtons())
                 buttons.push_back(b.level->buttonImage);
             return drawnPlaces(run, buttons);
         },
         [](WindowRun& run) {
             const Json easy = run.find("images/memory/in-game/memory-game-button-easy.png");
             ASSERT_FALSE(easy.is_null());
             run.tap(easy);
             EXPECT_TRUE(run.game<MemoryGame>().cardsLocked()) << "the level button answered";
         }},
        // The board slides in and the pieces wait beyond the left edge at the resize.
        {"puzzle_game",
         {{"level", 1}, {"grade", 1}},
         300,
         4000,
         [](WindowRun& run) {
             Places places = drawnPlaces(run, {"images/puzzle/in-game/in-game-frame.png",
                                               "images/puzzle/in-game/jigsaw-game-button-4-pieces.png",
                                               "images/puzzle/in-game/jigsaw-game-button-6-pieces.png",
                                               "images/puzzle/in-game/jigsaw-game-button-9-pieces.png"});
             const PuzzleGame& game = run.game<PuzzleGame>();
             for (std::size_t i = 0; i < game.pieces().size(); ++i) {
                 // A home is a point and not a drawn object, so it is read from the game. It has
                 // to move with the board, or pieces would be accepted where the board used to be.
                 const engine::Point home{game.pieces()[i].cut.correctX, game.pieces()[i].cut.correctY};
                 places.emplace_back("home of piece " + std::to_string(i), home);
             }
             return places;
         },
         [](WindowRun& run) {
             const PuzzleGame& game = run.game<PuzzleGame>();
             // Touches count only once the game takes input, so a drag that came too early would
             // fail for the wrong reason.
             ASSERT_TRUE(game.inputOpen());
             // dealOrder() holds indexes into pieces(), so its front picks the piece that was
             // dealt first.
             const PuzzleGame::Piece& piece = game.pieces()[game.dealOrder().front()];
             const engine::Point from = at(piece.cut.view);
             run.touch(TouchPhase::Began, from);
             run.dragTo(from, {piece.cut.correctX, piece.cut.correctY});
             EXPECT_EQ(game.placed(), 1) << "the piece went home";
         }},
        // The piece in play rises from below the bottom edge at the resize.
        {"shape_matching",
         {{"levelIndex", 1}},
         1700,
         3000,
         [](WindowRun& run) {
             Places places;
             const ShapeMatching& game = run.game<ShapeMatching>();
             // The shape's name goes into the label, so a failure tells which piece is out of
             // place.
             for (std::size_t i = 0; i < game.pieces().size(); ++i)
                 places.emplace_back("piece " + game.pieces()[i].shape, at(game.pieces()[i].view));
             return places;
         },
         [](WindowRun& run) {
             const ShapeMatching& game = run.game<ShapeMatching>();
             // Relies on a piece being in play at compareAt, since the pointer is followed without
             // a check.
             const ShapeMatching::Piece& piece = *game.currentPiece();
             EXPECT_NEAR(at(piece.view).y, game.restPosition().y, 1e-6) << "at rest on the bottom edge";
             run.touch(TouchPhase::Began, at(piece.view));
             // The slot's position is asked for only now, after the resize, so the drag ends where
             // the slot has moved to.
             run.dragTo(at(piece.view), piece.slotPosition());
             EXPECT_EQ(game.placed(), 1) << "the piece went into its slot";
         }},
        {"play_song", Json::object(), 300, 1000,
         [](WindowRun& run) {
             std::vector<std::string> instruments;
             for (const auto& instrument : app::sing::kInstruments)
                 instruments.push_back(app::sing::instrumentImagePath(instrument));
             return drawnPlaces(run, instruments);
         },
         [](WindowRun& run) {
             for (const auto& instrument : app::sing::kInstruments) {
                 SCOPED_TRACE(instrument.image);
                 // Counted afresh before each tap, so every instrument has to add a channel of its
                 // own and cannot pass on an earlier one's sound.
                 const std::size_t before = run.game<PlaySong>().instrumentChannels().size();
                 run.tap(run.find(app::sing::instrumentImagePath(instrument)));
                 EXPECT_GT(run.game<PlaySong>().instrumentChannels().size(), before)
                     << "the instrument answered";
             }
         }},
    };
}

std::string shapes(Size from, Size to) {
    return std::to_string(from.width) + "x" + std::to_string(from.height) + " to " +
           std::to_string(to.width) + "x" + std::to_string(to.height);
}

TEST_F(WindowTest, AfterAResizeTheGamesEdgesStandWhereAFreshStartPutsThemAndWork) {
    const struct {
        Size from, to;
    } windows[] = {{{1136, 640}, {700, 900}}, {{700, 900}, {1136, 640}}, {{1136, 640}, {3000, 400}}};
    for (const GameCase& g : gameCases()) {
        for (const auto& w : windows) {
            SCOPED_TRACE(g.scene + " " + shapes(w.from, w.to));
            WindowRun fresh(w.to), resized(w.from);
            fresh.toGame(g.scene, g.params);
            resized.toGame(g.scene, g.params);
            // Both runs reach compareAt at the same age. For the puzzle the resized run goes 300 +
            // 50 + 3650 = 4000 ms, and the fresh one 4000 ms in one go.
            resized.advance(g.resizeAt);
            resized.resize(w.to);
            resized.advance(g.compareAt - g.resizeAt - 50);
            fresh.advance(g.compareAt);
            ASSERT_EQ(resized.scene(), g.scene);
            const Places now = g.places(resized), there = g.places(fresh);
            // The loop below indexes both lists with the same i, so their lengths must agree
            // first.
            ASSERT_EQ(now.size(), there.size());
            for (std::size_t i = 0; i < now.size(); ++i) {
                SCOPED_TRACE(now[i].first);
                EXPECT_NEAR(now[i].second.x, there[i].second.x, 1e-3);
                EXPECT_NEAR(now[i].second.y, there[i].second.y, 1e-3);
            }
            // Comes last, and only on the resized run, because it plays the game and so changes
            // what was compared.
            g.answers(resized);
        }
    }
}

// A piece under a finger stays with the finger through a resize, and goes home where home now is.
TEST_F(WindowTest, APieceHeldThroughAResizeStillGoesHome) {
    for (const auto& w :
         {std::pair{Size{1136, 640}, Size{700, 900}}, std::pair{Size{700, 900}, Size{3000, 400}}}) {
        SCOPED_TRACE(shapes(w.first, w.second));
        {
            WindowRun run(w.first);
            run.toGame("puzzle_game", {{"level", 1}, {"grade", 1}});
            run.advance(4000);
            const app::puzzle::PuzzleGame& game = run.game<app::puzzle::PuzzleGame>();
            const app::puzzle::PuzzleGame::Piece& piece = game.pieces()[game.dealOrder().front()];
            const engine::Point from = at(piece.cut.view);
            // correctX is measured on the screen, so the board's own x is taken off. What remains
            // is the home's place on the board, which a resize must not change.
            const double homeOnBoard = piece.cut.correctX - game.boardX();
            // The finger goes down and does not lift, so the piece is held while the window
            // changes.
            run.touch(TouchPhase::Began, from);
            run.resize(w.second);
            EXPECT_TRUE(piece.drag.has_value()) << "still held";
            EXPECT_NEAR(piece.cut.correctX - game.boardX(), homeOnBoard, 1e-6)
                << "its home went with the board";
            // piece is a reference into the game, so correctX and correctY already give the home
            // after the resize. The finger itself has not moved, and the drag therefore still
            // starts at the old point.
            run.dragTo(from, {piece.cut.correctX, piece.cut.correctY});
            EXPECT_EQ(game.placed(), 1);
        }
        {
            WindowRun run(w.first);
            run.toGame("shape_matching", {{"levelIndex", 1}});
            run.advance(3000);
            const app::shapes::ShapeMatching& game = run.game<app::shapes::ShapeMatching>();
            const app::shapes::ShapeMatching::Piece& piece = *game.currentPiece();
            const engine::Point from = at(piece.view);
            run.touch(TouchPhase::Began, from);
            run.resize(w.second);
            // Compared exactly, with no tolerance: the resize must leave a held piece untouched
            // while everything around it moves.
            EXPECT_EQ(at(piece.view).x, from.x) << "it stays under the finger";
            EXPECT_EQ(at(piece.view).y, from.y);
            run.dragTo(from, piece.slotPosition());
            EXPECT_EQ(game.placed(), 1);
        }
    }
}

TEST_F(WindowTest, TheVisibleAreaEndsWhereTheBackgroundsDoAndBlackBarsTakeTheRest) {
    const struct {
        Size window;
        double xMin, yMin, width, height;
        int bars;
    } cases[] = {
        {{3000, 400}, -110, 0, 700, 320, 2}, {{1136, 3000}, 0, -30, 480, 380, 2},
        {{1136, 640}, -44, 0, 568, 320, 0},  {{480, 400}, 0, -30, 480, 380, 2},
        {{960, 640}, 0, 0, 480, 320, 0},
    };
    // At 3000x400 the scale is min(3000/480, 400/320) = 1.25, so the window is 2400 points wide.
    // The visible area stops at 700, centred on x 240, and so begins at 240 - 350 = -110. At
    // 1136x640 the 568 points are within the limit, and no bars are needed.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.window.width) + "x" + std::to_string(c.window.height));
        WindowRun run(c.window);
        run.toCarousel();
        const app::ScreenBounds& b = run.bounds();
        EXPECT_NEAR(b.xMin, c.xMin, 1e-3);
        EXPECT_NEAR(b.yMin, c.yMin, 1e-3);
        EXPECT_NEAR(b.width, c.width, 1e-3);
        EXPECT_NEAR(b.height, c.height, 1e-3);
        EXPECT_NEAR(b.xMax, b.xMin + b.width, 1e-9);
        EXPECT_NEAR(b.yMax, b.yMin + b.height, 1e-9);
        for (const char* button : {kExit, kMusicOn, kInfo})
            EXPECT_TRUE(onScreen(run.find(button), b)) << button;

        // The bars are drawn last, above the HUD, and cover the window beyond the visible area.
        const engine::ScreenMetrics m = run.rt().screen();
        // The origin is the window's top left corner in content points, and the content is
        // centred, so the far edges mirror it. At 3000x400 left is -960 and right is 480 + 960 =
        // 1440.
        const double left = m.originX, top = m.originY, right = 480 - left, bottom = 320 - top;
        const Json drawn = run.dump();
        std::vector<Json> bars;
        for (const Json& o : drawn)
            if (o.value("name", "") == "letterbox") bars.push_back(o);
        ASSERT_EQ(static_cast<int>(bars.size()), c.bars);
        double covered = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const Json& bar = bars[i];
            // The dump lists objects in drawing order, so the bars must be its last entries. With
            // two bars, i = 0 is matched with the last but one.
            EXPECT_EQ(drawn[drawn.size() - bars.size() + i], bar) << "on top of everything";
            const double x = bar["x"], y = bar["y"], w = bar["w"], h = bar["h"];
            // It is enough for a bar to lie wholly beyond one of the four edges, because then it
            // cannot cover any of the visible area.
            EXPECT_TRUE(x + w / 2 <= b.xMin + 1e-3 || x - w / 2 >= b.xMax - 1e-3 ||
                        y + h / 2 <= b.yMin + 1e-3 || y - h / 2 >= b.yMax - 1e-3)
                << "outside the visible area: " << bar.dump();
            covered += w * h;
        }
        // At 3000x400 the window measures 2400 x 320 points and the visible area 700 x 320, which
        // leaves 544000: two bars of 850 x 320.
        EXPECT_NEAR(covered, (right - left) * (bottom - top) - b.width * b.height, 1) // boxes of 3 decimals
            << "the window beyond the visible area, all of it";
    }
}

} // namespace
