// SPDX-License-Identifier: GPL-3.0-or-later
// The kiosk's way out, on the desktop simulator (one pointer, where the parental gate takes one
// finger, so a mouse passes it): a close request opens the gate, and after the gate only the
// administrator's code typed with Enter in time ends the app. A seeded toddler with the mouse, the
// keyboard and the close button passes the gate now and then but never leaves.
#include "app/startup/kiosk.h"
#include "tests/app/app_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <vector>

namespace {

using app::KioskCloseGuard;
using app_testing::AppOptions;
using app_testing::AppRun;
using engine::TouchPhase;

const std::string kCode = "8042";

std::unique_ptr<AppRun> startKiosk(unsigned seed = 7) {
    AppOptions o;
    o.language = "dk";
    o.assetDir = testing_support::packDir();
    o.seed = seed;
    o.screen.simulator = true;
    o.kiosk = true;
    auto run = std::make_unique<AppRun>(o);
    run->frames(2);
    return run;
}

class KioskTest : public testing_support::PackTest {};

// The direction the gate shows, from its log line.
double gateAngle(const AppRun& run) {
    const std::regex angle("correct angle: (-?[0-9.]+)");
    double found = NAN;
    for (const auto& j : run.trace("log")) {
        std::smatch m;
        const std::string text = j.value("text", "");
        if (std::regex_search(text, m, angle)) found = std::stod(m[1]);
    }
    return found;
}

void key(AppRun& run, const std::string& name) {
    run.rt().inject(engine::KeyInput{{name, "down"}});
    run.rt().inject(engine::KeyInput{{name, "up"}});
    run.frames(1);
}

void type(AppRun& run, const std::string& keys) {
    for (const char c : keys)
        key(run, std::string(1, c));
    key(run, "enter");
}

// The window's close button, then the one pointer dragged 200 points the way the gate shows; the
// gate lets the app go on 1000 ms later.
void passTheGate(AppRun& run) {
    testing_support::injectCloseRequest(run.rt());
    run.frames(2);
    const double angle = gateAngle(run);
    ASSERT_FALSE(std::isnan(angle)) << "no gate opened";
    const double dx = std::cos(angle * M_PI / 180) * 200, dy = -std::sin(angle * M_PI / 180) * 200;
    run.touch(TouchPhase::Began, 240 - dx / 2, 160 - dy / 2);
    for (int step = 1; step <= 12; ++step)
        run.touch(TouchPhase::Moved, 240 - dx / 2 + dx * step / 12, 160 - dy / 2 + dy * step / 12);
    run.touch(TouchPhase::Ended, 240 + dx / 2, 160 + dy / 2);
    run.advance(1100);
    ASSERT_TRUE(run.logged("gate passed")) << "the swipe did not pass the gate";
}

TEST_F(KioskTest, OnlyTheGateFollowedByTheCodeInTimeEndsTheApp) {
    const struct {
        const char* what;
        std::function<void(AppRun&)> act;
        bool ends;
    } cases[] = {
        {"the gate, then the code", [](AppRun& r) { passTheGate(r), type(r, kCode); }, true},
        {"the gate alone", [](AppRun& r) { passTheGate(r), r.advance(1000); }, false},
        {"the code alone", [](AppRun& r) { type(r, kCode); }, false},
        {"the code before the gate", [](AppRun& r) { type(r, kCode), passTheGate(r); }, false},
        {"the gate, a wrong code, then the right one",
         [](AppRun& r) { passTheGate(r), type(r, "8043"), type(r, kCode); }, false},
        {"the gate, the code with one digit more", [](AppRun& r) { passTheGate(r), type(r, "1" + kCode); },
         false},
        {"the gate, the code too late",
         [](AppRun& r) { passTheGate(r), r.advance(KioskCloseGuard::kCodeWindowMs + 100), type(r, kCode); },
         false},
        {"the gate, the code, no Enter",
         [](AppRun& r) {
             passTheGate(r);
             for (const char c : kCode)
                 key(r, std::string(1, c));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto run = startKiosk();
        KioskCloseGuard guard(run->app(), kCode);
        c.act(*run);
        run->frames(2);
        EXPECT_EQ(run->rt().quitting(), c.ends);
        for (const auto& j : run->trace("log"))
            EXPECT_EQ(j.value("text", "").find(kCode), std::string::npos) << "the code is never logged";
    }
}

// The code comes from the administrator's file: its first line, digits only.
TEST(KioskCode, IsTheFirstLineOfItsFileAndDigitsOnly) {
    const struct {
        const char* what;
        std::string text;
        std::optional<std::string> code;
    } cases[] = {
        {"a line", "8042\n", "8042"},
        {"no line end", "80421234", "80421234"},
        {"a line of a Windows editor", "8042\r\n", "8042"},
        {"too short", "804\n", std::nullopt},
        {"letters", "80a2\n", std::nullopt},
        {"spaces", " 8042\n", std::nullopt},
        {"empty", "", std::nullopt},
        {"too long", std::string(33, '1'), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        std::ofstream(dir.path() / "code", std::ios::binary) << c.text;
        std::string error;
        EXPECT_EQ(app::readKioskCode(dir.path() / "code", error), c.code);
        if (!c.code && !c.text.empty()) {
            EXPECT_EQ(error.find(c.text), std::string::npos) << "what the file holds is not shown: " << error;
        }
    }
    std::string error;
    EXPECT_FALSE(app::readKioskCode("/nonexistent/kiosk-code", error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}

// A toddler at the kiosk: the mouse pressed, dragged and flung all over the screen (in straight
// lines too, so that the gate is passed now and then), the keyboard mashed (digits, Enter, the back
// key and others, in bursts) and the close button clicked, for 10^6 events.
class KioskToddler {
public:
    KioskToddler(AppRun& run, unsigned seed) : run_(run), random_(seed) {}

    void frame() {
        if (!down_ && chance(0.2)) {
            down_ = true;
            life_ = int(between(2, 90));
            at_ = {between(-20, 500), between(-20, 340)};
            const double angle = between(0, 2 * M_PI), speed = between(1, 30);
            step_ = {std::cos(angle) * speed, std::sin(angle) * speed};
            touch(TouchPhase::Began);
        } else if (down_ && --life_ <= 0) {
            touch(chance(0.03) ? TouchPhase::Cancelled : TouchPhase::Ended);
            down_ = false;
        } else if (down_) {
            at_.x += step_.x;
            at_.y += step_.y;
            touch(TouchPhase::Moved);
        }
        // Bursts of keys, with quiet between them: the back key in a burst closes an open gate.
        for (int mash = chance(0.15) ? int(between(1, 8)) : 0; mash > 0; --mash) {
            static const char* const keys[] = {"0", "1", "2", "3",     "4",    "5",   "6",
                                               "7", "8", "9", "enter", "back", "f11", "a"};
            const std::string name = keys[std::uniform_int_distribution<int>(0, 13)(random_)];
            inject(engine::KeyInput{{name, "down"}});
            if (chance(0.9)) inject(engine::KeyInput{{name, "up"}});
        }
        if (chance(0.01)) {
            testing_support::injectCloseRequest(run_.rt());
            ++events_;
        }
    }
    long events() const { return events_; }

private:
    bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }
    double between(double a, double b) { return std::uniform_real_distribution<double>(a, b)(random_); }
    void touch(TouchPhase phase) { inject(engine::TouchInput{phase, 1, at_.x, at_.y}); }
    template <class Input> void inject(const Input& input) {
        run_.rt().inject(input);
        ++events_;
    }

    AppRun& run_;
    std::mt19937 random_;
    bool down_ = false;
    int life_ = 0;
    engine::Point at_{}, step_{};
    long events_ = 0;
};

TEST_F(KioskTest, AToddlerNeverLeavesTheKiosk) {
    constexpr long kEvents = 1000000;
    constexpr unsigned kSeed = 20270101;
    auto run = startKiosk(kSeed);
    KioskCloseGuard guard(run->app(), kCode);
    int gates = 0, passes = 0, urls = 0;
    std::vector<std::string> errors;
    run->rt().trace().setSink([&](const engine::Json& j) {
        const std::string ev = j.value("ev", "");
        if (ev == "url") ++urls;
        if (ev == "error") errors.push_back(j.value("text", ""));
        if (ev != "log") return;
        const std::string text = j.value("text", "");
        if (text.find("correct angle: ") != std::string::npos) ++gates;
        if (text.find("gate passed: the kiosk's code is wanted") != std::string::npos) ++passes;
    });
    KioskToddler toddler(*run, kSeed);
    long frames = 0;
    while (toddler.events() < kEvents && !run->rt().quitting()) {
        toddler.frame();
        run->frames(1);
        ++frames;
    }
    EXPECT_FALSE(run->rt().quitting())
        << "the toddler left the kiosk after " << toddler.events() << " events";
    EXPECT_TRUE(errors.empty()) << errors.front();
    // The gate alone would have let it out: it was passed, and the keyboard mashed after.
    EXPECT_GT(passes, 10) << gates << " gates opened, " << frames << " frames";
    std::printf("kiosk toddler: %ld events over %ld frames, %d gates opened, %d passed, %d URLs\n",
                toddler.events(), frames, gates, passes, urls);
}

} // namespace
