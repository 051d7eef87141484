// SPDX-License-Identifier: GPL-3.0-or-later
// Home screen and its splash on the sim backend over the generated asset pack: what the platform is
// asked to do (scenes shown, sounds played, URLs opened) when a child starts the app, waits or
// touches the splash, taps the middle of the screen, touches the fish or the sister-app icon.
#include "app/hud/hud.h"
#include "app/hud/hud_info.h"
#include "app/hud/hud_parental_gate.h"
#include "app/menu/home.h"
#include "app/menu/splash.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

using app_testing::AppOptions;
using app_testing::AppRun;
using engine::TouchPhase;

std::unique_ptr<AppRun> startHome() {
    AppOptions o;
    o.language = "dk";
    o.assetDir = testing_support::packDir();
    auto run = std::make_unique<AppRun>(o);
    run->frames(2);
    return run;
}

app::Home* home(AppRun& run) {
    return dynamic_cast<app::Home*>(run.rt().scenes().current());
}

// Runs until the splash has called splashEnded (the music starts then), at most `ms`.
bool runUntilMusic(AppRun& run, double ms) {
    for (double t = 0; t < ms; t += 100) {
        if (run.plays("sfx_music_theme_track02") > 0) return true;
        run.advance(100);
    }
    return run.plays("sfx_music_theme_track02") > 0;
}

class HomeTest : public testing_support::PackTest {};

TEST_F(HomeTest, FirstVisitShowsTheSplashThenMusicAndWelcome) {
    auto run = startHome();
    app::Home* h = home(*run);
    ASSERT_NE(h, nullptr);
    EXPECT_FALSE(h->skipSplash());
    ASSERT_NE(h->splash(), nullptr);
    EXPECT_EQ(h->fish().size(), 4u);
    EXPECT_EQ(h->homeDolphin()->sequence(), "talk");
    EXPECT_EQ(run->plays("sfx_music_theme_track02"), 0);

    ASSERT_TRUE(runUntilMusic(*run, 20000));
    EXPECT_EQ(run->plays("dolphin_intro"), 1);
    EXPECT_EQ(run->plays("sfx_music_theme_track02"), 1);
    run->advance(100);
    EXPECT_EQ(run->plays("dolphin_home_welcome"), 1);
    run->advance(20000);
    EXPECT_EQ(home(*run)->homeDolphin()->sequence(), "play");
    EXPECT_EQ(run->plays("sfx_music_theme_track02"), 1);
}

TEST_F(HomeTest, ATouchOnTheSplashClosesItAndSplashEndedRunsOnce) {
    auto run = startHome();
    run->advance(1500); // the circle is opening
    app::Splash* s = home(*run)->splash();
    ASSERT_FALSE(s->outroStarted());
    run->touch(TouchPhase::Began, 240, 160);
    run->touch(TouchPhase::Ended, 240, 160);
    EXPECT_TRUE(s->outroStarted());
    ASSERT_TRUE(runUntilMusic(*run, 1500));
    run->advance(20000);
    EXPECT_EQ(run->plays("sfx_music_theme_track02"), 1);
    EXPECT_EQ(run->plays("dolphin_home_welcome"), 1);
    EXPECT_EQ(run->plays("dolphin_intro"), 1);
}

TEST_F(HomeTest, TheSplashTakesEveryTouchBesideItsClosedCircle) {
    // In the first second the circle is closed: a tap anywhere falls on the splash's picture and
    // cuts the splash short, reaching neither the touch areas nor the sister-app icon under it.
    for (const bool onIcon : {false, true}) {
        SCOPED_TRACE(onIcon ? "on the sister-app icon" : "in the middle");
        auto run = startHome();
        app::Home* h = home(*run);
        const engine::Bounds icon = h->skorvelIcon()->contentBounds();
        // Beside the centre: the closed circle still shows its very centre point.
        const engine::Point p = onIcon
                                    ? engine::Point{(icon.xMin + icon.xMax) / 2, (icon.yMin + icon.yMax) / 2}
                                    : engine::Point{250, 180};
        run->advance(500);
        run->tap(p.x, p.y);
        run->frames(2);
        EXPECT_EQ(run->plays("sfx_tap_home_characters"), 0);
        EXPECT_FALSE(run->app().pelko().HUD->parentalGate()->isOpen());
        ASSERT_EQ(run->rt().scenes().currentName(), "home");
        ASSERT_NE(h->splash(), nullptr);
        EXPECT_TRUE(h->splash()->outroStarted());
        ASSERT_TRUE(runUntilMusic(*run, 3000));
        run->advance(20000);
        EXPECT_EQ(run->plays("dolphin_intro"), 1);
        EXPECT_EQ(run->plays("dolphin_home_welcome"), 1);
    }
}

