// SPDX-License-Identifier: GPL-3.0-or-later
// The tween component: chains behind a running tag, keys with the owner's guid, the notices and
// their tags, cancelling without notices, the tween manager's count kept right through every end,
// and tweens of a game object that goes away.
#include "tests/components/component_fixture.h"

#include <gtest/gtest.h>

using namespace app::components;
using component_testing::ComponentRun;

namespace {

// The notices a component sent: the tag, or "-" for a notice without one.
struct Notices {
    std::vector<std::string> seen;
    // The listener captures this, so a Notices must stay where it was built: a copy would go on
    // filling the first one's list.
    app::Listener listener = app::listener([this](const engine::Event& e) {
        seen.push_back(e.fields.contains("tag") ? e.fields["tag"].get<std::string>() : "-");
    });
    // Nothing takes the listener off again, so each test runs its last frame while its Notices is
    // still in scope.
    explicit Notices(FluxTween& t) { t.addEventListener("transitionToComplete", listener); }
};

// Linear, so that a position can be read off the clock: from 0 to 100 in 100 ms, x is about 90
// after 90 ms.
TweenParams linearTo(double x) {
    return {.to = {{"x", x}}, .easing = "linear"};
}

} // namespace

TEST(FluxTween, ASecondRequestOfATagRunsWhenTheFirstEndsAndOnlyTheLastNamesTheTag) {
    ComponentRun run;
    // The manager is shared by the whole app, so the tests compare with a count taken beforehand
    // instead of assuming zero.
    const int before = run.tweens().getActiveTweensCount();
    auto o = run.makeObject();
    FluxTween& t = *o->fluxTween();
    Notices notices(t);
    t.to(o, "move", 100, linearTo(100));
    t.to(o, "move", 100, linearTo(0));
    // The waiting tween counts from the moment it is requested, not from when it starts.
    EXPECT_EQ(run.tweens().getActiveTweensCount(), before + 2);
    EXPECT_EQ(t.tweenCount(t.keyOf("move")), 2u);

    run.advance(90);
    EXPECT_GT(o->x, 50); // only the first moves
    // At 120 ms the first tween is over and the second is some 20 ms into its way back from 100 to
    // 0, so x is near 80. Had the second taken its start value when it was requested, it would
    // have begun at 0.
    run.advance(30);
    EXPECT_EQ(notices.seen, std::vector<std::string>{"-"});
    EXPECT_GT(o->x, 50); // the second starts from where the first ended
    // 320 ms in all, well past the 200 ms the two need one after the other.
    run.advance(200);
    EXPECT_EQ(o->x, 0);
    EXPECT_EQ(notices.seen, (std::vector<std::string>{"-", "move"}));
    EXPECT_EQ(run.tweens().getActiveTweensCount(), before);
    EXPECT_EQ(t.tweenCount(t.keyOf("move")), 0u);

    // The chain is over: the same tag starts a new one at once.
    t.after(o, "move", 50, linearTo(10));
    run.advance(100);
    EXPECT_EQ(o->x, 10);
    EXPECT_EQ(run.tweens().getActiveTweensCount(), before);
}

TEST(FluxTween, CancelTakesTheKeyNotTheBareTagAndSendsNoNotice) {
    ComponentRun run;
    const int before = run.tweens().getActiveTweensCount();
    auto o = run.makeObject();
    FluxTween& t = *o->fluxTween();
    Notices notices(t);
    t.to(o, "fade", 100, {.to = {{"alpha", 0}}});
    EXPECT_EQ(t.keyOf("fade"), "fade" + std::to_string(o->guid));

    // The bare tag matches no key, so the fade carries on and alpha has dropped below 1 after 40
    // ms.
    t.cancel("fade");
    run.advance(40);
    const double midway = o->alpha;
    EXPECT_LT(midway, 1);
    // The key is the tag followed by the owner's guid. Cancelling by it leaves alpha where it
    // stands; it jumps neither back to 1 nor on to 0.
    t.cancel(t.keyOf("fade"));
    run.advance(200);
    EXPECT_EQ(o->alpha, midway);
    EXPECT_TRUE(notices.seen.empty());
    EXPECT_EQ(run.tweens().getActiveTweensCount(), before);
}

