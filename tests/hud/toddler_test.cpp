// SPDX-License-Identifier: GPL-3.0-or-later
// A toddler at the screen: many fingers pressing, wandering and lifting at random all over it, the
// back key, system events and low-memory warnings mixed in, for half an hour of the app's time over
// the home screen's HUD with the parental gate open (reopened whenever it closes), while the
// characters speak now and then. The gate must never let the toddler out (no URL is opened), no
// callback may run twice, and the display tree must not grow. Seeded: every run is the same run.
// Only a deliberate two-finger swipe the right way, at the end, gets through.
#include "tests/hud/hud_fixture.h"

#include "app/hud/hud_bubbles.h"
#include "app/hud/hud_characters.h"
#include "app/hud/hud_parental_gate.h"
#include "app/services/datamanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::TouchPhase;
using hud_testing::HudRun;

constexpr double kMinutes = 30;
constexpr int kFramesPerMinute = 60 * 60;

// What the test watches in the trace; nothing else is kept, so half an hour costs no memory.
struct Watch {
    int urls = 0;
    int errors = 0;
    std::string lastTarget; // the last "correct angle: " line
};

class Toddler {
public:
    Toddler(HudRun& run, unsigned seed) : run_(run), random_(seed) {}

    // One frame's worth of mashing.
    void play() {
        if (fingers_.size() < kMaxFingers && chance(0.15)) press();
        for (auto it = fingers_.begin(); it != fingers_.end();) {
            const engine::TouchId id = it->first;
            engine::Point& p = it->second;
            if (chance(0.03)) {
                inject(TouchPhase::Ended, id, p);
                it = fingers_.erase(it);
                continue;
            }
            if (chance(0.003)) {
                inject(TouchPhase::Cancelled, id, p);
                it = fingers_.erase(it);
                continue;
            }
            if (chance(0.6)) {
                p.x = std::clamp(p.x + between(-24, 24), screen().xMin, screen().xMax);
                p.y = std::clamp(p.y + between(-24, 24), screen().yMin, screen().yMax);
                inject(TouchPhase::Moved, id, p);
            }
            ++it;
        }
        if (chance(0.002)) {
            run_.rt().inject(engine::KeyInput{{"back", "down"}});
            run_.rt().inject(engine::KeyInput{{"back", "up"}});
        }
        if (chance(0.001)) {
            const char* types[] = {"applicationSuspend", "applicationResume", "applicationOpen"};
            run_.rt().inject(engine::SystemInput{{types[static_cast<int>(between(0, 2.99))]}});
        }
        if (chance(0.0005)) run_.rt().inject(engine::LowMemoryInput{});
    }

    // Every finger off the screen.
    void liftAll() {
        for (const auto& [id, p] : fingers_)
            inject(TouchPhase::Ended, id, p);
        fingers_.clear();
    }

private:
    static constexpr std::size_t kMaxFingers = 10;

    const app::ScreenBounds& screen() { return run_.screen(); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    double between(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random_); }

    void press() {
        // Ids come back as on Android: the lowest one that is free.
        engine::TouchId id = 1;
        while (fingers_.count(id))
            ++id;
        const engine::Point p{between(screen().xMin, screen().xMax), between(screen().yMin, screen().yMax)};
        fingers_[id] = p;
        inject(TouchPhase::Began, id, p);
    }
    void inject(TouchPhase phase, engine::TouchId id, engine::Point p) {
        run_.rt().inject(engine::TouchInput{phase, id, p.x, p.y});
    }

    HudRun& run_;
    std::mt19937 random_;
    std::map<engine::TouchId, engine::Point> fingers_;
};

