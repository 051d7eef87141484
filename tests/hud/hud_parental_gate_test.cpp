// SPDX-License-Identifier: GPL-3.0-or-later
// The parental gate: its pictures, the two-finger swipe with its thresholds (50 and 150 points,
// 20 degrees), resets and lifted fingers, the desktop simulator's one finger, the back button and
// the back key, one callback per opening, and the data manager's way out behind it. Fingers go
// through the real input path, in content points.
#include "tests/hud/hud_fixture.h"

#include "app/hud/hud_parental_gate.h"
#include "app/services/datamanager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using app::hud::ParentalGate;
using engine::TouchPhase;
using hud_testing::HudRun;

ParentalGate& gateOf(HudRun& run) {
    return *run.hud().parentalGate();
}

// A finger in content points; one frame.
void finger(HudRun& run, TouchPhase phase, engine::TouchId id, engine::Point p) {
    run.rt().inject(engine::TouchInput{phase, id, p.x, p.y});
    run.frames(1);
}

// The screen direction of an angle in degrees (0 to the right, 90 up).
engine::Point direction(double degrees) {
    const double r = degrees * std::numbers::pi / 180;
    return {std::cos(r), -std::sin(r)};
}
engine::Point along(engine::Point from, double degrees, double distance) {
    const engine::Point d = direction(degrees);
    return {from.x + d.x * distance, from.y + d.y * distance};
}

// The picture whose file name holds the text, or null.
std::shared_ptr<engine::DisplayObject> picture(ParentalGate& gate, const std::string& part) {
    for (const auto& child : gate.view()->children())
        if (child->name.find(part) != std::string::npos) return child;
    return nullptr;
}
bool shows(ParentalGate& gate, const std::string& part) {
    auto p = picture(gate, part);
    return p && p->isVisible;
}

struct Opening {
    int success = 0, cancel = 0;
};

double targetIn(const std::vector<std::string>& logs) {
    const std::string marker = "correct angle: ";
    for (auto it = logs.rbegin(); it != logs.rend(); ++it)
        if (auto at = it->find(marker); at != std::string::npos)
            return std::stod(it->substr(at + marker.size()));
    ADD_FAILURE() << "no target logged";
    return 0;
}
double loggedTarget(HudRun& run) {
    return targetIn(run.logs());
}

// Takes over the trace from here on, for the lines the fixture does not offer (opened URLs); the
// fixture's own record of the trace stops growing.
struct TraceTap {
    explicit TraceTap(HudRun& run) {
        run.rt().trace().setSink([this](const engine::Json& j) { lines.push_back(j); });
    }
    int count(const std::string& ev) const {
        return static_cast<int>(std::count_if(
            lines.begin(), lines.end(), [&](const engine::Json& j) { return j.value("ev", "") == ev; }));
    }
    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        for (const auto& j : lines)
            if (j.value("ev", "") == "log") out.push_back(j["text"]);
        return out;
    }
    std::vector<engine::Json> lines;
};

// Opens the gate; returns its target.
double open(HudRun& run, Opening& o) {
    gateOf(run).show([&o] { ++o.success; }, [&o] { ++o.cancel; });
    run.frames(1);
    return loggedTarget(run);
}

// Opens until the gate asks for the target (the choice is random); earlier openings are cancelled.
double openWithTarget(HudRun& run, Opening& o, double target) {
    for (int i = 0; i < 100; ++i) {
        Opening scratch;
        gateOf(run).show([&scratch] { ++scratch.success; }, [&scratch] { ++scratch.cancel; });
        run.frames(1);
        if (loggedTarget(run) == target) {
            gateOf(run).show([&o] { ++o.success; },
                             [&o] { ++o.cancel; }); // a fresh opening with o's callbacks
            run.frames(1);
            if (loggedTarget(run) == target) return target;
        }
    }
    ADD_FAILURE() << "the gate never chose " << target;
    return target;
}

