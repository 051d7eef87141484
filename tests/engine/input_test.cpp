// SPDX-License-Identifier: GPL-3.0-or-later
// Touch delivery: top-down, consumption, app-wide listeners last, capture, taps, keys.
#include "tests/support/sim_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

using namespace engine;
using testing_support::SimRuntime;

namespace {

// A scene whose listeners write "name:phase" into one log, so a test can compare the whole route
// of a touch. With centres at 100 and 120 and sides of 100, `below` spans x 50 to 150 and `above`
// x 70 to 170, both y 50 to 150. So x 110 hits both, x 60 only `below`, and (400, 300) neither.
// The listeners capture `this`, so a scene must stay where it was built.
struct Scene2 {
    SimRuntime sim;
    std::vector<std::string> log;
    std::shared_ptr<Group> group;
    std::shared_ptr<Rect> below, above;

    // Two overlapping rectangles in a group, each logging its touches.
    explicit Scene2(bool aboveConsumes) {
        group = sim->newGroup();
        below = sim->newRect(100, 100, 100, 100, group.get());
        // Created after `below` in the same group, which puts it on top; the expected logs rest on
        // this order.
        above = sim->newRect(120, 100, 100, 100, group.get());
        listen(below, "below", false);
        listen(above, "above", aboveConsumes);
        listen(group, "group", false);
        sim->addTouchListener([this](TouchEvent& e) {
            // A target still alive at this stage would add "!target" to the entry, so every plain
            // "app:began" expected below also checks that app-wide listeners get an event without
            // a target.
            log.push_back(std::string("app:") + toString(e.phase) + (e.target.expired() ? "" : "!target"));
            return false;
        });
    }
    void listen(const DisplayPtr& o, std::string name, bool consume) {
        // The name and the answer are captured by value, since the listener outlives this call.
        o->addTouchListener([this, name, consume](TouchEvent& e) {
            log.push_back(name + ":" + toString(e.phase));
            return consume;
        });
    }
};

} // namespace

// Nobody consumes here, so the log shows the full route: the overlapping objects from the top,
// their group once, then the app.
TEST(Input, TouchesGoTopDownThenToTheGroupThenAppWide) {
    Scene2 s(false);
    s.sim.touch(TouchPhase::Began, 110, 100);
    EXPECT_EQ(s.log, (std::vector<std::string>{"above:began", "below:began", "group:began", "app:began"}));
}

// The first touch stops at `above`, adding one entry. The second uses another finger, as the first
// is still down, and runs through `below`, the group and the app because none of them returns
// true.
TEST(Input, ATrueResultEndsTheJourney) {
    Scene2 s(true);
    s.sim.touch(TouchPhase::Began, 110, 100);
    s.sim.touch(TouchPhase::Began, 60, 100, 2); // only `below` lies there
    EXPECT_EQ(s.log, (std::vector<std::string>{"above:began", "below:began", "group:began", "app:began"}));
}

// Only the front of the log is checked: it names the first object to be hit, while what follows
// depends on who consumes.
TEST(Input, InvisibleObjectsTakeTouchesOnlyWhenHitTestable) {
    Scene2 s(true);
    s.above->isVisible = false;
    s.sim.touch(TouchPhase::Began, 110, 100);
    EXPECT_EQ(s.log.front(), "below:began");
    s.log.clear();
    s.above->isHitTestable = true;
    s.sim.touch(TouchPhase::Began, 110, 100);
    EXPECT_EQ(s.log.front(), "above:began");
    s.log.clear();
    s.above->isVisible = true;
    s.above->alpha = 0; // transparent but hit-testable: still hit
    s.sim.touch(TouchPhase::Began, 110, 100);
    EXPECT_EQ(s.log.front(), "above:began");
}

