// SPDX-License-Identifier: GPL-3.0-or-later
// Tween groups: start values after the delay, easing by name, chaining, pause, stop, completion
// calls, take-over of properties, weak targets; all driven by elapsed times only.
#include "engine/tween_group.h"

#include "engine/errors.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A game object's plain numeric fields as a tween target.
struct Fields : TweenTarget {
    std::map<std::string, double> values{{"speed", 0}, {"glow", 0}};
    double tweenGet(const std::string& name) const override {
        auto it = values.find(name);
        if (it == values.end()) throw ProgrammingError("no field " + name);
        return it->second;
    }
    void tweenSet(const std::string& name, double v) override { values.at(name) = v; }
};

void run(TweenGroup& g, double ms, double frame = 1000.0 / 60) {
    for (double left = ms; left > 1e-9; left -= frame)
        g.update(std::min(frame, left));
}

} // namespace

TEST(TweenGroup, MovesFromTheValueAtTheRealStartWithQuadOutByDefault) {
    TweenGroup g;
    auto r = Rect::create(10, 10);
    auto t = g.to(r, 100, {{"x", 100}});
    t->delay(50);
    run(g, 30, 10);
    r->x = 20; // changed during the delay: the tween starts from here
    run(g, 20 + 50, 10);
    const double p = 0.5;
    EXPECT_NEAR(r->x, 20 + (1 - (1 - p) * (1 - p)) * 80, 1e-9);
    run(g, 50, 10);
    EXPECT_EQ(r->x, 100); // exactly the target at the end
    EXPECT_TRUE(t->finished());
    EXPECT_EQ(g.size(), 0u);
}

TEST(TweenGroup, TheStateDependsOnlyOnTheTimeGiven) {
    // The same 130 ms in different steps give the same value, the delay's remainder included.
    std::vector<double> results;
    for (double frame : {1.0, 10.0, 16.6666, 33.0, 130.0}) {
        TweenGroup g;
        auto r = Rect::create(10, 10);
        g.to(r, 100, {{"alpha", 0}})->ease("linear").delay(40);
        run(g, 130, frame);
        results.push_back(r->alpha);
    }
    for (double v : results)
        EXPECT_NEAR(v, 0.1, 1e-9);
}

TEST(TweenGroup, ASingleCompletionGetsTheTagAndTargetSeveralGetNothing) {
    TweenGroup g;
    auto r = Rect::create(10, 10);
    std::vector<std::string> calls;
    auto record = [&](std::string who) {
        return [&calls, who](const std::optional<std::string>& tag, const TweenTargetRef& target) {
            calls.push_back(who + ":" + tag.value_or("-") + (target.display() ? ":target" : ":-"));
        };
    };
    auto one = g.to(r, 10, {{"x", 1}});
    one->originalTag = "fade";
    one->onComplete(record("one"));
    auto two = g.to(r, 10, {{"y", 1}});
    two->originalTag = "grow";
    two->onComplete(record("a")).onComplete(record("b"));
    run(g, 20);
    EXPECT_EQ(calls, (std::vector<std::string>{"one:fade:target", "a:-:-", "b:-:-"}));
}

TEST(TweenGroup, AChainedTweenStartsInTheSameGroupWhenItsPredecessorFinishes) {
    TweenGroup g;
    auto r = Rect::create(10, 10);
    std::vector<std::string> calls;
    auto first = g.to(r, 100, {{"x", 100}});
    first->ease("linear").originalTag = "move";
    first->onComplete([&](auto& tag, auto&) { calls.push_back("first:" + tag.value_or("-")); });
    auto second = first->after(100, {{"x", 0}});
    second->ease("linear").originalTag = "move";
    second->onComplete([&](auto& tag, auto& target) {
        calls.push_back("second:" + tag.value_or("-") + (target.display() == r ? ":r" : ""));
    });
    EXPECT_EQ(g.size(), 1u);
    run(g, 100, 10);
    EXPECT_EQ(r->x, 100);
    // The first has a chain behind it, so its own call receives nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"first:-"}));
    EXPECT_FALSE(second->started());
    run(g, 50, 10); // joined during the last advance: it moves from the next one on
    EXPECT_NEAR(r->x, 50, 1e-9);
    run(g, 50, 10);
    EXPECT_EQ(calls, (std::vector<std::string>{"first:-", "second:move:r"}));
}

