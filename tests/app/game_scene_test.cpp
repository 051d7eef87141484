// SPDX-License-Identifier: GPL-3.0-or-later
// The game catalogue and the game scene base on the sim backend over the generated asset pack:
// every row is a registered scene that a tap on its button in the game selection starts with the
// row's params; every game
// hides the bubbles, shows the exit button and leaves through it into the game selection; a game's
// own timers and tweens end with the game, and a leaving game ignores the exit.
#include "app/games/game_catalog.h"
#include "app/games/game_scene.h"
#include "app/hud/hud.h"
#include "app/hud/hud_bubbles.h"
#include "app/hud/hud_exit.h"
#include "app/menu/package_select.h"
#include "tests/app/app_fixture.h"
#include "tests/app/game_entry.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace {

using app_testing::AppOptions;
using app_testing::AppRun;

using app_testing::inGameSelection;
using app_testing::tapExit;

// Starts the app on the generated pack and brings it to the game selection, where the scene tests
// begin. From there a test either taps a catalogue game's button or, through startProbe, enters a
// small game made for the test. The probe game reports through a ProbeState that the test owns, so
// what its timer and tween did can still be read after the scene has gone. The catalogue tests at
// the top need no game on screen.
std::unique_ptr<AppRun> startInGameSelection() {
    AppOptions o;
    o.language = "dk";
    o.assetDir = testing_support::packDir();
    auto run = std::make_unique<AppRun>(o);
    run->frames(2);
    app_testing::gotoGameSelection(*run);
    return run;
}

class GameSceneTest : public testing_support::PackTest {};

// A set drops duplicates, so a set as large as the catalogue means that no two games share that
// value. The list compared at the end also fixes the order of the rows.
TEST(GameCatalogueTest, EveryGameHasItsOwnDataKeySceneButtonAndPlace) {
    std::set<std::string_view> ids, scenes, buttons;
    std::set<std::pair<double, double>> places;
    for (const app::GameEntry& g : app::kGames) {
        ids.insert(g.id);
        scenes.insert(g.scene);
        buttons.insert(g.button);
        places.insert({g.buttonX, g.buttonY});
        EXPECT_NE(g.makeScene, nullptr) << g.id;
    }
    EXPECT_EQ(ids.size(), app::kGames.size());
    EXPECT_EQ(scenes.size(), app::kGames.size());
    EXPECT_EQ(buttons.size(), app::kGames.size());
    EXPECT_EQ(places.size(), app::kGames.size());
    std::vector<std::pair<std::string_view, std::string_view>> games;
    for (const app::GameEntry& g : app::kGames)
        games.emplace_back(g.id, g.scene);
    EXPECT_EQ(games,
              (std::vector<std::pair<std::string_view, std::string_view>>{{"sing", "play_song"},
                                                                          {"memory", "memory_game"},
                                                                          {"puzzle", "puzzle_game"},
                                                                          {"shapes", "shape_matching"}}))
        << "the keys of the games' stored data, and their scenes";
}

// Any non-null pointer will do as a loaded module here. "home" is the control: it must survive
// while the four game scenes are forgotten.
TEST(GameCatalogueTest, UnrequireAssignmentModulesForgetsTheGameScenesOnly) {
    AppRun run;
    auto& modules = run.app().modules();
    for (const char* name : {"play_song", "memory_game", "puzzle_game", "shape_matching", "home"})
        modules.set(name, std::make_shared<int>(1));

    app::unrequireAssignmentModules(run.app());
    for (const char* name : {"play_song", "memory_game", "puzzle_game", "shape_matching"})
        EXPECT_FALSE(modules.loaded(name)) << name;
    EXPECT_TRUE(modules.loaded("home"));
}

