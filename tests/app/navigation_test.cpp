// SPDX-License-Identifier: GPL-3.0-or-later
// Scene navigation: fresh scenes on every visit, the reload through "reload_helper", and the end of
// a left scene's jobs.
#include "app/frame/navigation.h"
#include "app/services/touchmanager.h"
#include "engine/errors.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

using namespace app;
using app_testing::AppRun;
using app_testing::ProbeScene;
using app_testing::registerProbe;
using app_testing::withParams;

namespace {

const char* phaseName(engine::Phase p) {
    // Will and Did are the two halves of a show or hide, so a phase that is not Will is logged as
    // "did".
    return p == engine::Phase::Will ? "will" : "did";
}

// Records every handler of the scene as "<name> <handler> [<phase>]".
ProbeScene::Hooks recording(const std::string& name, std::vector<std::string>& log) {
    // The handlers run long after this function has returned, so they hold the name by copy. The
    // log is held by reference and must outlive every scene that writes to it.
    return {
        .create = [&log, name](ProbeScene&, const engine::Json&) { log.push_back(name + " create"); },
        .show = [&log, name](ProbeScene&, engine::Phase p) { log.push_back(name + " show " + phaseName(p)); },
        .hide = [&log, name](ProbeScene&, engine::Phase p) { log.push_back(name + " hide " + phaseName(p)); },
        .dispose = [&log, name](ProbeScene&) { log.push_back(name + " destroy"); }};
}

// A game that counts its visits in its module state and records what each create received.
struct Game {
    // One entry per create, in order: the size is the number of instances built, and the last
    // entry is what the newest one received.
    std::vector<engine::Json> created;
    int destroyed = 0;
    // The counter's value after each create's increment: 1 when the module was built afresh, 2 or
    // more when an earlier visit's counter was still there.
    std::vector<int> visitsSeen;

    // The hooks hold this Game by pointer, so a test declares the Game before its AppRun; locals
    // are destroyed in reverse order, and scenes still alive at the end can then count their
    // dispose.
    ProbeScene::Hooks hooks(const std::string& name, bool clearsCapture = true) {
        return {.create =
                    [this, name](ProbeScene& s, const engine::Json& params) {
                        created.push_back(params);
                        // The builder runs only when nothing is held under the name, so a
                        // surviving counter would be found again and keep counting.
                        auto visits =
                            s.app().modules().require<int>(name, [] { return std::make_shared<int>(0); });
                        visitsSeen.push_back(++*visits);
                    },
                .show =
                    [clearsCapture](ProbeScene& s, engine::Phase p) {
                        // The capture may go only once the scene is fully shown; at Will it would
                        // uncover the change that it hides. With clearsCapture false it stays up
                        // after the reload.
                        if (p == engine::Phase::Did && clearsCapture) clearReloadScreenshot(s.app());
                    },
                .dispose = [this](ProbeScene&) { ++destroyed; }};
    }
};

int captures(const engine::Group& stage) {
    // Looks at the stage's direct children only; each name that matches adds 1.
    int n = 0;
    for (const auto& c : stage.children())
        n += c->name == "screen capture";
    return n;
}

} // namespace

TEST(Navigation, GoingFromAToBRunsTheSceneEventsInOrderAndFreesA) {
    std::vector<std::string> log; // outlives the app, whose scenes write to it until they go
    AppRun run;
    registerProbe(run.app(), "a", recording("A", log));
    registerProbe(run.app(), "b", recording("B", log));
    run.frames(1);
    gotoScene(run.app(), "a");
    // Drops the events of arriving at A, so that the log holds the change from A to B alone.
    log.clear();
    gotoScene(run.app(), "b");
    // B is created before A is told to hide, and A is destroyed only after B is fully shown, so
    // both scenes exist during the change.
    EXPECT_EQ(log, (std::vector<std::string>{"B create", "A hide will", "B show will", "A hide did",
                                             "B show did", "A destroy"}));
    EXPECT_FALSE(run.rt().scenes().loaded("a"));
    EXPECT_THROW(gotoScene(run.app(), "nowhere"), engine::ProgrammingError);
}