TEST(Input, ATouchOnWhatAMaskHidesPassesOnlyWhereTheObjectAsksForIt) {
    // `above` spans x 70..170; a mask that shows only its left half hides x 120..170.
    Scene2 s(true);
    // Starts with every byte 0, which hides everything; the loop then sets all four channels to
    // 255 in columns 0 to 49. The mask is as large as `above`, so column 50 falls on x 120: a
    // touch at 140 meets column 70, hidden, and one at 110 column 40, shown.
    auto mask = std::make_shared<Bitmap>(100, 100, std::vector<std::uint8_t>(100 * 100 * 4, 0));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 50; ++x)
            for (int c = 0; c < 4; ++c)
                mask->pixels()[(y * 100 + x) * 4 + c] = 255;
    s.above->mask = mask;
    s.sim.touch(TouchPhase::Began, 140, 100);
    EXPECT_EQ(s.log, (std::vector<std::string>{"above:began"})) << "a mask alone takes touches";
    s.log.clear();
    // The mask affects hit testing only once this flag is set; the same point that hit `above`
    // before now falls through to `below`.
    s.above->isHitTestMasked = true;
    s.sim.touch(TouchPhase::Began, 140, 100, 2);
    EXPECT_EQ(s.log.front(), "below:began");
    s.log.clear();
    s.sim.touch(TouchPhase::Began, 110, 100, 3); // where the mask shows
    EXPECT_EQ(s.log, (std::vector<std::string>{"above:began"}));
}

TEST(Input, ACapturedTouchReachesItsObjectWhereverItGoes) {
    Scene2 s(false);
    // The capture is set before the finger comes down and still holds for its began, though (400,
    // 300) lies outside `below`. `below` returns false, yet neither the group nor the app hears
    // anything: a captured touch goes to its captor alone.
    s.sim->touches().setFocus(s.below, 1);
    s.sim.touch(TouchPhase::Began, 400, 300);
    s.sim.touch(TouchPhase::Moved, 150, 100); // over `above`
    s.sim.touch(TouchPhase::Ended, 0, 0);
    EXPECT_EQ(s.log, (std::vector<std::string>{"below:began", "below:moved", "below:ended"}));
    s.log.clear();
    s.sim.touch(TouchPhase::Began, 400, 300); // the capture ended with its touch
    EXPECT_EQ(s.log, (std::vector<std::string>{"app:began"}));
}

TEST(Input, ListenersAddedOrRemovedDuringDispatchTakeEffectSafely) {
    SimRuntime sim;
    auto top = sim->newRect(100, 100, 50, 50);
    auto bottom = sim->newRect(100, 100, 50, 50);
    // `bottom` was created last and so would lie on top; without this it would get the touch first
    // and the test would prove nothing.
    bottom->toBack();
    int bottomCalls = 0;
    ListenerId bottomId = bottom->addTouchListener([&](TouchEvent&) {
        ++bottomCalls;
        return false;
    });
    top->addTouchListener([&](TouchEvent&) {
        // Removes a listener further down the route of the touch being delivered. It must not be
        // called any more, even though dispatch had begun before the removal.
        bottom->removeTouchListener(bottomId);
        top->removeSelf(); // the object removes itself while handling its own touch
        return false;
    });
    sim.touch(TouchPhase::Began, 100, 100);
    EXPECT_EQ(bottomCalls, 0);
    EXPECT_EQ(top->parent(), nullptr);
}

TEST(Input, TapsComeFromShortTouchesOnTheSameSpot) {
    SimRuntime sim;
    auto r = sim->newRect(100, 100, 100, 100);
    int taps = 0;
    r->addTapListener([&](TapEvent& e) {
        ++taps;
        EXPECT_EQ(e.target.lock(), r);
        return true;
    });
    sim.tap(100, 100);
    EXPECT_EQ(taps, 1);
    sim.touch(TouchPhase::Began, 100, 100);
    // The finger returns to its start before the release, so the distance that counts is the one
    // reached on the way, not the one between press and release.
    sim.touch(TouchPhase::Moved, 130, 100); // travelled too far
    sim.touch(TouchPhase::Ended, 100, 100);
    EXPECT_EQ(taps, 1);
}