TEST_F(GameSceneTest, EveryGameHidesTheBubblesShowsTheExitAndLeavesIntoTheGameSelection) {
    for (const app::GameEntry& g : app::kGames) {
        SCOPED_TRACE(std::string(g.id));
        auto run = startInGameSelection();
        app::hud::Hud& hud = *run->app().pelko().HUD;
        // Checked before the game starts, or finding the bubbles hidden later would prove nothing.
        ASSERT_TRUE(hud.bubbles().view()->isVisible) << "the game selection shows them";
        app_testing::tapGameButton(*run, g);
        run->advance(500);
        auto* game = dynamic_cast<app::GameScene*>(run->rt().scenes().current());
        ASSERT_NE(game, nullptr);
        // Compares addresses: the scene must refer to the catalogue's own row, not to a copy of
        // it.
        EXPECT_EQ(&game->entry(), &g);
        // The button's own draw (the jigsaw's picture is random): the row's params, by their names.
        const engine::Json drawn = g.startParams(run->app());
        // This is a second draw, so its values may differ from those the button passed on. Only
        // the names are compared, and the equal sizes then rule out any extra param.
        for (const auto& [name, value] : drawn.items())
            EXPECT_TRUE(game->params().contains(name)) << name;
        EXPECT_EQ(game->params().size(), drawn.size());
        EXPECT_FALSE(hud.bubbles().view()->isVisible);
        EXPECT_TRUE(hud.exitButton().view()->isVisible);
        EXPECT_FALSE(game->leaving());

        tapExit(*run);
        EXPECT_TRUE(inGameSelection(*run));
    }
}

// A game of the catalogue's kind, for what the base promises every game.
struct ProbeState {
    // Must outlive the run, because the probe game keeps a reference to it. The tests therefore
    // declare it before the run, which is then destroyed first.
    bool timerRan = false, tweenEnded = false, leaveAtShow = false;
};

class ProbeGame : public app::GameScene {
public:
    ProbeGame(app::App& app, const app::GameEntry& entry, ProbeState& state)
        : GameScene(app, entry), state_(state) {}

private:
    void build(const engine::Json&) override { box_ = app().rt().newRect(240, 160, 10, 10, &view()); }
    void didShow() override {
        // The timer and the tween both last 1000 ms and are started through the scene, so the base
        // can end them when the game is left.
        after(1000, [this] { state_.timerRan = true; });
        tween(box_, {.to = {{"x", 300}}, .time = 1000, .onComplete = [this] { state_.tweenEnded = true; }});
        if (state_.leaveAtShow) setLeaving();
    }

    ProbeState& state_;
    std::shared_ptr<engine::Rect> box_;
};

// Not a row of the catalogue, so no button leads to it. startProbe registers its factory and
// enters it by scene name, which is why the last two entries can be null.
const app::GameEntry kProbe{"probe", "probe_game", "probe", "", 0, 0, 0, nullptr, nullptr};

// The factory captures the state by reference, and the single frame at the end lets the scene
// change take place before the test goes on.
std::unique_ptr<AppRun> startProbe(ProbeState& state) {
    auto run = startInGameSelection();
    app::registerSceneFactory(run->app(), std::string(kProbe.scene), [&state](app::App& a) {
        return std::make_unique<ProbeGame>(a, kProbe, state);
    });
    app::gotoScene(run->app(), std::string(kProbe.scene));
    run->frames(1);
    return run;
}

// Leaving early takes about 900 ms, 200 here and 700 in tapExit, which is still short of the 1000
// ms the timer and tween need. The further 2000 ms would let both finish if they had outlived the
// scene. In the run that stays, the same wait is long enough for both to end.
TEST_F(GameSceneTest, AGamesTimersAndTweensRunWhileItIsOnScreenAndEndWithIt) {
    for (const bool exitEarly : {false, true}) {
        SCOPED_TRACE(exitEarly ? "left after 200 ms" : "stayed");
        ProbeState state;
        auto run = startProbe(state);
        if (exitEarly) {
            run->advance(200);
            tapExit(*run);
            ASSERT_TRUE(inGameSelection(*run));
        }
        run->advance(2000);
        EXPECT_EQ(state.timerRan, !exitEarly);
        EXPECT_EQ(state.tweenEnded, !exitEarly);
    }
}

TEST_F(GameSceneTest, ALeavingGameIgnoresTheExit) {
    // The game marks itself as leaving as soon as it is shown, so the exit is tapped when that
    // state already holds.
    ProbeState state{.leaveAtShow = true};
    auto run = startProbe(state);
    tapExit(*run);
    EXPECT_EQ(run->rt().scenes().currentName(), "probe_game");
}

} // namespace