TEST(Navigation, EveryVisitBuildsTheSceneAfresh) {
    Game game;
    AppRun run;
    registerProbe(run.app(), "memory_game", game.hooks("memory_game"));
    run.frames(1);
    gotoScene(run.app(), "memory_game");
    // Leaving for another scene is what drops the module; a counter that survived it would give
    // {1, 2} below.
    gotoScene(run.app(), "home");
    gotoScene(run.app(), "memory_game");
    EXPECT_EQ(game.visitsSeen, (std::vector<int>{1, 1})); // module state from the first visit is gone
}

TEST(Navigation, AReloadPassesTheCallersParamsWithSceneNameAndTransitionEffects) {
    // Null effects must arrive in the params as an empty object, not as null.
    struct Case {
        engine::Json effects;
        engine::Json expected;
    } cases[] = {{nullptr, engine::Json::object()},
                 {{{"effect", "fade"}, {"time", 300}}, {{"effect", "fade"}, {"time", 300}}}};
    for (const Case& c : cases) {
        Game game;
        AppRun run;
        registerProbe(run.app(), "memory_game", game.hooks("memory_game"));
        run.frames(1);
        gotoScene(run.app(), "memory_game", withParams({{"level", 1}}));
        // Forgets the first visit, so that the trace starts with the reload helper.
        run.clearTrace();

        reloadScene(run.app(), withParams({{"level", 3}}), c.effects);
        run.advance(300);
        EXPECT_EQ(run.scenesShown(), (std::vector<std::string>{"reload_helper", "memory_game"}));
        const auto shown = run.trace("scene");
        // A gap from 83 to 117 between the helper and the game passes.
        EXPECT_NEAR(shown[1]["t"].get<double>() - shown[0]["t"].get<double>(), 100, 17); // clock time
        ASSERT_EQ(game.created.size(), 2u);
        // The whole object is compared: level 3 replaces the first visit's level 1, and nothing
        // but the two added keys comes with it.
        EXPECT_EQ(
            game.created[1],
            (engine::Json{{"level", 3}, {"sceneName", "memory_game"}, {"transitionEffects", c.expected}}));
        EXPECT_EQ(game.destroyed, 1); // the first instance, not reused
        EXPECT_EQ(game.visitsSeen, (std::vector<int>{1, 1}));
    }
}

TEST(Navigation, TheCaptureCoversEverythingUntilTheReloadedSceneIsShown) {
    Game game;
    AppRun run;
    registerProbe(run.app(), "puzzle_game", game.hooks("puzzle_game"));
    run.frames(1);
    gotoScene(run.app(), "puzzle_game");
    auto hud = run.rt().newGroup(); // a layer above the scenes, as the HUD's
    reloadScene(run.app());
    const engine::Group& stage = run.rt().stage();
    // Later children are drawn over earlier ones, so the last place puts the capture above the
    // group made just before.
    EXPECT_EQ(stage.children().back()->name, "screen capture");
    EXPECT_EQ(stage.children().back()->x, 240);
    EXPECT_EQ(stage.children().back()->y, 160);
    run.advance(80);
    EXPECT_EQ(captures(stage), 1); // still frozen under the helper
    // 180 ms in total, past the helper's 100 ms, so the game has been shown again and its show
    // handler has removed the capture.
    run.advance(100);
    EXPECT_EQ(captures(stage), 0);
    EXPECT_EQ(game.created.back(),
              (engine::Json{{"sceneName", "puzzle_game"}, {"transitionEffects", engine::Json::object()}}));
    clearReloadScreenshot(run.app()); // without a capture: harmless
}

TEST(Navigation, ThereIsAtMostOneCapture) {
    Game game;
    AppRun run;
    registerProbe(run.app(), "lazy", game.hooks("lazy", /*clearsCapture=*/false));
    run.frames(1);
    gotoScene(run.app(), "lazy");
    reloadScene(run.app());
    run.advance(200);
    reloadScene(run.app());
    run.advance(200);
    // One create from the first visit and one from each of the two reloads.
    EXPECT_EQ(game.created.size(), 3u);
    // The first reload's capture was never cleared by the scene, so a second one piled on top
    // would give 2 here.
    EXPECT_EQ(captures(run.rt().stage()), 1);
}

TEST(Navigation, AReloadHelperLeftEarlyDoesNotComeBack) {
    Game game;
    AppRun run;
    registerProbe(run.app(), "shape_matching", game.hooks("shape_matching"));
    run.frames(1);
    gotoScene(run.app(), "shape_matching");
    reloadScene(run.app());
    gotoScene(run.app(), "home"); // e.g. the back key, within the helper's 100 ms
    // Well past the helper's 100 ms: a return still pending would have happened by now and made a
    // second create.
    run.advance(500);
    EXPECT_EQ(run.rt().scenes().currentName(), "home");
    EXPECT_EQ(game.created.size(), 1u);
}