// A tap is for what the finger began on. Two side-by-side objects, `left` and `right`, and
// `over`, which lies on both; each logs its taps. What a press takes is set per case.
TEST(Input, ATapGoesOnlyToWhatTheFingerBeganOn) {
    using P = TouchPhase;
    // One case's runtime, its rectangles by name, and the tap log. The listeners refer back to it
    // by reference, so it must outlive their calls.
    struct World {
        SimRuntime sim;
        std::map<std::string, std::shared_ptr<Rect>> rects;
        std::vector<std::string> taps;
    };
    struct Case {
        const char* what;
        std::set<std::string> pressTakers; // whose touch handler takes the press
        std::string captor;                // who captures the finger as it is pressed
        std::function<void(World&)> play;
        std::vector<std::string> taps;
    };
    // The height is fixed at 160, the centre line of all three rectangles; only x decides which of
    // them lie under the finger.
    const auto tapAt = [](double x) { return [x](World& w) { w.sim.tap(x, 160); }; };
    const std::vector<Case> cases{
        {"on one object", {"left"}, "", tapAt(200), {"left"}},
        {"wandering over to the next object",
         {"left"},
         "",
         [](World& w) {
             // x 226 lies on `left` alone, while 234 lies on both `left` and `over`. The press was
             // never on `over`, and `over` now covers `left`, so neither gets the tap.
             w.sim.touch(P::Began, 226, 160);
             w.sim.touch(P::Ended, 234, 160); // onto `over`
         },
         {}},
        {"what lies beneath the object that took the press", {"over"}, "", tapAt(245), {"over"}},
        {"what lies beneath an object that let the press pass", {}, "", tapAt(245), {"over", "right", "app"}},
        {"something come between",
         {"left"},
         "",
         [](World& w) {
             w.sim.touch(P::Began, 200, 160);
             w.rects["left"]->toFront(); // still the same object: not between
             // Spans x 175 to 225, right over the release point, and was not there at the press.
             // It has no tap listener, yet `left` beneath it must not get the tap.
             auto cover = w.sim->newRect(200, 160, 50, 50);
             cover->addTouchListener([](TouchEvent&) { return true; });
             w.sim.touch(P::Ended, 200, 160);
         },
         {}},
        {"a press taken by what is gone before the release",
         {"over"},
         "",
         [](World& w) {
             // At x 245 `right` lies under `over`. Once `over` is gone the release lands on
             // `right`, which must not take it for a tap of its own.
             w.sim.touch(P::Began, 245, 160);
             w.rects["over"]->removeSelf(); // a modal layer closed under the finger
             w.sim.touch(P::Ended, 245, 160);
         },
         {}},
        {"a captured finger, its captor alone", {"right"}, "right", tapAt(245), {"right"}},
        {"a captured finger whose captor is gone",
         {"right"},
         "right",
         [](World& w) {
             // `over` is on top here but lets the press pass, so `right` gets it and captures the
             // finger. With the captor removed, the tap must not go to `over` either, nor to the
             // app.
             w.sim.touch(P::Began, 245, 160);
             w.rects["right"]->removeSelf();
             w.sim.touch(P::Ended, 245, 160);
         },
         {}},
        {"the app-wide listeners, when no object took the press", {}, "", tapAt(100), {"app"}},
        {"the app-wide listeners, not when an object took it", {"left"}, "", tapAt(200), {"left"}},
    };
    for (const Case& c : cases) {
        // A fresh world for each case, since cases remove and reorder rectangles.
        World w;
        const auto add = [&](const std::string& name, double x, double width) {
            auto r = w.sim->newRect(x, 160, width, 100);
            w.rects[name] = r;
            r->addTouchListener([&w, name, c](TouchEvent& e) {
                // Captures during the press itself, with the event's own finger id, so the rest of
                // that touch belongs to this rectangle.
                if (e.phase == P::Began && name == c.captor) w.sim->touches().setFocus(w.rects[name], e.id);
                // The answer is the same for every phase, so a taker of the press also consumes
                // the moves and the end.
                return c.pressTakers.count(name) > 0;
            });
            r->addTapListener([&w, name](TapEvent&) {
                w.taps.push_back(name);
                return false; // so that every object that hears the tap shows in the log
            });
        };
        add("left", 200, 80);  // 160 to 240
        add("right", 280, 80); // 240 to 320
        add("over", 240, 20);  // 230 to 250, on both
        // Returning true ends the tap here. Since the rectangles' tap listeners return false,
        // "app" comes after them in the log when no one took the press.
        w.sim->touches().appTapListeners.add([&w](TapEvent&) {
            w.taps.push_back("app");
            return true;
        });
        c.play(w);
        EXPECT_EQ(w.taps, c.taps) << c.what;
    }
}