// The preamble of most tests: a HUD on the sim backend with its gate open, this opening's callbacks
// counted, and the direction the gate asks for (the one given, or its own random choice). Taken
// apart where it is used: `auto& [run, gate, o, target] = opened;`.
struct OpenGate {
    explicit OpenGate(engine::SimConfig screen = {}, std::optional<double> wanted = std::nullopt)
        : run(screen), gate(gateOf(run)), target(wanted ? openWithTarget(run, o, *wanted) : open(run, o)) {}

    HudRun run;
    ParentalGate& gate;
    Opening o;
    double target;
};

// Two fingers down beside each other, centred on the screen for a swipe at `degrees`.
std::vector<engine::Point> startsFor(double degrees) {
    const engine::Point side = direction(degrees + 90);
    const engine::Point middle = along({240, 160}, degrees, -80);
    return {{middle.x + side.x * 30, middle.y + side.y * 30},
            {middle.x - side.x * 30, middle.y - side.y * 30}};
}

// Both fingers down, then moved together in steps to `distance` at `degrees`; they stay down.
void swipe(HudRun& run, double degrees, double distance, std::vector<engine::TouchId> ids = {1, 2},
           int steps = 8) {
    const auto starts = startsFor(degrees);
    for (std::size_t i = 0; i < ids.size(); ++i)
        finger(run, TouchPhase::Began, ids[i], starts[i]);
    for (int k = 1; k <= steps; ++k)
        for (std::size_t i = 0; i < ids.size(); ++i)
            finger(run, TouchPhase::Moved, ids[i], along(starts[i], degrees, distance * k / steps));
}

void liftAll(HudRun& run, std::vector<engine::TouchId> ids = {1, 2}) {
    for (auto id : ids)
        finger(run, TouchPhase::Ended, id, {240, 160});
}

bool passed(ParentalGate& gate) {
    return shows(gate, "gate-box-complete");
}

// [SECTION] Opening and pictures

TEST(ParentalGateTest, OpensWithItsPicturesAndAskedDirectionInTheLanguage) {
    HudRun run;
    ParentalGate& gate = gateOf(run);
    EXPECT_EQ(gate.view()->numChildren(), 0);
    std::vector<double> seen;
    for (int i = 0; i < 40; ++i) {
        Opening o;
        const double target = open(run, o);
        const std::string word = target == -90  ? "topbottom"
                                 : target == 0  ? "leftright"
                                 : target == 90 ? "bottomtop"
                                                : "rightleft";
        ASSERT_TRUE(target == -90 || target == 0 || target == 90 || target == 180) << target;
        seen.push_back(target);
        std::vector<std::string> names;
        for (const auto& c : gate.view()->children())
            names.push_back(c->name);
        EXPECT_EQ(names, (std::vector<std::string>{"modal cover", "images/parental_gate/fade.png",
                                                   "images_dk/parental_gate/gate-headline-dk.png",
                                                   "images/parental_gate/gate-box-begin.png",
                                                   "images/parental_gate/gate-box-swipe.png",
                                                   "images/parental_gate/gate-box-complete.png",
                                                   "images_dk/parental_gate/gate-dk-" + word + ".png",
                                                   "images/hud/back-button.png"}));
        EXPECT_TRUE(shows(gate, "fade") && shows(gate, "headline") && shows(gate, "gate-box-begin") &&
                    shows(gate, "gate-dk-") && shows(gate, "back-button"));
        EXPECT_FALSE(shows(gate, "gate-box-swipe") || shows(gate, "gate-box-complete"));
        gate.show(nullptr, nullptr); // replaces this opening (cancelled) with the next
        EXPECT_EQ(o.cancel, 1);
    }
    for (double t : {-90.0, 0.0, 90.0, 180.0})
        EXPECT_NE(std::find(seen.begin(), seen.end(), t), seen.end()) << t;

    const app::ScreenBounds& s = run.screen();
    auto backdrop = picture(gate, "fade");
    EXPECT_EQ(backdrop->alpha, 0.9);
    EXPECT_EQ(backdrop->width(), 700);
    EXPECT_EQ(backdrop->height(), 380);
    EXPECT_EQ(backdrop->x, 240 - s.xMin);
    EXPECT_EQ(backdrop->y, 160 - s.yMin);
    EXPECT_EQ(picture(gate, "headline")->y, 160 - s.yMin - 60);
    auto back = picture(gate, "back-button");
    EXPECT_EQ(back->x, 41 / 2.0 + 4);
    EXPECT_EQ(back->y, 42 / 2.0 + 4);
}

