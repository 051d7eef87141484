// SPDX-License-Identifier: GPL-3.0-or-later
// The HUD in a real window: the app on the sdl backend over the generated asset pack, language
// Danish, the HUD made as start-up makes it, on a blank scene. Frames run on the fixed clock (1000/60
// ms each, sounds ending after their files' durations); every check is on states (the trace, the
// display tree, the captured pixels), never on durations. Screenshots
// of each stage go into the test temp folder for a look by eye.
#include "app/frame/app.h"
#include "app/frame/navigation.h"
#include "app/frame/scene.h"
#include "app/hud/hud.h"
#include "app/hud/hud_bubbles.h"
#include "app/hud/hud_characters.h"
#include "app/hud/hud_parental_gate.h"
#include "app/services/soundmanager.h"
#include "app/services/touchmanager.h"
#include "app/startup/app_root.h"
#include "app/startup/pelko.h"
#include "app/startup/start_up.h"
#include "engine/runtime.h"
#include "engine/sim/fixed_clock_backend.h"
#include "engine/trace.h"
#include "tests/sdl/sdl_window.h"
#include "tests/sdl/window_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using sdl_testing::pixelAt;
using sdl_testing::Rgb;

class Blank : public app::AppScene {
public:
    using AppScene::AppScene;
};

const std::string kLine = "dolphin_home_welcome";
const std::string kLineFile = "sounds_dk/dk_dolphin_home_welcome.mp3";

bool differs(const Rgb& a, const Rgb& b, int tolerance = 12) {
    return std::abs(a.r - b.r) > tolerance || std::abs(a.g - b.g) > tolerance ||
           std::abs(a.b - b.b) > tolerance;
}

class HudWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_AUDIODRIVER", "dummy", 0); // a real device only when the caller asks for one
        pack_ = NOBBELO_HUD_WINDOW_PACK;
        SDL_TEST_REQUIRE(std::filesystem::exists(std::filesystem::path(pack_) / kLineFile),
                         "the generated asset pack is missing ("
                             << pack_ << "); make it first (the nobbelo_asset_pack test)");
        SDL_TEST_OPEN_WINDOW(window, 1136, 640, "");
        // On the fixed clock: a busy machine sees the same frames (the slide in, the line's end).
        // As the HUD tests build it: the first frame makes nothing of the HUD's, then the language
        // globals for Danish.
        win_.emplace(std::move(window), sdl_testing::WindowApp::Options{
                                            .assets = pack_,
                                            .language = "all",
                                            .seed = 11,
                                            .name = "hud_window",
                                            .trace = [this](const engine::Json& j) { lines_.push_back(j); }});
        frames(1);
        app::initLanguageGlobals(win_->app(), "dk");
        app::registerScene<Blank>(win_->app(), "hud_window_blank");
        app::gotoScene(win_->app(), "hud_window_blank");
        frames(3);
    }

    void TearDown() override { win_.reset(); }

    void frames(int n) { win_->frames(n); }
    bool until(const std::function<bool()>& condition, int maxFrames = 60 * 40) {
        return win_->until(condition, maxFrames);
    }

    app::hud::Hud& hud() { return *win_->app().pelko().HUD; }
    app::hud::Characters& chars() { return *hud().characters(); }
    const app::ScreenBounds& screen() { return win_->app().pelko().SCREEN_BOUNDS; }

    std::shared_ptr<engine::Bitmap> shot(const std::string& name) { return win_->shot(name); }

    // How many pixels of a grid over the object's on-screen box differ from the empty frame.
    struct Coverage {
        int sampled = 0, changed = 0;
    };
    Coverage coverage(const engine::Bitmap& now, const engine::DisplayObject& object) {
        const engine::Bounds b = object.contentBounds();
        const engine::ScreenMetrics m = win_->backend().screen();
        Coverage c;
        for (int i = 1; i < 20; ++i) {
            for (int k = 1; k < 20; ++k) {
                const double x = b.xMin + (b.xMax - b.xMin) * i / 20;
                const double y = b.yMin + (b.yMax - b.yMin) * k / 20;
                const Rgb a = pixelAt(now, m, x, y), e = pixelAt(*empty_, m, x, y);
                if (a.r < 0 || e.r < 0) continue; // off screen
                ++c.sampled;
                if (differs(a, e)) ++c.changed;
            }
        }
        return c;
    }

    std::vector<engine::Json> sounds(const std::string& op) const {
        std::vector<engine::Json> out;
        for (const auto& j : lines_)
            if (j.value("ev", "") == "sound" && j.value("op", "") == op) out.push_back(j);
        return out;
    }

    std::string pack_;
    std::vector<engine::Json> lines_;
    std::optional<sdl_testing::WindowApp> win_;
    std::shared_ptr<engine::Bitmap> empty_;
};

