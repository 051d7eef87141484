// SPDX-License-Identifier: GPL-3.0-or-later
// The touch manager through the platform's input path: the single-touch rule with several
// fingers, focus over empty space and over other objects, registrations, and objects that go.
// Every finger has its own id, as the platform gives them.
#include "tests/services/core_fixture.h"

#include <gtest/gtest.h>

#include <utility>

using namespace engine;
using app::services::TouchManager;
using core_testing::CoreRun;

namespace {

struct Board {
    CoreRun run;
    std::vector<std::string> seen;

    TouchManager& tm() { return run.touches(); }

    // A 60-point square centred on (x, y), registered with a recording handler. With `focus` the
    // handler takes focus on "began" and gives it up on "ended", the usual pattern.
    std::shared_ptr<Rect> square(const std::string& name, double x, double y, bool focus = false,
                                 bool consume = true) {
        auto r = run.rt().newRect(x, y, 60, 60);
        r->name = name;
        tm().addEventListener(r, recorder(name, focus, consume));
        return r;
    }
    app::TouchHandler recorder(const std::string& name, bool focus = false, bool consume = true) {
        return [this, name, focus, consume](TouchEvent& e) {
            seen.push_back(describe(name, e));
            if (focus && e.phase == TouchPhase::Began) tm().setFocus(e.target.lock());
            if (focus && e.phase == TouchPhase::Ended) tm().removeFocus(e.target.lock());
            return consume;
        };
    }
    static std::string describe(const std::string& who, const TouchEvent& e) {
        std::string line = who + ":" + toString(e.phase) + ":" + std::to_string(e.id);
        if (e.isFocused) line += ":focused";
        if (auto t = e.target.lock()) line += ":target=" + t->name;
        if (auto d = e.dispatcher.lock()) line += ":dispatcher=" + d->name;
        return line;
    }
    std::vector<std::string> take() { return std::exchange(seen, {}); }
};

using Lines = std::vector<std::string>;

// Records what reaches an object through its own touch().
class Pad : public Group, public app::services::Touchable {
public:
    static std::shared_ptr<Pad> create(std::vector<std::string>& log) {
        auto p = std::make_shared<Pad>(log);
        p->insert(Rect::create(60, 60));
        return p;
    }
    explicit Pad(std::vector<std::string>& log) : log_(log) {}
    bool touch(TouchEvent& e) override {
        log_.push_back(std::string("pad:") + toString(e.phase));
        return true;
    }

private:
    std::vector<std::string>& log_;
};

} // namespace

TEST(TouchManager, OnlyTheFingerThatBeganLastIsServed) {
    Board b;
    b.square("P", 100, 100, /*focus=*/true);
    b.square("Q", 300, 100);

    // A presses P (P takes focus for A), then B presses Q: A's move and release reach nobody.
    b.run.touch(TouchPhase::Began, 100, 100, 1);
    b.run.touch(TouchPhase::Began, 300, 100, 2);
    b.run.touch(TouchPhase::Moved, 110, 100, 1);
    b.run.touch(TouchPhase::Ended, 110, 100, 1);
    EXPECT_EQ(b.take(), (Lines{"P:began:1:target=P", "Q:began:2:target=Q"}));
    b.run.touch(TouchPhase::Ended, 300, 100, 2);
    b.take();

    // B lifts while A is still down: no touch is current then, so A is served again.
    b.run.touch(TouchPhase::Began, 100, 100, 3);
    b.run.touch(TouchPhase::Began, 300, 100, 4);
    b.run.touch(TouchPhase::Ended, 300, 100, 4);
    b.run.touch(TouchPhase::Moved, 100, 100, 3);
    b.run.touch(TouchPhase::Ended, 100, 100, 3);
    EXPECT_EQ(b.take(), (Lines{"P:began:3:target=P", "Q:began:4:target=Q", "Q:ended:4:target=Q",
                               "P:moved:3:focused:target=P", "P:ended:3:focused:target=P"}));
    EXPECT_FALSE(b.tm().currentTouchId());

    // ... until some finger begins anew.
    b.run.touch(TouchPhase::Began, 100, 100, 5);
    b.run.touch(TouchPhase::Began, 300, 100, 6);
    b.run.touch(TouchPhase::Ended, 100, 100, 5);
    EXPECT_EQ(b.take(), (Lines{"P:began:5:target=P", "Q:began:6:target=Q"}));
}