// [SECTION] The swipe

TEST(ParentalGateTest, BothFingersMustEachTravelMoreThan150PointsTheRightWay) {
    struct Case {
        double first, second;
        bool passes;
    };
    for (const Case& c :
         std::vector<Case>{{149, 149, false}, {151, 151, true}, {151, 149, false}, {200, 151, true}}) {
        SCOPED_TRACE(std::to_string(c.first) + " and " + std::to_string(c.second));
        OpenGate opened;
        auto& [run, gate, o, target] = opened;
        const auto starts = startsFor(target);
        finger(run, TouchPhase::Began, 1, starts[0]);
        finger(run, TouchPhase::Began, 2, starts[1]);
        EXPECT_TRUE(shows(gate, "gate-box-swipe"));
        EXPECT_FALSE(shows(gate, "gate-box-begin"));
        for (int k = 1; k <= 10; ++k) {
            finger(run, TouchPhase::Moved, 1, along(starts[0], target, c.first * k / 10));
            finger(run, TouchPhase::Moved, 2, along(starts[1], target, c.second * k / 10));
        }
        EXPECT_EQ(passed(gate), c.passes);
        if (c.passes) {
            EXPECT_FALSE(shows(gate, "gate-box-begin") || shows(gate, "gate-box-swipe") ||
                         shows(gate, "gate-dk-"));
            EXPECT_TRUE(gate.isOpen());
            EXPECT_EQ(o.success, 0); // only once the gate has closed, a second later
            EXPECT_TRUE(testing_support::countObjects(*gate.view()) > 1);
        }
        run.advance(1100);
        EXPECT_EQ(o.success, c.passes ? 1 : 0);
        EXPECT_EQ(o.cancel, 0);
        EXPECT_EQ(gate.isOpen(), !c.passes);
        if (c.passes) {
            EXPECT_EQ(gate.view()->numChildren(), 0);
        }
        liftAll(run);
        run.advance(2000);
        EXPECT_EQ(o.success, c.passes ? 1 : 0);
    }
}

TEST(ParentalGateTest, AngleOfTheSwipeAgainstTheTarget) {
    struct Case {
        double target, swipe;
        bool passes;
    };
    for (const Case& c : std::vector<Case>{{180, -179, true},
                                           {180, 179, true},
                                           {0, -19, true},
                                           {0, 21, false},
                                           {0, -179, false},
                                           {90, 90, true},
                                           {-90, -90, true},
                                           {90, -90, false},
                                           {-90, 0, false}}) {
        SCOPED_TRACE("target " + std::to_string(c.target) + " swipe " + std::to_string(c.swipe));
        OpenGate opened({}, c.target);
        auto& [run, gate, o, target] = opened;
        swipe(run, c.swipe, 200);
        EXPECT_EQ(passed(gateOf(run)), c.passes);
        run.advance(1100);
        EXPECT_EQ(o.success, c.passes ? 1 : 0);
    }
}