// A finger's moves, end and cancel reach the app only after its began: a stray "ended" must not
// press a button, and a stray "moved" must not drag or flick anything.
TEST(Input, EventsOfATouchNeverSeenToBeginAreDropped) {
    using P = TouchPhase;
    struct Step {
        P phase;
        TouchId id;
    };
    // Steps are played in order at one spot, and `heard` is the complete log. A release counts
    // only for the finger that began: with finger 2 down, an end from finger 1 leaves just "began
    // 2".
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> heard;
    } cases[] = {
        {"moved alone", {{P::Moved, 1}}, {}},
        {"ended alone", {{P::Ended, 1}}, {}},
        {"cancelled alone", {{P::Cancelled, 1}}, {}},
        {"another finger's release", {{P::Began, 2}, {P::Ended, 1}}, {"began 2"}},
        {"after its end",
         {{P::Began, 1}, {P::Ended, 1}, {P::Moved, 1}, {P::Ended, 1}},
         {"began 1", "ended 1", "tap"}},
        {"after its cancel", {{P::Began, 1}, {P::Cancelled, 1}, {P::Ended, 1}}, {"began 1", "cancelled 1"}},
        {"a whole touch",
         {{P::Began, 3}, {P::Moved, 3}, {P::Ended, 3}},
         {"began 3", "moved 3", "ended 3", "tap"}},
    };
    for (const Case& c : cases) {
        SimRuntime sim;
        std::vector<std::string> heard;
        auto r = sim->newRect(240, 160, 200, 200);
        r->addTouchListener([&](TouchEvent& e) {
            heard.push_back(std::string(toString(e.phase)) + " " + std::to_string(e.id));
            return true;
        });
        r->addTapListener([&](TapEvent&) {
            heard.push_back("tap");
            return true;
        });
        // No expected log contains an "app-wide" entry: the rectangle consumes what it hears, so
        // an entry here would mean that a stray event had slipped past it to the app.
        sim->addTouchListener([&](TouchEvent& e) {
            heard.push_back(std::string("app-wide ") + toString(e.phase));
            return true;
        });
        for (const Step& s : c.steps)
            sim.touch(s.phase, 240, 160, s.id);
        EXPECT_EQ(heard, c.heard) << c.what;
    }
}

// A capture set for a finger does not make that finger's stray moves reach the object.
TEST(Input, ACapturedTouchThatNeverBeganIsDroppedToo) {
    Scene2 s(false);
    s.sim->touches().setFocus(s.below, 4);
    s.sim.touch(TouchPhase::Moved, 150, 100, 4);
    s.sim.touch(TouchPhase::Ended, 150, 100, 4);
    EXPECT_TRUE(s.log.empty());
    // The stray end did not use up the capture: the began is outside `below` and still reaches it.
    s.sim.touch(TouchPhase::Began, 400, 300, 4);
    EXPECT_EQ(s.log, (std::vector<std::string>{"below:began"}));
}

TEST(Input, AnUnhandledBackKeyLeavesTheAppAHandledOneDoesNot) {
    SimRuntime sim;
    bool handle = true;
    // Reads `handle` by reference, so flipping the flag below changes the answer without a second
    // listener. The two halves send the same key and differ only in whether it is reported as
    // handled.
    sim->addKeyListener([&](const KeyEvent& k) { return handle && k.keyName == "back"; });
    sim->inject(KeyInput{{"back", "up"}});
    sim->advance(20);
    EXPECT_FALSE(sim->quitting());
    handle = false;
    sim->inject(KeyInput{{"back", "up"}});
    sim->advance(20);
    EXPECT_TRUE(sim->quitting());
}
