// The app in windows of every shape, and in a window that changes its size while the app runs: the
// visible area ends where the 700 x 380 backgrounds do (black bars beyond), and after a resize the
// HUD's buttons stand where a fresh start at the new size puts them, and work. Checked through the
// screen dump, as a player sees the screen.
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
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::Json;
using engine::TouchPhase;

// The sim backend with a window whose size the test may change, as a window manager does.
class ResizableSim : public engine::SimBackend {
public:
    ResizableSim(int width, int height)
        : SimBackend(engine::SimConfig{width, height}), screen_(SimBackend::screen()) {}
    engine::ScreenMetrics screen() const override { return screen_; }
    void resize(int width, int height) {
        screen_ = engine::ScreenMetrics::fit(width, height, screen_.content);
    }

private:
    engine::ScreenMetrics screen_;
};

struct Size {
    int width, height;
};

class WindowRun {
public:
    explicit WindowRun(Size window, std::string language = "dk") {
        auto backend = std::make_unique<ResizableSim>(window.width, window.height);
        backend_ = backend.get();
        engine::RuntimeConfig rc;
        rc.assetDir = testing_support::packDir();
        rc.documentsDir = documents_.path().string();
        rt_ = std::make_unique<engine::Runtime>(std::move(backend), rc, trace_);
        app::AppConfig config;
        config.language = std::move(language);
        config.seed = 3;
        root_ = std::make_unique<app::AppRoot>(*rt_, config);
    }
    ~WindowRun() { root_.reset(); }

    engine::Runtime& rt() { return *rt_; }
    const app::ScreenBounds& bounds() { return root_->app().pelko().SCREEN_BOUNDS; }
    app::hud::Hud* hud() { return root_->app().pelko().HUD.get(); }
    const std::string& language() { return root_->app().pelko().LANGUAGE; }
    std::string scene() { return rt_->scenes().currentName(); }
    void resize(Size window) {
        backend_->resize(window.width, window.height);
        advance(50);
    }
    void advance(double ms) { rt_->advance(ms); }
    Json dump() { return engine::drawnObjects(rt_->stage(), rt_->video()); }
    // The first drawn object of the picture, or null.
    Json find(const std::string& path) {
        for (const Json& o : dump())
            if (o.value("path", "") == path) return o;
        return nullptr;
    }
    void tap(const Json& object) {
        for (TouchPhase phase : {TouchPhase::Began, TouchPhase::Ended}) {
            rt_->inject(engine::TouchInput{phase, 1, object["x"], object["y"]});
            rt_->advance(engine::SimBackend::kFrameMs);
        }
    }
    // From the start to the package carousel, as a child goes.
    void toCarousel() {
        advance(14000);
        ASSERT_EQ(scene(), "home");
        const Json song = find("images_dk/menu/menu-song-btn-dk.png");
        ASSERT_FALSE(song.is_null());
        tap(song);
        advance(2000);
        ASSERT_EQ(scene(), "package_select");
    }

private:
    testing_support::TempDir documents_;
    engine::Trace trace_;
    ResizableSim* backend_ = nullptr;
    std::unique_ptr<engine::Runtime> rt_;
    std::unique_ptr<app::AppRoot> root_;
};

const char* const kExit = "images/hud/back-button.png";
const char* const kMusicOn = "images/hud/music-button-on.png";
const char* const kMusicOff = "images/hud/music-button-off.png";
const char* const kInfo = "images/hud/button-info.png";

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(std::filesystem::path(testing_support::packDir()) / "images"))
            GTEST_SKIP() << "no asset pack";
    }
};