TEST(ParentalGateTest, ExactlyTwentyDegreesOffNeitherFailsNorSucceeds) {
    for (const double target : {-90.0, 0.0, 90.0, 180.0}) {
        for (const double side : {20.0, -20.0}) {
            SCOPED_TRACE("target " + std::to_string(target) + " off by " + std::to_string(side));
            OpenGate opened({}, target);
            auto& [run, gate, o, target] = opened;
            const auto starts = startsFor(target);
            // A point 200 points or a little more away that the gate measures as exactly 20 degrees off.
            engine::Point off{};
            bool found = false;
            for (double r = 200; r < 260 && !found; r += 1) {
                off = along(starts[0], target + side, r);
                const double angle =
                    -std::atan2(off.y - starts[0].y, off.x - starts[0].x) * 180 / std::numbers::pi;
                found = ParentalGate::difference(ParentalGate::normalize(angle), target) == 20;
            }
            ASSERT_TRUE(found);
            finger(run, TouchPhase::Began, 1, starts[0]);
            finger(run, TouchPhase::Began, 2, starts[1]);
            // Within 50 points nothing is judged; then straight onto the measured point, so that no
            // point on the way is judged a hair beyond 20 degrees.
            finger(run, TouchPhase::Moved, 1, along(starts[0], target + side, 40));
            finger(run, TouchPhase::Moved, 1, off);
            for (int k = 1; k <= 8; ++k)
                finger(run, TouchPhase::Moved, 2, along(starts[1], target, 200.0 * k / 8));
            finger(run, TouchPhase::Moved, 2, along(starts[1], target, 210));
            EXPECT_FALSE(passed(gate));
            // Not failed: moving on the right way brings it within 20 degrees, and the gate opens.
            for (int k = 1; k <= 8 && !passed(gate); ++k)
                finger(run, TouchPhase::Moved, 1, along(off, target, 60.0 * k));
            EXPECT_TRUE(passed(gate));
            run.advance(1100);
            EXPECT_EQ(o.success, 1);
        }
    }
}

TEST(ParentalGateTest, AFingerThatWanderedTheWrongWayStaysFailedUntilLifted) {
    OpenGate opened;
    auto& [run, gate, o, target] = opened;
    const auto starts = startsFor(target);
    finger(run, TouchPhase::Began, 1, starts[0]);
    finger(run, TouchPhase::Began, 2, starts[1]);
    // Finger 1 goes 60 points the opposite way first: more than 50 points, wrong: failed.
    finger(run, TouchPhase::Moved, 1, along(starts[0], target + 180, 60));
    for (int k = 1; k <= 10; ++k) {
        finger(run, TouchPhase::Moved, 1, along(starts[0], target, 250.0 * k / 10));
        finger(run, TouchPhase::Moved, 2, along(starts[1], target, 250.0 * k / 10));
    }
    EXPECT_FALSE(passed(gate));
    // Lifting it and putting it down again gives it a fresh start.
    finger(run, TouchPhase::Ended, 1, along(starts[0], target, 250));
    EXPECT_TRUE(shows(gate, "gate-box-swipe")); // one finger still down
    finger(run, TouchPhase::Began, 3, starts[0]);
    for (int k = 1; k <= 10 && !passed(gate); ++k)
        finger(run, TouchPhase::Moved, 3, along(starts[0], target, 200.0 * k / 10));
    // Finger 2 must be judged again with finger 3: it is already far enough.
    finger(run, TouchPhase::Moved, 2, along(starts[1], target, 260));
    EXPECT_TRUE(passed(gate));
}

TEST(ParentalGateTest, ThreeFingersResetEverything) {
    OpenGate opened;
    auto& [run, gate, o, target] = opened;
    const auto starts = startsFor(target);
    finger(run, TouchPhase::Began, 1, starts[0]);
    finger(run, TouchPhase::Began, 2, starts[1]);
    finger(run, TouchPhase::Moved, 1, along(starts[0], target, 40));
    finger(run, TouchPhase::Moved, 2, along(starts[1], target, 40));
    EXPECT_TRUE(shows(gate, "gate-box-swipe"));
    finger(run, TouchPhase::Began, 3, {240, 60});
    EXPECT_TRUE(shows(gate, "gate-box-begin"));
    EXPECT_FALSE(shows(gate, "gate-box-swipe"));
    // The two fingers are forgotten: their moves count for nothing now.
    for (int k = 1; k <= 10; ++k) {
        finger(run, TouchPhase::Moved, 1, along(starts[0], target, 40 + 20.0 * k));
        finger(run, TouchPhase::Moved, 2, along(starts[1], target, 40 + 20.0 * k));
    }
    EXPECT_FALSE(passed(gate));
    EXPECT_TRUE(shows(gate, "gate-box-begin"));
    liftAll(run, {1, 2, 3});
    run.advance(1100);
    EXPECT_EQ(o.success, 0);
    // A fresh swipe still opens it.
    swipe(run, target, 200, {4, 5});
    EXPECT_TRUE(passed(gate));
}

