// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every HUD piece: its group, and the end of all it started when it goes (touch
// manager handlers, jobs, subscriptions, its place in the layer).
#include "tests/hud/hud_fixture.h"

#include "app/hud/hud_piece.h"
#include "app/services/touchmanager.h"
#include "app/startup/pelko.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using hud_testing::HudRun;

// Checks a HUD piece's clean-up from outside: Probe starts a touch handler, a timer and a frame
// listener, and each adds to a Counts that the test owns. The Counts is declared before the piece
// and outlives it, so a callback that still runs after the piece has gone shows up as a changed
// number. One test destroys the piece; the other ends only its touch handling while the piece
// lives on.
struct Counts {
    int touches = 0, timers = 0, frames = 0;
};

// A piece with one button that counts what reaches it.
class Probe : public app::hud::HudPiece {
public:
    Probe(app::App& app, Counts& counts) : HudPiece(app, "probe") {
        button = app_.rt().newRect(100, 100, 40, 40, view_.get());
        handleTouches(button, [&counts](engine::TouchEvent& e) {
            if (e.phase == engine::TouchPhase::Began) ++counts.touches;
            return true;
        });
        // With 0 the timer keeps repeating: 1100 ms hold firings at 500 and 1000 ms, the two the
        // test expects.
        app::startTimer(
            app_, 500, [&counts] { ++counts.timers; }, 0, this);
        app::addEventListener(app_, this, app::appWide, "enterFrame",
                              app::listener([&counts](const engine::FrameEvent&) { ++counts.frames; }));
    }
    void letGo() { stopHandlingTouches(button); }

    std::shared_ptr<engine::Rect> button;
};

TEST(HudPiece, WhenItGoesItsHandlersJobsSubscriptionsAndGroupGoWithIt) {
    HudRun run;
    Counts counts;
    auto probe = std::make_unique<Probe>(run.app(), counts);
    EXPECT_EQ(probe->view()->name, "probe");
    run.hud().layer()->insert(probe->view());
    run.tap(*probe->button);
    run.advance(1100);
    EXPECT_EQ(counts.touches, 1);
    EXPECT_EQ(counts.timers, 2);
    EXPECT_GT(counts.frames, 0);

    // The button is held strongly so that it can still be looked up after the reset. The group is
    // held weakly, because a strong reference would keep it from ever expiring.
    const std::shared_ptr<engine::Rect> button = probe->button;
    const engine::DisplayRef view = probe->view();
    probe.reset();
    const Counts before = counts;
    EXPECT_FALSE(run.app().pelko().touchmanager->hasEventLister(button));
    EXPECT_TRUE(view.expired()) << "the layer no longer holds the group";
    run.advance(1100);
    EXPECT_EQ(counts.timers, before.timers);
    EXPECT_EQ(counts.frames, before.frames);
}

TEST(HudPiece, AnObjectItLetsGoOfTakesNoMoreTouches) {
    HudRun run;
    Counts counts;
    Probe probe(run.app(), counts);
    run.hud().layer()->insert(probe.view());
    probe.letGo();
    EXPECT_FALSE(run.app().pelko().touchmanager->hasEventLister(probe.button));
    run.tap(*probe.button);
    // The button is still on the layer, so only the ended handling can keep this at 0.
    EXPECT_EQ(counts.touches, 0);
}

} // namespace