TEST(ToddlerTest, HalfAnHourOfMashingNeverPassesTheGateNorRunsACallbackTwiceNorGrowsTheTree) {
    HudRun run;
    app::hud::Hud& hud = run.hud();
    app::hud::Characters& characters = *hud.characters();
    app::hud::ParentalGate& gate = *hud.parentalGate();
    app::services::DataManager& data = *run.app().pelko().datamanager;

    Watch watch;
    run.rt().trace().setSink([&watch](const engine::Json& j) {
        const std::string ev = j.value("ev", "");
        if (ev == "url") ++watch.urls;
        if (ev == "error") ++watch.errors;
        if (ev == "log") {
            const std::string text = j.value("text", "");
            if (const auto at = text.find("correct angle: "); at != std::string::npos)
                watch.lastTarget = text.substr(at + 15);
        }
    });

    // The home screen's HUD; the sister-app icon tapped: the gate opens.
    hud.showMenuHUD();
    hud.hideExitButton();
    hud.showInfoButton("bottom");
    hud.showBubbles();
    std::vector<int> gateCalls; // per opening, how often its callback ran
    auto openGate = [&] {
        const std::size_t opening = gateCalls.size();
        gateCalls.push_back(0);
        data.openSkorvelPageInAppStore([&gateCalls, opening] { ++gateCalls[opening]; });
    };
    openGate();
    std::vector<int> speakCalls; // per speak, how often its onComplete ran

    Toddler toddler(run, 20240601);
    // The display tree with the gate open, every second: the bubbles, which come and go (at one
    // every 0.5 to 2 s, each living 4 to 10 s, about 20 at most), and everything else, which should
    // stay as it is.
    int mostBubbles = 0;
    std::vector<int> others;
    const int total = static_cast<int>(kMinutes * kFramesPerMinute);
    for (int frame = 0; frame < total; ++frame) {
        toddler.play();
        run.frames(1);
        ASSERT_EQ(watch.urls, 0) << "the toddler passed the gate at frame " << frame;
        if (!gate.isOpen()) openGate();
        // Lines every other second, as a scene would speak them, some of them missing, and a stop now
        // and then.
        if (frame % 100 == 50) {
            const int n = frame / 100;
            const std::size_t speak = speakCalls.size();
            speakCalls.push_back(0);
            const char* on[] = {"dolphin", "dira", "dolphin_dira", "none"};
            const char* lines[] = {"dira_touch_1", "dolphin_home_welcome", "dolphin_no_such_line"};
            characters.speak(app::hud::SpeakLine{lines[n % 3], n % 2 ? "dira" : "dolphin", true},
                             run.app().jobs(),
                             {.characterOnScreen = on[n % 4],
                              .keepOnScreen = n % 5 == 0,
                              .onComplete = [&speakCalls, speak](const auto&) { ++speakCalls[speak]; }});
        }
        if (frame % 700 == 75) hud.hideAndStopCharacters(frame % 1400 == 75);
        if (frame % 60 == 59 && gate.isOpen()) {
            const int bubbleObjects = testing_support::countObjects(*hud.bubbles().view());
            mostBubbles = std::max(mostBubbles, hud.bubbles().view()->numChildren());
            others.push_back(testing_support::countObjects(run.rt().stage()) - bubbleObjects);
        }
    }

    EXPECT_EQ(watch.urls, 0);
    EXPECT_EQ(watch.errors, 0);
    EXPECT_FALSE(run.rt().quitting());
    EXPECT_GT(gateCalls.size(), 5u); // the back key and the back button closed it again and again
    for (std::size_t i = 0; i + 1 < gateCalls.size(); ++i)
        EXPECT_EQ(gateCalls[i], 1) << "opening " << i;
    for (std::size_t i = 0; i < speakCalls.size(); ++i)
        EXPECT_LE(speakCalls[i], 1) << "speak " << i;
    // The speech never got stuck: the lines kept ending to the last.
    for (int i = 0; i < 1200 && speakCalls.back() == 0; ++i)
        run.frames(1);
    EXPECT_EQ(speakCalls.back(), 1);

    // The tree does not grow: never more bubbles than the spawner makes, and nothing else changes.
    EXPECT_LE(mostBubbles, 20);
    ASSERT_GE(others.size(), 600u);
    EXPECT_EQ(std::count(others.begin(), others.end(), others.front()), static_cast<long>(others.size()));

    // Only a deliberate swipe gets out: two fingers, the asked way, well over 150 points.
    toddler.liftAll();
    run.frames(1);
    if (!gate.isOpen()) openGate();
    run.frames(1);
    ASSERT_TRUE(gate.isOpen());
    ASSERT_FALSE(watch.lastTarget.empty());
    const double target = std::stod(watch.lastTarget);
    const double r = target * std::numbers::pi / 180;
    const engine::Point d{std::cos(r), -std::sin(r)};
    const engine::Point starts[] = {{240 - 80 * d.x - 30 * d.y, 160 - 80 * d.y + 30 * d.x},
                                    {240 - 80 * d.x + 30 * d.y, 160 - 80 * d.y - 30 * d.x}};
    for (int i = 0; i < 2; ++i)
        run.rt().inject(engine::TouchInput{TouchPhase::Began, 21 + i, starts[i].x, starts[i].y});
    run.frames(1);
    for (int k = 1; k <= 10; ++k) {
        for (int i = 0; i < 2; ++i)
            run.rt().inject(engine::TouchInput{TouchPhase::Moved, 21 + i, starts[i].x + d.x * 20 * k,
                                               starts[i].y + d.y * 20 * k});
        run.frames(1);
    }
    const std::size_t last = gateCalls.size() - 1;
    run.advance(1100);
    EXPECT_EQ(watch.urls, 1);
    EXPECT_EQ(gateCalls[last], 1);
    EXPECT_FALSE(gate.isOpen());
}

} // namespace