TEST(TouchManager, AFocusedTouchFollowsTheFingerOverEmptySpaceAndOverAnotherObject) {
    Board b;
    auto p = b.square("P", 100, 100, /*focus=*/true);
    b.square("Q", 300, 100);

    b.run.touch(TouchPhase::Began, 100, 100, 1);
    EXPECT_EQ(b.tm().focusOf(1), p);
    b.run.touch(TouchPhase::Moved, 200, 250, 1); // over empty space: the app-wide hook delivers it
    b.run.touch(TouchPhase::Moved, 300, 100, 1); // over Q: Q's hook redirects it, Q is not called
    b.run.touch(TouchPhase::Ended, 300, 100, 1); // P's handler gives the focus up
    EXPECT_EQ(b.take(), (Lines{"P:began:1:target=P", "P:moved:1:focused:target=P:dispatcher=P",
                               "P:moved:1:focused:target=P", "P:ended:1:focused:target=P"}));
    EXPECT_EQ(b.tm().focusOf(1), nullptr);

    // The next touch starts without focus.
    b.run.touch(TouchPhase::Began, 300, 100, 2);
    b.run.touch(TouchPhase::Ended, 300, 100, 2);
    EXPECT_EQ(b.take(), (Lines{"Q:began:2:target=Q", "Q:ended:2:target=Q"}));
}

TEST(TouchManager, AHandlerThatDoesNotConsumeLetsTheTouchOnToTheObjectsBeneathAndTheAppWideListeners) {
    Board b;
    b.square("under", 100, 100);
    b.square("over", 110, 100, /*focus=*/false, /*consume=*/false);
    Lines appWide;
    b.run.rt().addTouchListener([&](TouchEvent& e) {
        appWide.push_back(toString(e.phase));
        return false;
    });
    b.run.touch(TouchPhase::Began, 105, 100, 1);
    EXPECT_EQ(b.take(), (Lines{"over:began:1:target=over", "under:began:1:target=under"}));
    EXPECT_TRUE(appWide.empty()); // `under` consumed it

    // A focused handler that does not consume may see the event again from each further hook.
    auto lone = b.square("lone", 400, 250, /*focus=*/false, /*consume=*/false);
    b.run.touch(TouchPhase::Began, 400, 250, 2);
    b.tm().setFocus(lone);
    b.take();
    b.run.touch(TouchPhase::Moved, 110, 100, 2); // over `over` and `under`, then app-wide
    EXPECT_EQ(b.take(), (Lines{"lone:moved:2:focused:target=lone", "lone:moved:2:focused:target=lone",
                               "lone:moved:2:focused:target=lone:dispatcher=lone"}));
}

TEST(TouchManager, RegistrationsOneHookPerObjectOwnTouchMethodAndRemoval) {
    Board b;
    auto p = b.square("P", 100, 100);
    b.tm().addEventListener(p, b.recorder("P2")); // the same object again: only the new handler
    EXPECT_EQ(b.run.ownListeners(), 1);
    EXPECT_TRUE(b.tm().hasEventLister(p));
    b.run.touch(TouchPhase::Began, 100, 100, 1);
    EXPECT_EQ(b.take(), (Lines{"P2:began:1:target=P"}));

    // Without a handler the object's own touch() is called.
    Lines padLog;
    auto pad = Pad::create(padLog);
    pad->x = 300;
    pad->y = 100;
    b.run.rt().stage().insert(pad);
    b.tm().addEventListener(pad);
    b.run.touch(TouchPhase::Began, 300, 100, 2);
    b.run.touch(TouchPhase::Ended, 300, 100, 2);
    EXPECT_EQ(padLog, (Lines{"pad:began", "pad:ended"}));
    EXPECT_THROW(b.tm().addEventListener(Rect::create(1, 1)), ProgrammingError);

    b.tm().removeEventListener(p);
    EXPECT_FALSE(b.tm().hasEventLister(p));
    EXPECT_EQ(b.run.ownListeners(), 1);
    b.run.touch(TouchPhase::Began, 100, 100, 3);
    EXPECT_TRUE(b.take().empty());

    // Removing what is not registered: the message, and nothing else changes.
    b.run.sim().clearTrace();
    b.tm().removeEventListener(p);
    const auto logs = b.run.logs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].rfind("touchmanager:", 0), 0u) << logs[0];
    EXPECT_NE(logs[0].find("\tThe handler does not exist, or has already been removed.\t"),
              std::string::npos);
    EXPECT_EQ(b.run.ownListeners(), 1);
    EXPECT_TRUE(b.tm().hasEventLister(pad));
}

