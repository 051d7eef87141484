// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the namespace record, the first frame, the language handler and the app-wide handlers.
#include "app/components/body.h"
#include "app/frame/random.h"
#include "app/prefabs/language/language_container.h"
#include "app/scenes/scene_language.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

#include <vector>

using app_testing::AppOptions;
using app_testing::AppRun;

// Each test starts a whole app through its own AppRun, steps it by frames and then reads the app's
// record, its trace or its current scene, so no state passes from one test to the next. The order
// of steps inside a test matters: what is checked before the first frame belongs to construction,
// and what comes after belongs to the first scene or to an event. The language tests follow the
// two ways to home, directly with a fixed language or through the language screen and its event.
// The rest cover screen bounds, platform names, the seeded generator, and the logging of memory
// warnings and system events.
TEST(Startup, TheFirstFrameShowsTheLanguageScreenOnlyWhenTheLanguageIsOpen) {
    struct Case {
        const char* language;
        const char* firstScene;
    } cases[] = {{"all", "SceneLanguage"}, {"no", "home"}};
    for (const Case& c : cases) {
        AppRun run(AppOptions{.language = c.language});
        EXPECT_TRUE(run.scenesShown().empty()); // nothing before the first frame
        run.frames(1);
        EXPECT_EQ(run.scenesShown(), std::vector<std::string>{c.firstScene}) << c.language;
        EXPECT_EQ(run.app().pelko().APP_LANGUAGE, c.language);
        EXPECT_EQ(run.app().pelko().LANGUAGE, c.language);
        const bool fixed = std::string(c.language) != "all"; // the services exist from the first frame
        EXPECT_EQ(static_cast<bool>(run.app().pelko().soundmanager), fixed);
        EXPECT_EQ(static_cast<bool>(run.app().pelko().datamanager), fixed);
        EXPECT_EQ(static_cast<bool>(run.app().pelko().HUD), fixed);
    }
}

TEST(Startup, TheLanguageHandlerRunsOnce) {
    AppRun run(AppOptions{.language = "all"});
    run.frames(1);
    EXPECT_FALSE(run.app().pelko().soundmanager);
    EXPECT_FALSE(run.app().pelko().datamanager);
    EXPECT_FALSE(run.app().pelko().HUD);
    // The checks follow the dispatch with no frame between, so the handler must create the three
    // services before dispatchEvent returns.
    run.rt().dispatchEvent({"languageSelectedComplete", {{"language", "dk"}}});
    EXPECT_TRUE(run.app().pelko().soundmanager);
    EXPECT_TRUE(run.app().pelko().datamanager);
    EXPECT_TRUE(run.app().pelko().HUD);
    run.frames(1);
    // A second choice must change nothing: home is shown once, and LANGUAGE stays "dk" while
    // APP_LANGUAGE keeps the configured "all".
    run.rt().dispatchEvent({"languageSelectedComplete", {{"language", "se"}}});
    run.frames(1);
    EXPECT_EQ(run.scenesShown(), (std::vector<std::string>{"SceneLanguage", "home"}));
    EXPECT_EQ(run.app().pelko().LANGUAGE, "dk");
    EXPECT_EQ(run.app().pelko().APP_LANGUAGE, "all");
    EXPECT_FALSE(run.rt().scenes().loaded("SceneLanguage")); // left and freed
}

TEST(Startup, ScreenBoundsIncludeTheMargins) {
    struct Case {
        int width, height;
        app::ScreenBounds expected;
    } cases[] = {
        {960, 640, {0, 480, 0, 320, 480, 320}},    // 3:2, the content's own aspect
        {1136, 640, {-44, 524, 0, 320, 568, 320}}, // 16:9-ish: margins left and right
        {1024, 768, {0, 480, -20, 340, 480, 360}}, // 4:3: margins above and below
    };
    // The 480 x 320 content is scaled to fit and centred, and the bounds take in what is left
    // over. For 1136 x 640 the scale is min(1136/480, 640/320) = 2, so the screen is 568 points
    // wide and the 88 extra points split into 44 on each side.
    for (const Case& c : cases) {
        AppRun run(AppOptions{.screen = {.width = c.width, .height = c.height}});
        const app::ScreenBounds& b = run.app().pelko().SCREEN_BOUNDS;
        const app::ScreenBounds& e = c.expected;
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_NEAR(b.xMin, e.xMin, 1e-9);
        EXPECT_NEAR(b.xMax, e.xMax, 1e-9);
        EXPECT_NEAR(b.yMin, e.yMin, 1e-9);
        EXPECT_NEAR(b.yMax, e.yMax, 1e-9);
        EXPECT_NEAR(b.width, e.width, 1e-9);
        EXPECT_NEAR(b.height, e.height, 1e-9);
    }
}