TEST_F(HomeTest, SkipSplashComesBackIdleWithoutSpeechOrMusic) {
    auto run = startHome();
    runUntilMusic(*run, 20000);
    run->advance(20000);
    run->tap(240, 160); // to the carousel, whose exit comes back like this
    ASSERT_EQ(run->rt().scenes().currentName(), "package_select");
    run->clearTrace();
    app::gotoScene(run->app(), "home", app_testing::withParams(engine::Json::object({{"skipSplash", true}})));
    run->advance(5000);
    ASSERT_NE(home(*run), nullptr);
    EXPECT_TRUE(home(*run)->skipSplash());
    EXPECT_EQ(run->plays("dolphin_intro"), 0);
    EXPECT_EQ(run->plays("dolphin_home_welcome"), 0);
    EXPECT_EQ(run->plays("sfx_music_theme_track02"), 0);
}

TEST_F(HomeTest, TouchAreasGoToPackageSelectWhenTheTouchEnds) {
    struct Case {
        double x, y;
        bool goes;
    };
    for (const Case c : {Case{240, 160, true}, Case{120, 210, true}, Case{360, 215, true},
                         Case{240, 70, true}, Case{30, 30, false}}) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        auto run = startHome();
        runUntilMusic(*run, 20000);
        run->advance(20000);
        run->clearTrace();
        run->touch(TouchPhase::Began, c.x, c.y);
        EXPECT_EQ(run->plays("sfx_tap_home_characters"), c.goes ? 1 : 0);
        EXPECT_EQ(run->rt().scenes().currentName(), "home");
        run->touch(TouchPhase::Ended, c.x, c.y);
        run->frames(2);
        EXPECT_EQ(run->rt().scenes().currentName(), c.goes ? "package_select" : "home");
    }
}

TEST_F(HomeTest, FishTurnBeyondTheEdgeAndAreRestackedBySize) {
    auto run = startHome();
    run->advance(30000); // long enough for every fish to reach an edge at least once
    app::Home* h = home(*run);
    const auto& layer = *h->fishLayer();
    ASSERT_EQ(layer.numChildren(), 4);
    const app::ScreenBounds& b = run->app().pelko().SCREEN_BOUNDS;
    for (const auto& f : h->fish()) {
        EXPECT_GE(f.sprite->x, b.xMin - 31);
        EXPECT_LE(f.sprite->x, b.xMax + 31);
        EXPECT_EQ(f.sprite->xScale<0, f.speed> 0);
        EXPECT_DOUBLE_EQ(std::abs(f.sprite->yScale), f.scale * f.pulse);
    }
    // Every turn draws new looks and restacks the layer: the smaller fish swim behind.
    double lastScale = 0;
    for (int i = 1; i <= layer.numChildren(); ++i) {
        const auto fish = std::find_if(h->fish().begin(), h->fish().end(),
                                       [&](const app::Home::Fish& f) { return f.sprite == layer.child(i); });
        ASSERT_NE(fish, h->fish().end());
        EXPECT_GE(fish->scale, lastScale) << "fish " << i << " from the back";
        lastScale = fish->scale;
    }
}

TEST_F(HomeTest, ATouchedFishPulsesOnceAndSpawnsOneBubble) {
    auto run = startHome();
    runUntilMusic(*run, 20000);
    run->advance(20000);
    app::Home* h = home(*run);
    // A finger on a fish where nothing lies above it (a fish in the picture's margin may be under
    // the front picture or a touch area): the first fish to swim out in the open.
    const app::Home::Fish* touched = nullptr;
    engine::Point p{};
    for (int frame = 0; frame < 600 && !touched; ++frame, run->frames(1))
        for (const auto& f : h->fish()) {
            p = f.sprite->localToContent({0, 0});
            const auto hits = engine::TouchDispatcher::hitObjects(
                run->rt().stage(), p, engine::TouchDispatcher::Listening::Touches);
            if (!hits.empty() && hits.front() == f.sprite) {
                touched = &f;
                break;
            }
        }
    ASSERT_NE(touched, nullptr) << "no fish a finger can reach";
    run->clearTrace();
    run->touch(TouchPhase::Began, p.x, p.y);
    EXPECT_TRUE(touched->isAnimating);
    run->touch(TouchPhase::Ended, p.x, p.y);
    run->touch(TouchPhase::Began, p.x, p.y); // while it pulses: nothing
    run->touch(TouchPhase::Ended, p.x, p.y);
    EXPECT_EQ(run->plays("sfx_bubble_burst1"), 1);
    run->advance(400);
    EXPECT_FALSE(touched->isAnimating);
}

TEST_F(HomeTest, TheSisterAppIconOpensTheGateAndACancelOpensNoUrl) {
    auto run = startHome();
    runUntilMusic(*run, 20000);
    run->advance(20000);
    app::Home* h = home(*run);
    ASSERT_NE(h->skorvelIcon(), nullptr);
    const engine::Bounds bb = h->skorvelIcon()->contentBounds();
    const app::ScreenBounds& b = run->app().pelko().SCREEN_BOUNDS;
    EXPECT_NEAR(bb.xMax, b.xMax + 8, 0.01);
    EXPECT_NEAR(bb.yMax, b.yMax + 8, 0.01);
    run->clearTrace();
    const engine::Point c{(bb.xMin + b.xMax) / 2, (bb.yMin + b.yMax) / 2};
    run->tap(c.x, c.y);
    run->frames(2);
    EXPECT_TRUE(run->app().pelko().HUD->parentalGate()->isOpen());
    EXPECT_EQ(run->rt().scenes().currentName(), "home");
    run->rt().inject(engine::KeyInput{{"back", "down"}});
    run->frames(1);
    run->rt().inject(engine::KeyInput{{"back", "up"}});
    run->frames(30);
    EXPECT_FALSE(run->app().pelko().HUD->parentalGate()->isOpen());
    EXPECT_TRUE(run->trace("url").empty());
}