TEST(FluxTween, CancelAllDuringAChainEndsBothQuietlyAndTheChainedOneNeverStarts) {
    ComponentRun run;
    const int before = run.tweens().getActiveTweensCount();
    auto o = run.makeObject();
    auto child = o->body()->addRectangle("r", 0, 0, 10, 10, {});
    FluxTween& t = *o->fluxTween();
    Notices notices(t);
    t.to(o, "a", 100, linearTo(100));
    // Chains go by tag within the component, not by target: the child's tween waits behind the
    // owner's because both are tagged "a", while "b" runs beside them.
    t.to(child, "a", 100, linearTo(50));
    t.to(o, "b", 100, {.to = {{"y", 10}}});
    run.advance(50);
    t.cancelAll();
    // Long enough for the whole 200 ms chain, so a tween that survived the cancel would have
    // reached its target and sent its notice.
    run.advance(500);
    EXPECT_LT(o->x, 100);
    EXPECT_EQ(child->x, 0);
    EXPECT_LT(o->y, 10);
    EXPECT_TRUE(notices.seen.empty());
    EXPECT_EQ(run.tweens().getActiveTweensCount(), before);
}

TEST(FluxTween, AZeroTweenEndsOnTheNextFrameAtItsTargetsWithItsNotice) {
    ComponentRun run;
    auto o = run.makeObject();
    FluxTween& t = *o->fluxTween();
    Notices notices(t);
    t.to(o, "now", 0, {.to = {{"x", 7}, {"xScale", 2}}});
    // The request itself changes nothing and sends nothing, even with no duration; the values and
    // the notice come with the next frame.
    EXPECT_EQ(o->x, 0);
    EXPECT_TRUE(notices.seen.empty());
    run.frames(1);
    EXPECT_EQ(o->x, 7);
    EXPECT_EQ(o->xScale, 2);
    EXPECT_EQ(notices.seen, std::vector<std::string>{"now"});
}

TEST(FluxTween, TwoObjectsWithOneTagKeepTheirOwnTweensAndNotices) {
    ComponentRun run;
    auto a = run.makeObject(), b = run.makeObject();
    b->guid = a->guid; // guids may collide: the keys are the same, the registries are not
    Notices na(*a->fluxTween()), nb(*b->fluxTween());
    a->fluxTween()->to(a, "go", 100, linearTo(100));
    b->fluxTween()->to(b, "go", 100, linearTo(100));
    // Without equal keys the cancel below would prove nothing about the registries being separate.
    ASSERT_EQ(a->fluxTween()->keyOf("go"), b->fluxTween()->keyOf("go"));
    // Cancelled through b's component only. If the components shared a registry, this key would
    // stop a's tween as well.
    b->fluxTween()->cancel(b->fluxTween()->keyOf("go"));
    run.advance(150);
    EXPECT_EQ(na.seen, std::vector<std::string>{"go"});
    EXPECT_TRUE(nb.seen.empty());
    EXPECT_EQ(a->x, 100);
    EXPECT_EQ(b->x, 0);
}

TEST(FluxTween, EaseDelayGroupAndPausePerKey) {
    ComponentRun run;
    auto o = run.makeObject();
    auto r = o->body()->addRectangle("r", 0, 0, 10, 10, {});
    FluxTween& t = *o->fluxTween();
    t.to(o, "late", 100, {.to = {{"x", 100}}, .easing = "linear", .delay = 200, .group = "g"});
    // An unknown group name falls back to the default group, which is why this tween can run
    // further down while the manager is paused.
    t.to(r, "held", 100, {.to = {{"y", 100}}, .easing = "linear", .group = "bogus"});
    t.pause(t.keyOf("held"));
    // Uses up 150 of the 200 ms delay. The 500 ms under the paused manager do not count towards
    // it, so after resume() 50 ms of delay remain: 100 ms later x is about 50, and 200 ms after
    // that the tween is done.
    run.advance(150);
    EXPECT_EQ(o->x, 0); // still in its delay
    EXPECT_EQ(r->y, 0);
    // A paused manager holds "g" but not the default group.
    run.tweens().pause();
    t.resume(t.keyOf("held"));
    run.advance(500);
    EXPECT_EQ(o->x, 0);
    EXPECT_EQ(r->y, 100);
    run.tweens().resume();
    run.advance(100);
    EXPECT_GT(o->x, 0);
    EXPECT_LT(o->x, 100);
    run.advance(200);
    EXPECT_EQ(o->x, 100);
}