TEST(Startup, TheNamespaceHoldsTheRunsConstants) {
    struct Case {
        const char* platformName;
        const char* platform;
    } cases[] = {{"Android", "android"}, {"iPhone OS", "ios"}, {"Linux", "ios"}};
    for (const Case& c : cases) {
        AppRun run(AppOptions{.screen = {.platformName = c.platformName}});
        // A name that is neither Android nor iPhone OS, here "Linux", ends up as "ios".
        EXPECT_EQ(run.app().pelko().PLATFORM, c.platform);
        EXPECT_EQ(run.app().pelko().gameSpeedModifier, 1);
        // The language-independent services exist before the first frame.
        const app::Pelko& p = run.app().pelko();
        EXPECT_TRUE(p.math && p.touchmanager && p.buttonmanager && p.font && p.buttonfactory &&
                    p.fluxTweenManager);
        EXPECT_TRUE(run.logged("FluxTweenManager inited."));
    }
}

namespace {

// What the draws of the first frame decide: the guids of the language screen's container and its
// three bubbles.
std::vector<int> languageScreenGuids(unsigned seed) {
    AppRun run(AppOptions{.language = "all", .seed = seed});
    run.frames(1);
    const auto* scene = dynamic_cast<app::SceneLanguage*>(run.rt().scenes().current());
    // An empty list stands for a missing language screen. A missing bubble only shortens the list,
    // so callers must check the size.
    if (!scene || !scene->container()) return {};
    const auto& container = *scene->container();
    // The container's guid goes first, because the test below compares the front of the list with
    // the generator's first choice.
    std::vector<int> guids{container.guid};
    for (const char* name : {"daBtn", "seBtn", "noBtn"})
        if (const auto button = container.body()->getChildAs<app::components::ComponentObject>(name))
            guids.push_back(button->guid);
    return guids;
}

} // namespace

TEST(Startup, TheSeedReplacesTheClockAndTwoDrawsAreDiscarded) {
    const std::vector<int> first = languageScreenGuids(12345);
    // Without this check two empty lists would compare equal below, and front() would have nothing
    // to read.
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(languageScreenGuids(12345), first); // the seed, not the clock, decides
    EXPECT_NE(languageScreenGuids(54321), first);
    // The first choice after the seed is made with the generator's third number.
    app::Random seeded;
    seeded.seed(12345);
    seeded.next();
    seeded.next();
    // The two next() calls above use up two numbers, so between() draws with the third, as the app
    // does for the container's guid.
    EXPECT_EQ(first.front(), seeded.between(10000, 20000));
}

TEST(Startup, ALowMemoryWarningLogsTheMemoryInUseBeforeAndAfterTheCleanup) {
    AppRun run;
    run.frames(1);
    // Drops what start-up logged, so that the count of three below covers the warning alone. It
    // also clears the "home" entry, which is why scenesShown() is expected to be empty at the end.
    run.clearTrace();
    run.rt().setScript(engine::parseScript("lowmemory\n"));
    run.frames(1);
    const auto logs = run.logs();
    ASSERT_EQ(logs.size(), 3u);
    EXPECT_TRUE(logs[0].starts_with("main:\t\t")) << logs[0];
    EXPECT_TRUE(logs[0].ends_with("\tMEMORY WARNING RECEIVED!\t")) << logs[0];
    const char* labels[] = {"MemUsage before cleanup: ", "MemUsage after cleanup: "};
    for (int i = 0; i < 2; ++i) {
        // Entry 0 is the warning itself, so label i belongs to entry i + 1.
        const auto at = logs[i + 1].find(labels[i]);
        // This must stop the test on a missing label: adding to npos would wrap round, and the
        // substr below would start at a wrong place.
        ASSERT_NE(at, std::string::npos) << logs[i + 1];
        EXPECT_GT(std::stod(logs[i + 1].substr(at + std::string(labels[i]).size())), 0); // real kilobytes
    }
    EXPECT_EQ(run.scenesShown(), std::vector<std::string>{}); // nothing else changes
    EXPECT_EQ(run.rt().scenes().currentName(), "home");
}

TEST(Startup, SystemEventsAreLoggedWithTheirType) {
    AppRun run;
    // The script is set before the first frame and the trace is not cleared, so one frame has to
    // log both the start and the scripted suspend.
    run.rt().setScript(engine::parseScript("system applicationSuspend\n"));
    run.frames(1);
    EXPECT_TRUE(run.logged("\tonSystemEvent called with type applicationStart\t"));
    EXPECT_TRUE(run.logged("\tonSystemEvent called with type applicationSuspend\t"));
}
