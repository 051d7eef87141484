// SPDX-License-Identifier: GPL-3.0-or-later
// Timers and platform transitions on the virtual clock.
#include "engine/easing.h"
#include "tests/support/sim_fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::SimRuntime;

TEST(Timers, FireTheirIterationsDelayApart) {
    SimRuntime sim;
    std::vector<double> thrice, forever;
    sim->startTimer(
        500, [&] { thrice.push_back(sim->now()); }, 3);
    // A count of 0 sets no limit: the timer goes on until it is cancelled. The firing due exactly
    // at 3000 ms counts too, so 3000 / 500 gives 6.
    TimerHandle h = sim->startTimer(
        500, [&] { forever.push_back(sim->now()); }, 0);
    sim->advance(3000);
    EXPECT_EQ(thrice, (std::vector<double>{500, 1000, 1500}));
    EXPECT_EQ(forever.size(), 6u);
    EXPECT_TRUE(sim->cancelTimer(h));
    // Two more firings would fall in this second if the cancelled timer were still running.
    sim->advance(1000);
    EXPECT_EQ(forever.size(), 6u);
    EXPECT_FALSE(sim->cancelTimer(h)); // cancelling twice is harmless
}

TEST(Timers, AZeroDelayRunsOnTheNextFrameNotInsideTheCurrentOne) {
    SimRuntime sim;
    std::vector<double> at;
    sim->startTimer(0, [&] {
        at.push_back(sim->now());
        // Started from inside a callback, this timer must wait one frame. Were it run at once,
        // both times would be equal and the difference below would be 0.
        sim->startTimer(0, [&] { at.push_back(sim->now()); });
    });
    sim->step();
    sim->advance(SimBackend::kFrameMs);
    ASSERT_EQ(at.size(), 2u);
    EXPECT_DOUBLE_EQ(at[1] - at[0], SimBackend::kFrameMs);
}

TEST(Timers, ACallbackMayCancelATimerDueInTheSameFrame) {
    SimRuntime sim;
    int second = 0;
    // Declared ahead of the first timer because its callback captures the handle by reference and
    // reads it only at 100 ms, after the assignment below. The timer started first must also run
    // first, or the second would already have counted.
    TimerHandle later;
    sim->startTimer(100, [&] { sim->cancelTimer(later); });
    later = sim->startTimer(100, [&] { ++second; });
    sim->advance(200);
    EXPECT_EQ(second, 0);
}

TEST(Transitions, MoveFromTheValueAtTheirRealStartWithTheirEasing) {
    SimRuntime sim;
    auto r = sim->newRect(0, 0, 10, 10);
    int completed = 0;
    TransitionParams p;
    p.to = {{Prop::X, 100}, {Prop::Alpha, 0}};
    p.time = 1000;
    p.delay = 500;
    p.easing = easing::inQuad;
    p.onComplete = [&] { ++completed; };
    sim->transitionTo(r, p);
    sim->advance(400);
    r->x = 20;         // changed during the delay: the tween starts from here
    // The 500 ms delay leaves 500 of the 1000 ms tween, so progress is 0.5. x has 80 to cover,
    // from 20 to 100, not the 100 it had when the transition was asked for.
    sim->advance(600); // t = 1000: halfway through
    EXPECT_NEAR(r->x, 20 + 80 * easing::inQuad(0.5), 1e-9);
    EXPECT_NEAR(r->alpha, 1 - easing::inQuad(0.5), 1e-9);
    // The end is due at 1500 ms and this runs to 1600, so the targets must be hit exactly, with
    // one completion.
    sim->advance(600);
    EXPECT_EQ(r->x, 100);
    EXPECT_EQ(r->alpha, 0);
    EXPECT_EQ(completed, 1);
}

TEST(Transitions, CancelledOrOrphanedTransitionsNeverComplete) {
    SimRuntime sim;
    auto a = sim->newRect(0, 0, 10, 10);
    auto b = sim->newRect(0, 0, 10, 10);
    int completed = 0;
    auto params = [&] {
        TransitionParams p;
        p.to = {{Prop::Y, 50}};
        p.time = 300;
        p.onComplete = [&] { ++completed; };
        return p;
    };
    TransitionHandle ha = sim->transitionTo(a, params());
    sim->transitionTo(b, params());
    sim->advance(100);
    sim->cancelTransition(ha);
    const double yAtCancel = a->y;
    // Both steps are needed: the parent and this test each hold the rectangle.
    b->removeSelf();
    b.reset(); // the object is gone: its transition ends quietly
    // Well past the 200 ms both transitions had left, so a completion would show.
    sim->advance(500);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(a->y, yAtCancel);
    EXPECT_EQ(sim->transitions().size(), 0u);
}

TEST(FrameListeners, RunEveryFrameAndMayRemoveThemselves) {
    SimRuntime sim;
    int calls = 0;
    // Captured by reference, so the listener sees the id assigned below once frames run.
    ListenerId id = 0;
    id = sim->addFrameListener([&](const FrameEvent& e) {
        EXPECT_GT(e.time, 0);
        if (++calls == 3) sim->removeFrameListener(id);
    });
    sim->advance(200);
    EXPECT_EQ(calls, 3);
}
