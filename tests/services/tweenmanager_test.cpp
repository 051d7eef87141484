// SPDX-License-Identifier: GPL-3.0-or-later
// The tween manager on the app's frame tick: its groups, the pause that spares the default group,
// the game speed of "gs", and the quiet-period rule of the active count.
#include "tests/services/core_fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using core_testing::CoreRun;

namespace {

constexpr double kFrame = SimBackend::kFrameMs;

// A linear tween of x from 0 to 1000 over 1000 ms: x reads as the ms it has moved.
std::shared_ptr<Rect> mover(CoreRun& run, const char* group) {
    auto r = Rect::create(10, 10);
    run.tweens().getGroup(group).to(r, 1000, {{"x", 1000}})->ease("linear");
    run.tweens().updateActiveTweensCount(+1);
    return r;
}

} // namespace

TEST(TweenManager, SaysItIsReadyAndNamesItsGroups) {
    CoreRun run;
    EXPECT_EQ(run.logCount("\tFluxTweenManager inited.\t"), 1);
    EXPECT_EQ(run.logCount("tweenmanager:"), 1);
    auto& tm = run.tweens();
    EXPECT_NE(&tm.getGroup("g"), &tm.getGroup("gs"));
    for (const char* other : {"", "default", "G", "gss"})
        EXPECT_EQ(&tm.getGroup(other), &tm.getGroup()) << other;
    EXPECT_NE(&tm.getGroup("g"), &tm.getGroup());
}

TEST(TweenManager, AfterAQuietPeriodTheFirstAdvanceIsOneFrameLong) {
    CoreRun run;
    run.rt().advance(3000); // nothing counted as active
    auto r = mover(run, "");
    run.frames(1);
    EXPECT_NEAR(r->x, kFrame, 1e-6);
    run.frames(5);
    EXPECT_NEAR(r->x, 6 * kFrame, 1e-6);

    // A count back at 0 freezes what still exists; the time in between is never applied.
    run.tweens().updateActiveTweensCount(-1);
    EXPECT_EQ(run.tweens().getActiveTweensCount(), 0);
    run.frames(30);
    EXPECT_NEAR(r->x, 6 * kFrame, 1e-6);
    run.tweens().updateActiveTweensCount(+1);
    run.frames(1);
    EXPECT_NEAR(r->x, 7 * kFrame, 1e-6);
}

TEST(TweenManager, PauseHoldsGandGsButNotTheDefaultGroup) {
    CoreRun run;
    auto d = mover(run, ""), g = mover(run, "g"), gs = mover(run, "gs");
    EXPECT_EQ(run.tweens().getActiveTweensCount(), 3);
    run.frames(6);
    run.tweens().pause();
    run.frames(12);
    EXPECT_NEAR(d->x, 18 * kFrame, 1e-6);
    EXPECT_NEAR(g->x, 6 * kFrame, 1e-6);
    EXPECT_NEAR(gs->x, 6 * kFrame, 1e-6);
    run.tweens().resume();
    run.frames(6);
    EXPECT_NEAR(d->x, 24 * kFrame, 1e-6);
    EXPECT_NEAR(g->x, 12 * kFrame, 1e-6);
    EXPECT_NEAR(gs->x, 12 * kFrame, 1e-6);
}

TEST(TweenManager, GsRunsAtTheGameSpeed) {
    CoreRun run;
    run.app().pelko().gameSpeedModifier = 2;
    auto g = mover(run, "g"), gs = mover(run, "gs");
    run.frames(12);
    EXPECT_NEAR(g->x, 12 * kFrame, 1e-6);
    EXPECT_NEAR(gs->x, 6 * kFrame, 1e-6);
}