TEST(FluxTween, ListenersAreCalledOnceEachInOrderAndNotAfterRemoval) {
    ComponentRun run;
    auto o = run.makeObject();
    FluxTween& t = *o->fluxTween();
    std::vector<std::string> calls;
    // Declared ahead of first, whose body refers to it, and filled in below before any notice can
    // be sent.
    app::Listener second;
    app::Listener first = app::listener([&](const engine::Event&) {
        calls.push_back("first");
        // Removes second while the notice is still being delivered. It stands later in the list,
        // so it must be skipped in this very round, not just from the next one on.
        t.removeEventListener("transitionToComplete", second);
    });
    second = app::listener([&](const engine::Event&) { calls.push_back("second"); });
    t.addEventListener("transitionToComplete", first);
    // Adding the same listener again for the same event must not get it called twice.
    t.addEventListener("transitionToComplete", first);
    t.addEventListener("transitionToComplete", second);
    t.addEventListener("somethingElse", second);
    t.to(o, "x", 0, linearTo(1));
    run.frames(2);
    EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST(FluxTween, AGoneObjectsTweensAreCountedOutAndTouchNothing) {
    ComponentRun run;
    const int before = run.tweens().getActiveTweensCount();
    struct Case {
        const char* how;
        bool dispose;
    } cases[] = {{"disposed", true}, {"dropped without dispose", false}};
    for (const Case& c : cases) {
        auto o = run.makeObject();
        auto r = o->body()->addRectangle("r", 0, 0, 10, 10, {});
        const std::weak_ptr<engine::Rect> gone = r;
        Notices notices(*o->fluxTween());
        // Three states to clean up: this tween is running, the next waits behind it on the same
        // tag, and the third runs under another tag and group.
        o->fluxTween()->to(r, "fly", 100, linearTo(100));
        o->fluxTween()->to(o, "fly", 100, linearTo(100));
        o->fluxTween()->to(o, "spin", 100, {.to = {{"rotation", 90}}, .group = "gs"});
        run.advance(30);
        if (c.dispose)
            o->dispose();
        else
            o->removeSelf();
        // The test's own pointers have to go before the check below means anything; after that,
        // only a tween or the manager could still be keeping the rectangle alive.
        r.reset();
        o.reset();
        EXPECT_TRUE(gone.expired()) << c.how;
        // Checked before another frame runs, so the count has to be right as soon as the object is
        // gone.
        EXPECT_EQ(run.tweens().getActiveTweensCount(), before) << c.how;
        run.advance(300);
        EXPECT_TRUE(notices.seen.empty()) << c.how;
    }
}

TEST(FluxTween, ATweenWhoseTargetWentEndsUnheardAndCountsOut) {
    ComponentRun run;
    const int before = run.tweens().getActiveTweensCount();
    auto o = run.makeObject();
    Notices notices(*o->fluxTween());
    // The rectangle is passed on without a local pointer, so the test holds nothing that would
    // keep it alive once the body drops it.
    o->fluxTween()->to(o->body()->addRectangle("r", 0, 0, 1, 1, {}), "solo", 100, linearTo(5));
    o->fluxTween()->to(o, "solo", 100, linearTo(5)); // chained behind it: never starts
    o->body()->removeChild("r");
    // The chained tween is given up with the one ahead of it, although its own target is still
    // there, and both leave the count.
    run.advance(300);
    EXPECT_TRUE(notices.seen.empty());
    EXPECT_EQ(run.tweens().getActiveTweensCount(), before);
    EXPECT_EQ(o->x, 0) << "the chained tween never ran";
}