TEST(ParentalGateTest, LiftingOneOfTwoFingersKeepsTheOtherAndTheSwipeBox) {
    OpenGate opened;
    auto& [run, gate, o, target] = opened;
    const auto starts = startsFor(target);
    finger(run, TouchPhase::Began, 1, starts[0]);
    finger(run, TouchPhase::Began, 2, starts[1]);
    for (int k = 1; k <= 8; ++k) {
        finger(run, TouchPhase::Moved, 1, along(starts[0], target, 200.0 * k / 8));
        finger(run, TouchPhase::Moved, 2, along(starts[1], target, 100.0 * k / 8));
    }
    EXPECT_FALSE(passed(gate)); // finger 1 successful, finger 2 not yet
    finger(run, TouchPhase::Ended, 2, along(starts[1], target, 100));
    EXPECT_TRUE(shows(gate, "gate-box-swipe"));
    EXPECT_FALSE(shows(gate, "gate-box-begin"));
    // Finger 1 kept its record and its success: a new finger 3 that swipes right is enough.
    finger(run, TouchPhase::Began, 3, starts[1]);
    for (int k = 1; k <= 8 && !passed(gate); ++k)
        finger(run, TouchPhase::Moved, 3, along(starts[1], target, 200.0 * k / 8));
    EXPECT_TRUE(passed(gate));

    // Lifting the last finger shows the begin box again.
    HudRun again;
    ParentalGate& gate2 = gateOf(again);
    Opening o2;
    const double t2 = open(again, o2);
    const auto s2 = startsFor(t2);
    finger(again, TouchPhase::Began, 1, s2[0]);
    finger(again, TouchPhase::Began, 2, s2[1]);
    finger(again, TouchPhase::Ended, 1, s2[0]);
    EXPECT_TRUE(shows(gate2, "gate-box-swipe"));
    finger(again, TouchPhase::Ended, 2, s2[1]);
    EXPECT_TRUE(shows(gate2, "gate-box-begin"));
    EXPECT_FALSE(shows(gate2, "gate-box-swipe"));
}

TEST(ParentalGateTest, ACancelledTouchKeepsItsRecordUntilEverythingIsReset) {
    OpenGate opened;
    auto& [run, gate, o, target] = opened;
    const auto starts = startsFor(target);
    finger(run, TouchPhase::Began, 1, starts[0]);
    finger(run, TouchPhase::Began, 2, starts[1]);
    finger(run, TouchPhase::Cancelled, 2, starts[1]);
    // Still two touches: finger 1 alone cannot pass, however far it goes, nor with a new finger.
    for (int k = 1; k <= 8; ++k)
        finger(run, TouchPhase::Moved, 1, along(starts[0], target, 250.0 * k / 8));
    EXPECT_FALSE(passed(gate));
    EXPECT_TRUE(shows(gate, "gate-box-swipe"));
    finger(run, TouchPhase::Began, 3, starts[1]); // three: reset
    EXPECT_TRUE(shows(gate, "gate-box-begin"));
    liftAll(run, {1, 3});
    swipe(run, target, 200, {4, 5});
    EXPECT_TRUE(passed(gate));
}

TEST(ParentalGateTest, OneFingerPassesOnlyInTheDesktopSimulator) {
    for (const bool simulator : {false, true}) {
        SCOPED_TRACE(simulator ? "simulator" : "device");
        engine::SimConfig screen;
        screen.simulator = simulator;
        OpenGate opened(screen);
        auto& [run, gate, o, target] = opened;
        swipe(run, target, 200, {1});
        EXPECT_EQ(passed(gateOf(run)), simulator);
        run.advance(1100);
        EXPECT_EQ(o.success, simulator ? 1 : 0);
        if (simulator) {
            // Two fingers are then one too many, but not yet a reset.
            Opening o2;
            const double t2 = open(run, o2);
            swipe(run, t2, 200, {7, 8});
            EXPECT_FALSE(passed(gateOf(run)));
        }
    }
}