bool at(const engine::DisplayPtr& view, engine::Point p) {
    return std::abs(view->x - p.x) < 1e-6 && std::abs(view->y - p.y) < 1e-6;
}

TEST_F(HudWindowTest, CharactersTalkBubblesRiseAndTheGateOpensAndCloses) {
    empty_ = shot("empty");
    ASSERT_TRUE(empty_);
    const auto& dolphin = chars().dolphinView();
    const auto& dira = chars().diraView();
    ASSERT_TRUE(std::dynamic_pointer_cast<engine::Sprite>(dolphin)) << "the dolphin's sheet is missing";
    ASSERT_TRUE(std::dynamic_pointer_cast<engine::Sprite>(dira)) << "Dira's sheet is missing";
    const engine::Point dolphinIn{0, screen().height}, diraIn{screen().width, screen().height};
    const engine::Point dolphinOut{dolphin->x, dolphin->y}, diraOut{dira->x, dira->y};
    ASSERT_FALSE(at(dolphin, dolphinIn));
    ASSERT_FALSE(at(dira, diraIn));

    // [SECTION] Both characters slide in and the dolphin speaks its line with sound.
    int completions = 0;
    std::optional<engine::AudioCompletion> lastCompletion;
    app::hud::SpeakOptions options;
    options.characterOnScreen = "dolphin_dira";
    options.onComplete = [&](const std::optional<engine::AudioCompletion>& e) {
        ++completions;
        lastCompletion = e;
    };
    hud().playSpeak(app::hud::SpeakLine{kLine, "dolphin"}, win_->app().jobs(), std::move(options));

    std::vector<double> dolphinXs;
    ASSERT_TRUE(until([&] {
        dolphinXs.push_back(dolphin->x);
        return at(dolphin, dolphinIn) && at(dira, diraIn);
    })) << "the characters never arrived";
    const auto between = std::count_if(dolphinXs.begin(), dolphinXs.end(), [&](double x) {
        return x > dolphinOut.x + 1e-6 && x < dolphinIn.x - 1e-6;
    });
    EXPECT_GE(between, 1) << "the dolphin jumped in instead of sliding";
    EXPECT_TRUE(std::is_sorted(dolphinXs.begin(), dolphinXs.end())) << "the dolphin slid back and forth";

    ASSERT_TRUE(until([&] { return !sounds("play").empty(); })) << "the line never started";
    frames(2);
    const auto plays = sounds("play");
    ASSERT_EQ(plays.size(), 1u);
    EXPECT_EQ(plays[0].value("path", ""), kLineFile);
    const int channel = plays[0].value("channel", -1);
    auto talking = std::dynamic_pointer_cast<engine::Sprite>(dolphin);
    EXPECT_EQ(talking->sequence(), "talk");
    EXPECT_TRUE(talking->isPlaying());
    ASSERT_TRUE(chars().getCurrentSpeakSound().has_value());
    EXPECT_EQ(std::get<std::string>(*chars().getCurrentSpeakSound()), kLine);

    auto speaking = shot("characters_talking");
    ASSERT_TRUE(speaking);
    const Coverage onDolphin = coverage(*speaking, *dolphin), onDira = coverage(*speaking, *dira);
    ASSERT_GT(onDolphin.sampled, 0);
    ASSERT_GT(onDira.sampled, 0);
    EXPECT_GT(onDolphin.changed * 10, onDolphin.sampled) << "the dolphin is not drawn where it stands";
    EXPECT_GT(onDira.changed * 10, onDira.sampled) << "Dira is not drawn where she stands";

    // The mixer plays the line to its end, and then both slide out again.
    ASSERT_TRUE(until([&] { return completions > 0; })) << "the line never ended";
    EXPECT_EQ(completions, 1);
    ASSERT_TRUE(lastCompletion.has_value());
    const auto ends = sounds("end");
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].value("channel", -2), channel);
    EXPECT_TRUE(ends[0].value("completed", false)) << "the line did not play to its end";
    EXPECT_FALSE(chars().getCurrentSpeakSound().has_value());
    ASSERT_TRUE(until([&] { return at(dolphin, dolphinOut) && at(dira, diraOut); }))
        << "the characters never left";
    frames(2);

    // [SECTION] The menu HUD with its bubbles: one bubble rises and is drawn.
    hud().showMenuHUD();
    hud().showBubbles();
    hud().setBubblesCornersOnly(true); // the automatic ones keep away from the middle
    const auto& bubbles = hud().bubbles().view();
    std::vector<engine::DisplayObject*> before;
    for (const auto& b : bubbles->children())
        before.push_back(b.get());
    hud().spawnBubble(240, 200);
    engine::DisplayPtr bubble;
    for (const auto& b : bubbles->children())
        if (std::find(before.begin(), before.end(), b.get()) == before.end()) bubble = b;
    ASSERT_TRUE(bubble) << "spawnBubble made nothing";
    EXPECT_TRUE(bubbles->isVisible);
    std::vector<double> ys{bubble->y};
    for (int i = 0; i < 30; ++i) {
        frames(1);
        ys.push_back(bubble->y);
    }
    EXPECT_LT(ys.back(), ys.front()) << "the bubble did not rise";
    for (std::size_t i = 1; i < ys.size(); ++i)
        EXPECT_LE(ys[i], ys[i - 1]) << "frame " << i;
    auto risen = shot("bubble_rising");
    ASSERT_TRUE(risen);
    const Coverage onBubble = coverage(*risen, *bubble);
    ASSERT_GT(onBubble.sampled, 0);
    EXPECT_GT(onBubble.changed * 10, onBubble.sampled) << "the bubble is not drawn where it is";
    frames(30);
    if (bubble->parent() == bubbles.get()) { // still on its way up
        EXPECT_LT(bubble->y, ys.back()) << "the bubble stopped rising";
    }
    hud().hideBubbles();
    frames(2);

    // [SECTION] The gate opens with its boxes drawn, and the back key closes it, cancelled once.
    auto closedBefore = shot("before_gate");
    int success = 0, cancel = 0;
    hud().showParentalGate([&] { ++success; }, [&] { ++cancel; });
    app::hud::ParentalGate& gate = *hud().parentalGate();
    ASSERT_TRUE(gate.isOpen());
    frames(3);
    engine::DisplayPtr box;
    for (const auto& c : gate.view()->children())
        if (c->name.find("gate-box-begin") != std::string::npos) box = c;
    ASSERT_TRUE(box) << "the gate shows no begin box";
    EXPECT_TRUE(box->isVisible);
    auto open = shot("gate_open");
    ASSERT_TRUE(open);
    // The box against the frame before the gate and against the gate's own backdrop beside it.
    const engine::ScreenMetrics m = win_->backend().screen();
    const engine::Bounds bb = box->contentBounds();
    const double cx = (bb.xMin + bb.xMax) / 2, cy = (bb.yMin + bb.yMax) / 2;
    int boxChanged = 0, boxSampled = 0;
    for (int i = 1; i < 10; ++i) {
        for (int k = 1; k < 10; ++k) {
            const double x = bb.xMin + (bb.xMax - bb.xMin) * i / 10;
            const double y = bb.yMin + (bb.yMax - bb.yMin) * k / 10;
            ++boxSampled;
            if (differs(pixelAt(*open, m, x, y), pixelAt(*closedBefore, m, x, y))) ++boxChanged;
        }
    }
    EXPECT_GT(boxChanged * 2, boxSampled) << "the begin box is not drawn";
    const Rgb backdrop = pixelAt(*open, m, screen().xMin + 5, 160); // the left edge, beside the boxes
    int unlikeBackdrop = 0;
    for (int i = 1; i < 10; ++i)
        for (int k = 1; k < 10; ++k)
            if (differs(pixelAt(*open, m, bb.xMin + (bb.xMax - bb.xMin) * i / 10,
                                bb.yMin + (bb.yMax - bb.yMin) * k / 10),
                        backdrop))
                ++unlikeBackdrop;
    EXPECT_GT(unlikeBackdrop * 4, boxSampled) << "only the backdrop is drawn where the box is";
    EXPECT_EQ(success, 0);
    EXPECT_EQ(cancel, 0);

    win_->rt().inject(engine::KeyInput{{"back", "down"}});
    frames(1);
    win_->rt().inject(engine::KeyInput{{"back", "up"}});
    frames(1);
    ASSERT_TRUE(until([&] { return !gate.isOpen() && gate.view()->numChildren() == 0; }))
        << "the back key did not close the gate";
    frames(3);
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(success, 0);
    auto closed = shot("gate_closed");
    ASSERT_TRUE(closed);
    EXPECT_FALSE(differs(pixelAt(*closed, m, cx, cy), pixelAt(*closedBefore, m, cx, cy)))
        << "the box is still on screen";
    EXPECT_FALSE(differs(pixelAt(*closed, m, screen().xMin + 5, 160),
                         pixelAt(*closedBefore, m, screen().xMin + 5, 160)))
        << "the backdrop is still on screen";

    // The key is no longer the gate's: a second press changes nothing of this opening.
    win_->rt().inject(engine::KeyInput{{"back", "down"}});
    frames(1);
    win_->rt().inject(engine::KeyInput{{"back", "up"}});
    frames(10);
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(success, 0);
    EXPECT_FALSE(win_->rt().quitting()) << "the run ended on an error";
}

} // namespace