TEST_F(HomeTest, NeitherTheInfoPageNorTheGateLetsATapThroughToTheIcon) {
    for (const bool throughInfoPage : {false, true}) {
        SCOPED_TRACE(throughInfoPage ? "info page" : "gate");
        auto run = startHome();
        runUntilMusic(*run, 20000);
        run->advance(20000);
        app::hud::Hud& hud = *run->app().pelko().HUD;
        const engine::Bounds icon = home(*run)->skorvelIcon()->contentBounds();
        const app::ScreenBounds& b = run->app().pelko().SCREEN_BOUNDS;
        const engine::Point onIcon{(icon.xMin + b.xMax) / 2, (icon.yMin + b.yMax) / 2};
        if (throughInfoPage) {
            const engine::Bounds info = hud.infoButton().button()->contentBounds();
            run->tap((info.xMin + info.xMax) / 2, (info.yMin + info.yMax) / 2);
            run->advance(1000);
            ASSERT_TRUE(hud.infoButton().isPageOpen());
        } else {
            run->tap(onIcon.x, onIcon.y);
            run->frames(2);
            ASSERT_TRUE(hud.parentalGate()->isOpen());
        }
        run->clearTrace();
        run->tap(onIcon.x, onIcon.y);
        run->frames(2);
        EXPECT_EQ(hud.parentalGate()->isOpen(), !throughInfoPage) << "the gate as it was";
        EXPECT_FALSE(run->logged("CANCELLED!!!"));
        EXPECT_FALSE(run->logged("correct angle: ")) << "no gate opened anew";
    }
}

// An adult's fingers that went down on the gate belong to it until they are lifted, also once the
// gate has closed under them: lifted over home's middle, they must not start the carousel.
TEST_F(HomeTest, FingersThatWentDownOnTheGateEndOnItAfterItHasClosed) {
    for (const bool passes : {true, false}) {
        SCOPED_TRACE(passes ? "passed" : "cancelled with the back key");
        auto run = startHome();
        runUntilMusic(*run, 20000);
        run->advance(20000);
        const app::hud::ParentalGate& gate = *run->app().pelko().HUD->parentalGate();
        const engine::Bounds icon = home(*run)->skorvelIcon()->contentBounds();
        const app::ScreenBounds& b = run->app().pelko().SCREEN_BOUNDS;
        run->clearTrace();
        run->tap((icon.xMin + b.xMax) / 2, (icon.yMin + b.yMax) / 2);
        run->frames(2);
        ASSERT_TRUE(gate.isOpen());
        double target = 0;
        for (const std::string& line : run->logs())
            if (auto at = line.find("correct angle: "); at != std::string::npos)
                target = std::stod(line.substr(at + 15));

        // Two fingers 60 points apart, across the swipe, 200 points along it and through the middle.
        const double r = target * std::numbers::pi / 180;
        const engine::Point along{std::cos(r), -std::sin(r)}, across{-along.y, along.x};
        std::vector<engine::Point> at;
        for (const double side : {30.0, -30.0}) {
            at.push_back({240 - along.x * 100 + across.x * side, 160 - along.y * 100 + across.y * side});
            run->touch(TouchPhase::Began, at.back().x, at.back().y, at.size());
        }
        if (passes) {
            for (int step = 1; step <= 10; ++step)
                for (std::size_t i = 0; i < at.size(); ++i)
                    run->touch(TouchPhase::Moved, at[i].x + along.x * 20 * step,
                               at[i].y + along.y * 20 * step, i + 1);
            run->advance(1100);
            ASSERT_EQ(run->trace("url").size(), 1u) << "the gate was passed";
        } else {
            run->rt().inject(engine::KeyInput{{"back", "up"}});
            run->frames(2);
        }
        ASSERT_FALSE(gate.isOpen());

        for (engine::TouchId id : {1, 2}) {
            run->touch(TouchPhase::Moved, 240, 160, id);
            run->touch(TouchPhase::Ended, 240, 160, id);
        }
        run->advance(1500);
        EXPECT_EQ(run->rt().scenes().currentName(), "home");
        EXPECT_EQ(run->plays("sfx_tap_home_characters"), 0);

        run->tap(240, 160);
        run->advance(1500);
        EXPECT_EQ(run->rt().scenes().currentName(), "package_select") << "a new touch starts it as ever";
    }
}

} // namespace