TEST(TweenGroup, PausedTweensKeepTheirProgressAndStoppedOnesNeverComplete) {
    TweenGroup g;
    auto r = Rect::create(10, 10);
    int completions = 0;
    auto paused = g.to(r, 100, {{"x", 100}});
    paused->ease("linear").onComplete([&](auto&, auto&) { ++completions; });
    run(g, 50, 10);
    paused->pause();
    run(g, 500, 10);
    EXPECT_NEAR(r->x, 50, 1e-9);
    paused->resume();
    run(g, 50, 10);
    EXPECT_EQ(r->x, 100);
    EXPECT_EQ(completions, 1);

    auto stopped = g.to(r, 100, {{"y", 100}});
    stopped->onComplete([&](auto&, auto&) { ++completions; });
    auto chained = stopped->after(100, {{"y", -100}});
    run(g, 20, 10);
    const double y = r->y;
    stopped->stop();
    run(g, 500, 10);
    EXPECT_EQ(r->y, y);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(chained->started());
    EXPECT_EQ(g.size(), 0u);

    // A chained tween stopped before its turn does not start when its predecessor finishes.
    auto lead = g.to(r, 10, {{"x", 0}});
    auto follower = lead->after(10, {{"x", 500}});
    follower->stop();
    run(g, 100, 10);
    EXPECT_EQ(r->x, 0);
    EXPECT_FALSE(follower->started());
}

TEST(TweenGroup, ANewerMovingTweenTakesOverThePropertiesItShares) {
    TweenGroup g;
    auto r = Rect::create(10, 10);
    bool olderDone = false;
    auto older = g.to(r, 100, {{"x", 100}, {"y", 100}});
    older->ease("linear").onComplete([&](auto&, auto&) { olderDone = true; });
    run(g, 50, 10);
    auto newer = g.to(r, 100, {{"x", -100}});
    newer->ease("linear").delay(20);
    run(g, 10, 10);
    // Not moving yet: the older tween still drives x.
    EXPECT_EQ(older->properties(), (std::vector<std::string>{"x", "y"}));
    run(g, 10, 10);
    EXPECT_NEAR(r->x, 70, 1e-9);
    EXPECT_EQ(older->properties(), (std::vector<std::string>{"y"}));
    run(g, 30, 10);
    EXPECT_EQ(r->y, 100);
    EXPECT_TRUE(olderDone); // losing a property does not cancel its completion
    EXPECT_NEAR(r->x, 70 + (-100 - 70) * 0.3, 1e-9);

    // Another object's tweens and another group's tweens are left alone.
    TweenGroup other;
    auto s = Rect::create(10, 10);
    auto mine = g.to(s, 100, {{"x", 10}});
    auto theirs = other.to(r, 100, {{"x", 10}});
    run(g, 10);
    other.update(10);
    EXPECT_EQ(mine->properties(), (std::vector<std::string>{"x"}));
    EXPECT_EQ(newer->properties(), (std::vector<std::string>{"x"}));
}

TEST(TweenGroup, AZeroDurationTweenEndsOnItsFirstStepAtItsTargets) {
    TweenGroup g;
    auto r = Rect::create(10, 10);
    bool done = false;
    g.to(r, 0, {{"xScale", 3}, {"alpha", 0.5}})->onComplete([&](auto&, auto&) { done = true; });
    EXPECT_FALSE(done);
    g.update(0);
    EXPECT_TRUE(done);
    EXPECT_EQ(r->xScale, 3);
    EXPECT_EQ(r->alpha, 0.5);
}

TEST(TweenGroup, PlainFieldsAreTargetsTooAndAGoneTargetEndsItsTweensQuietly) {
    TweenGroup g;
    auto fields = std::make_shared<Fields>();
    g.to(fields, 100, {{"speed", 10}})->ease("linear");
    run(g, 50, 10);
    EXPECT_NEAR(fields->values["speed"], 5, 1e-9);
    EXPECT_THROW(g.to(fields, 100, {{"nothing", 1}}), ProgrammingError);
    EXPECT_THROW(g.to(Rect::create(1, 1), 100, {{"nothing", 1}}), ProgrammingError);
    EXPECT_THROW(g.to(fields, 100, {{"speed", 1}})->ease("wobbly"), ProgrammingError);

    // Its target gone, a tween leaves its group: no completion call, nothing chained behind it.
    auto r = Rect::create(10, 10);
    std::vector<std::string> calls;
    g.to(r, 100, {{"x", 100}})->onComplete([&](auto&, auto& target) {
        calls.push_back(target.expired() ? "gone" : "alive");
    });
    auto s = Rect::create(10, 10);
    g.to(s, 100, {{"x", 100}})->after(fields, 10, {{"glow", 1}});
    r.reset();
    s.reset();
    run(g, 200, 10);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(fields->values["glow"], 0);
    EXPECT_EQ(g.size(), 0u);
}

TEST(TweenGroup, CompletionCallsMayStartAndStopTweensOfTheirGroup) {
    TweenGroup g;
    auto r = Rect::create(10, 10);
    TweenPtr victim = g.to(r, 1000, {{"y", 100}});
    TweenPtr restarted;
    g.to(r, 10, {{"x", 5}})->onComplete([&](auto&, auto&) {
        victim->stop();
        restarted = g.to(r, 10, {{"x", 50}});
    });
    g.update(10);
    EXPECT_TRUE(victim->stopped());
    ASSERT_TRUE(restarted);
    EXPECT_FALSE(restarted->started());
    g.update(10);
    EXPECT_EQ(r->x, 50);
    EXPECT_EQ(g.size(), 0u);
}