// [SECTION] Back button, back key, one callback per opening

TEST(ParentalGateTest, BackButtonAndBackKeyCancelOncePerOpening) {
    enum class Step { Button, Key, Swipe };
    struct Case {
        std::string name;
        std::vector<Step> steps;
        int success, cancel;
    };
    const std::vector<Case> cases = {
        {"button twice", {Step::Button, Step::Button}, 0, 1},
        {"key twice", {Step::Key, Step::Key}, 0, 1},
        {"button then key", {Step::Button, Step::Key}, 0, 1},
        {"key then button", {Step::Key, Step::Button}, 0, 1},
        {"swipe then key", {Step::Swipe, Step::Key}, 0, 1},
        {"swipe then button", {Step::Swipe, Step::Button}, 0, 1}, // 620 ms of press before the 1000 ms
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenGate opened;
        auto& [run, gate, o, target] = opened;
        const auto back = picture(gate, "back-button");
        const engine::Point b = hud_testing::layerPoint(run.hud(), *back);
        TraceTap tap(run);
        for (Step s : c.steps) {
            if (s == Step::Button) run.tap(b.x, b.y);
            if (s == Step::Key) run.backKey();
            if (s == Step::Swipe) {
                swipe(run, target, 200);
                liftAll(run);
            }
        }
        run.advance(3000);
        EXPECT_EQ(tap.count("url"), 0);
        EXPECT_EQ(o.success, c.success);
        EXPECT_EQ(o.cancel, c.cancel);
        EXPECT_FALSE(gate.isOpen());
        EXPECT_EQ(gate.view()->numChildren(), 0);
    }
}

TEST(ParentalGateTest, TheBackKeyClosesTheOpenGateAndNothingElse) {
    OpenGate opened;
    auto& [run, gate, o, target] = opened;
    TraceTap tap(run);
    run.backKey();
    EXPECT_EQ(o.cancel, 1);
    EXPECT_FALSE(gate.isOpen());
    EXPECT_EQ(tap.count("event"), 0); // no "exitButtonTouched"
    EXPECT_FALSE(run.rt().quitting());
    run.key("a", "up");
    run.backKey(); // closed: the key is the exit button's again
    EXPECT_EQ(o.cancel, 1);
    EXPECT_EQ(tap.count("event"), 1);
}

TEST(ParentalGateTest, TheBackButtonClicksAndCancelsAfterItsPressAnimation) {
    OpenGate opened;
    auto& [run, gate, o, target] = opened;
    const auto back = picture(gate, "back-button");
    const engine::Point b = hud_testing::layerPoint(run.hud(), *back);
    run.tap(b.x, b.y);
    EXPECT_EQ(run.sounds("play", "sounds/sfx_button_01.mp3").size(), 1u);
    EXPECT_EQ(o.cancel, 0);
    EXPECT_TRUE(gate.isOpen());
    run.advance(700);
    EXPECT_EQ(o.cancel, 1);
    EXPECT_FALSE(gate.isOpen());
}

TEST(ParentalGateTest, TheDataManagerLeavesTheAppOnlyThroughAPassedGate) {
    for (const bool pass : {true, false}) {
        SCOPED_TRACE(pass ? "passed" : "cancelled");
        HudRun run;
        app::services::DataManager& data = *run.app().pelko().datamanager;
        ParentalGate& gate = gateOf(run);
        data.setParentalGate([&gate]() -> app::services::ParentalGate* { return &gate; });
        int called = 0;
        TraceTap tap(run);
        data.openSkorvelPageInAppStore([&called] { ++called; });
        run.frames(1);
        ASSERT_TRUE(gate.isOpen());
        if (pass)
            swipe(run, targetIn(tap.logs()), 200);
        else
            run.backKey();
        run.advance(1100);
        EXPECT_EQ(called, 1);
        EXPECT_EQ(tap.count("url"), pass ? 1 : 0);
    }
}

} // namespace