TEST(TouchManager, FocusNeedsACurrentTouchAndARegisteredObject) {
    Board b;
    auto p = b.square("P", 100, 100);
    auto stranger = b.run.rt().newRect(300, 100, 60, 60);
    b.tm().setFocus(p); // no touch is current
    EXPECT_EQ(b.tm().focusOf(1), nullptr);

    b.run.touch(TouchPhase::Began, 400, 250, 1);
    b.tm().setFocus(stranger); // not registered
    EXPECT_EQ(b.tm().focusOf(1), nullptr);
    b.tm().setFocus(p);
    EXPECT_EQ(b.tm().focusOf(1), p);
    b.tm().removeFocus();
    b.tm().removeFocus(); // nothing left to remove
    EXPECT_EQ(b.tm().focusOf(1), nullptr);
}

TEST(TouchManager, ResetCurrentTouchIdServesAHeldFingerAgain) {
    Board b;
    b.square("P", 100, 100);
    b.square("Q", 300, 100);
    b.run.touch(TouchPhase::Began, 100, 100, 1);
    b.run.touch(TouchPhase::Began, 300, 100, 2);
    b.tm().resetCurrentTouchId(); // as a scene change does
    b.run.touch(TouchPhase::Moved, 100, 100, 1);
    b.run.touch(TouchPhase::Moved, 300, 100, 2);
    b.run.touch(TouchPhase::Began, 300, 100, 3);
    b.run.touch(TouchPhase::Moved, 100, 100, 1);
    EXPECT_EQ(b.take(), (Lines{"P:began:1:target=P", "Q:began:2:target=Q", "P:moved:1:target=P",
                               "Q:moved:2:target=Q", "Q:began:3:target=Q"}));
}

TEST(TouchManager, AnUnregisteredFocusedObjectKeepsItsFocusUntilRemoved) {
    Board b;
    auto p = b.square("P", 100, 100);
    b.run.touch(TouchPhase::Began, 100, 100, 1);
    b.tm().setFocus(p);
    b.tm().removeEventListener(p);
    b.run.touch(TouchPhase::Moved, 200, 250, 1);
    EXPECT_EQ(b.take(), (Lines{"P:began:1:target=P", "P:moved:1:focused:target=P:dispatcher=P"}));
}

TEST(TouchManager, NothingRunsForAnObjectThatIsGone) {
    Board b;
    auto p = b.square("P", 100, 100, /*focus=*/true);
    b.run.touch(TouchPhase::Began, 100, 100, 1);
    b.take();
    p->removeSelf();
    p.reset(); // freed while it holds the focus of a finger that is still down
    b.run.touch(TouchPhase::Moved, 200, 250, 1);
    b.run.touch(TouchPhase::Ended, 200, 250, 1);
    EXPECT_TRUE(b.take().empty());
    EXPECT_EQ(b.tm().focusOf(1), nullptr);
    EXPECT_EQ(b.run.ownListeners(), 0);
}

TEST(TouchManager, HandlersMayChangeRegistrationsWhileTheyAreCalled) {
    Board b;
    auto under = b.square("under", 100, 100);
    std::shared_ptr<Rect> over = b.run.rt().newRect(100, 100, 60, 60);
    over->name = "over";
    // `over` unregisters itself and `under` while the touch is on its way to `under`.
    b.tm().addEventListener(over, [&](TouchEvent& e) {
        b.seen.push_back(Board::describe("over", e));
        b.tm().removeEventListener(over);
        b.tm().removeEventListener(under);
        return false;
    });
    b.run.touch(TouchPhase::Began, 100, 100, 1);
    b.run.touch(TouchPhase::Began, 100, 100, 2);
    EXPECT_EQ(b.take(), (Lines{"over:began:1:target=over"}));
    EXPECT_EQ(b.run.ownListeners(), 0);
}