// Whether the object's box lies inside the visible screen.
testing::AssertionResult onScreen(const Json& o, const app::ScreenBounds& b) {
    if (o.is_null()) return testing::AssertionFailure() << "not drawn";
    const double x = o["x"], y = o["y"], w = o["w"], h = o["h"];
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
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from.width) + "x" + std::to_string(c.from.height) + " to " +
                     std::to_string(c.to.width) + "x" + std::to_string(c.to.height));
        WindowRun fresh(c.to);
        fresh.toCarousel();
        WindowRun resized(c.from);
        resized.toCarousel();
        resized.resize(c.to);

        EXPECT_DOUBLE_EQ(resized.bounds().xMin, fresh.bounds().xMin);
        EXPECT_DOUBLE_EQ(resized.bounds().yMin, fresh.bounds().yMin);
        EXPECT_DOUBLE_EQ(resized.bounds().width, fresh.bounds().width);
        EXPECT_DOUBLE_EQ(resized.bounds().height, fresh.bounds().height);
        for (const char* button : {kExit, kMusicOn, kInfo}) {
            SCOPED_TRACE(button);
            const Json now = resized.find(button), there = fresh.find(button);
            ASSERT_FALSE(now.is_null());
            ASSERT_FALSE(there.is_null());
            EXPECT_TRUE(onScreen(now, resized.bounds()));
            EXPECT_NEAR(now["x"].get<double>(), there["x"].get<double>(), 1e-3);
            EXPECT_NEAR(now["y"].get<double>(), there["y"].get<double>(), 1e-3);
        }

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
        for (auto view : {&app::hud::Characters::dolphinView, &app::hud::Characters::diraView}) {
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
        WindowRun run(c.from, "all");
        run.advance(600);
        run.resize(c.to);
        run.advance(1500);
        ASSERT_EQ(run.scene(), "SceneLanguage");
        std::vector<Json> bubbles;
        for (const Json& o : run.dump())
            if (o.value("path", "") == "images/language/language.png") bubbles.push_back(o);
        ASSERT_EQ(bubbles.size(), 3u);
        for (const Json& b : bubbles)
            EXPECT_TRUE(onScreen(b, run.bounds()));

        run.tap(bubbles[2]); // Norwegian, on the right
        run.advance(700);
        Json overlay;
        for (const Json& o : run.dump())
            if (o.value("name", "") == "overlay") overlay = o;
        ASSERT_FALSE(overlay.is_null());
        const app::ScreenBounds& b = run.bounds();
        EXPECT_NEAR(overlay["w"].get<double>(), b.width, 1e-3);
        EXPECT_NEAR(overlay["h"].get<double>(), b.height, 1e-3);
        EXPECT_NEAR(overlay["x"].get<double>(), b.xMin + b.width / 2, 1e-3);
        EXPECT_NEAR(overlay["y"].get<double>(), b.yMin + b.height / 2, 1e-3);
        run.advance(2000);
        EXPECT_EQ(run.scene(), "home");
        EXPECT_EQ(run.language(), "no");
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
        const double left = m.originX, top = m.originY, right = 480 - left, bottom = 320 - top;
        const Json drawn = run.dump();
        std::vector<Json> bars;
        for (const Json& o : drawn)
            if (o.value("name", "") == "letterbox") bars.push_back(o);
        ASSERT_EQ(static_cast<int>(bars.size()), c.bars);
        double covered = 0;
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const Json& bar = bars[i];
            EXPECT_EQ(drawn[drawn.size() - bars.size() + i], bar) << "on top of everything";
            const double x = bar["x"], y = bar["y"], w = bar["w"], h = bar["h"];
            EXPECT_TRUE(x + w / 2 <= b.xMin + 1e-3 || x - w / 2 >= b.xMax - 1e-3 ||
                        y + h / 2 <= b.yMin + 1e-3 || y - h / 2 >= b.yMax - 1e-3)
                << "outside the visible area: " << bar.dump();
            covered += w * h;
        }
        EXPECT_NEAR(covered, (right - left) * (bottom - top) - b.width * b.height, 1) // boxes of 3 decimals
            << "the window beyond the visible area, all of it";
    }
}

} // namespace