TEST(Navigation, NoJobOfALeftSceneRuns) {
    int calls = 0;
    AppRun run;
    // Starts one job of each kind, all with the scene as owner. That owner is the link by which
    // they can be ended when the scene goes.
    ProbeScene::Hooks busy{.create = [&](ProbeScene& s, const engine::Json&) {
        App& a = s.app();
        auto box = a.rt().newRect(240, 160, 50, 50, &s.view());
        startTimer(
            a, 300, [&] { ++calls; }, 0, &s);
        startTransition(a, box, {.to = {{"x", 0}}, .time = 300, .onComplete = [&] { ++calls; }}, &s);
        startSequence(a, 300, {[&](const SequenceStep&) { ++calls; }, [&] { ++calls; }}, &s);
        // Listens across the app and not on an object in the scene's view, so removing the view
        // alone would not end it.
        addEventListener(a, &s, appWide, "exitButtonTouched",
                         listener([&](const engine::Event&) { ++calls; }));
    }};
    registerProbe(run.app(), "busy", busy);
    run.frames(1);
    gotoScene(run.app(), "busy");
    run.frames(3);
    // Calls made while the scene was still current are allowed; only those after leaving it count.
    calls = 0;
    gotoScene(run.app(), "home");
    // Outlasts the 300 ms of the timer, the transition and the sequence step.
    run.advance(1000);
    // Time alone never fires the listener, so its event is sent by hand.
    run.rt().dispatchEvent({"exitButtonTouched"});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(run.rt().sceneLayer().numChildren(), 1); // only home's view
    EXPECT_EQ(run.app().sequences().size(), 0u);
}

TEST(Navigation, AFingerStillDownFromTheOldSceneDoesNotBlockTheNewOne) {
    std::vector<engine::TouchPhase> seen; // by the new scene's button
    AppRun run;
    ProbeScene::Hooks withButton{.create = [&](ProbeScene& s, const engine::Json&) {
        auto button = s.app().rt().newRect(300, 160, 60, 60, &s.view());
        s.app().pelko().touchmanager->addEventListener(button, [&](engine::TouchEvent& e) {
            seen.push_back(e.phase);
            return true;
        });
    }};
    registerProbe(run.app(), "package_select", withButton);
    run.frames(1);
    services::TouchManager& touches = *run.app().pelko().touchmanager;
    // Finger 1 goes down before the button exists, so the button never gets its Began.
    run.touch(engine::TouchPhase::Began, 300, 160, 1); // on the old scene, where the button will be
    run.touch(engine::TouchPhase::Began, 100, 160, 2); // the current touch now
    gotoScene(run.app(), "package_select");
    // Finger 2 was current and is still down; the scene change must forget it without waiting for
    // its Ended.
    EXPECT_FALSE(touches.currentTouchId());
    run.touch(engine::TouchPhase::Ended, 300, 160, 1); // reaches the new button
    EXPECT_EQ(seen, std::vector<engine::TouchPhase>{engine::TouchPhase::Ended});
}

TEST(Navigation, ModulesAreBuiltOnceUntilUnrequired) {
    AppRun run;
    int builds = 0;
    // The text carries the build number, so it shows which build a holder has.
    auto build = [&] { return std::make_shared<std::string>("sheet " + std::to_string(++builds)); };
    auto first = run.app().modules().require<std::string>("images/hud/hud_sheet", build);
    // Compares shared pointers, so the same object must come back, not merely an equal text.
    EXPECT_EQ(run.app().modules().require<std::string>("images/hud/hud_sheet", build), first);
    unrequire(run.app(), "images/hud/hud_sheet");
    auto second = run.app().modules().require<std::string>("images/hud/hud_sheet", build);
    EXPECT_EQ(*first, "sheet 1"); // a holder keeps what it had
    EXPECT_EQ(*second, "sheet 2");
    // The entry exists but holds a string; asking for it as another type throws.
    EXPECT_THROW(run.app().modules().find<int>("images/hud/hud_sheet"), engine::ProgrammingError);
}
