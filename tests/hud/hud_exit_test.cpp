// SPDX-License-Identifier: GPL-3.0-or-later
// The exit button: pop-in and shrink-out, the press that sends "exitButtonTouched" when its
// animation ends, and the back key, which never closes the app once the HUD exists.
#include "tests/hud/hud_fixture.h"

#include "app/hud/hud_exit.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::TouchPhase;
using hud_testing::HudRun;

// The sound trace is matched on the whole path, folder and extension included, so this must equal
// the path the button requests.
const char* const kClick = "sounds/sfx_button_01.mp3";

class Exit {
public:
    // The view is fetched once and kept, which lets the tests read its scale and alpha directly
    // after show() or hide(), before a frame has run.
    Exit() : run_(), view_(run_.hud().exitButton().view()) {}
    HudRun& run() { return run_; }
    app::hud::ExitButton& button() { return run_.hud().exitButton(); }
    engine::Group& view() { return *view_; }
    // The view's own x and y serve as HUD-layer points, which touch() expects. Each call runs one
    // frame, so a press and its release are never in the same frame.
    void press() { run_.touch(TouchPhase::Began, view_->x, view_->y); }
    void release() { run_.touch(TouchPhase::Ended, view_->x, view_->y); }
    // 700 ms outlasts the pop-in, so the button is at full scale and no longer showing when this
    // returns.
    void shown() {
        button().show();
        run_.advance(700);
    }
    int events() const { return run_.eventCount("exitButtonTouched"); }
    // With no event yet this gives -1, which lies below any clock time, so a "not before" check
    // fails instead of reading the back of an empty vector.
    double lastEventTime() const {
        const auto times = run_.eventTimes("exitButtonTouched");
        return times.empty() ? -1 : times.back();
    }

private:
    // Must stay declared before view_: members are built in declaration order, and view_ is taken
    // from this run's HUD.
    HudRun run_;
    std::shared_ptr<engine::Group> view_;
};

TEST(HudExitTest, StartsHiddenAndAHiddenButtonTakesNoTouch) {
    Exit exit;
    EXPECT_EQ(exit.run().logCount("Exit init"), 1);
    EXPECT_FALSE(exit.view().isVisible);
    exit.press();
    exit.release();
    // Longer than the 620 ms a press takes to send its event, so a late event would be counted
    // too.
    exit.run().advance(1000);
    EXPECT_EQ(exit.run().logCount("Exit touched"), 0);
    EXPECT_EQ(exit.events(), 0);
}

TEST(HudExitTest, ShowPopsInOnceAndAVisibleButtonIsLeftAlone) {
    Exit exit;
    exit.button().show();
    EXPECT_TRUE(exit.view().isVisible);
    // Read before any frame runs: show() itself sets the starting scale, it does not wait for the
    // animation.
    EXPECT_EQ(exit.view().xScale, 0.2);
    EXPECT_TRUE(exit.button().isShowing());
    exit.run().advance(700);
    EXPECT_EQ(exit.view().xScale, 1);
    EXPECT_EQ(exit.view().alpha, 1);
    EXPECT_FALSE(exit.button().isShowing());
    exit.button().show();
    // A pop-in started again would have put the scale back to 0.2 by now.
    EXPECT_EQ(exit.view().xScale, 1);
    EXPECT_FALSE(exit.button().isShowing());
}

TEST(HudExitTest, ShowDuringAHideBringsTheButtonBackWithAFullPopIn) {
    Exit exit;
    exit.shown();
    exit.button().hide();
    // 200 ms of waiting and then 250 ms of shrinking.
    exit.run().advance(450); // shrinking
    ASSERT_LT(exit.view().xScale, 1);
    exit.button().show();
    EXPECT_EQ(exit.view().xScale, 0.2);
    EXPECT_FALSE(exit.button().isHiding());
    // Long enough for what was left of the hide to run out as well; had show() not cancelled it,
    // the button would end up hidden.
    exit.run().advance(1500);
    EXPECT_TRUE(exit.view().isVisible);
    EXPECT_EQ(exit.view().xScale, 1);
    EXPECT_EQ(exit.view().alpha, 1);
}

TEST(HudExitTest, HideOnAHiddenButtonChangesNothing) {
    Exit exit;
    exit.button().hide();
    EXPECT_FALSE(exit.button().isHiding());
    exit.run().advance(1000);
    EXPECT_FALSE(exit.view().isVisible);
    EXPECT_EQ(exit.view().xScale, 1);
    EXPECT_EQ(exit.view().alpha, 1);
}

// The scene that hid the button listens for the exit no longer: a press that stopped the shrink
// would leave a button on screen that does nothing.
TEST(HudExitTest, APressWhileShrinkingIsPassedOverAndTheButtonFinishesHiding) {
    for (const double after : {100.0, 450.0}) { // in the 200 ms wait, and shrinking
        SCOPED_TRACE(after);
        Exit exit;
        exit.shown();
        exit.button().hide();
        exit.run().advance(after);
        exit.press();
        exit.release();
        exit.run().advance(2000);
        EXPECT_FALSE(exit.view().isVisible);
        EXPECT_FALSE(exit.button().isHiding());
        EXPECT_EQ(exit.events(), 0);
        EXPECT_TRUE(exit.run().sounds("play", kClick).empty());
        // The touch did arrive and was logged; what is missing is everything after that, the click
        // and the event.
        EXPECT_EQ(exit.run().logCount("Exit touched phase=began"), 1);

        // The same button is used again, to prove that the ignored press left no state behind that
        // blocks the next one.
        exit.shown();
        exit.press();
        exit.run().advance(1000);
        EXPECT_EQ(exit.events(), 1) << "shown again, it works";
    }
}

TEST(HudExitTest, ASecondPressWithin620MsRestartsThePressAndOnlyOneEventFollowsIt) {
    Exit exit;
    exit.shown();
    exit.press();
    exit.release();
    exit.run().advance(300);
    const double second = exit.run().rt().now();
    exit.press();
    exit.release();
    exit.run().advance(2000);
    EXPECT_EQ(exit.events(), 1);
    // The first press alone would send its event about 620 ms after its start, roughly 300 ms too
    // early for this check. The tiny allowance covers rounding in the summed frame times.
    EXPECT_GE(exit.lastEventTime(), second + 620 - 1e-6);
}

struct BackKeyCase {
    const char* name;
    bool visible;
    std::size_t clicks;
};
class HudExitBackKeyTest : public ::testing::TestWithParam<BackKeyCase> {};

TEST_P(HudExitBackKeyTest, BackKeySendsTheEventAtOnceClicksOnlyWhenVisibleAndKeepsTheAppOpen) {
    Exit exit;
    if (GetParam().visible) exit.shown();
    exit.run().backKey();
    // No advance() comes before this check: the key does not wait for a press animation, and the
    // two frames of backKey() are enough.
    EXPECT_EQ(exit.events(), 1);
    EXPECT_EQ(exit.run().sounds("play", kClick).size(), GetParam().clicks);
    EXPECT_FALSE(exit.run().rt().quitting());
}

// The generated name becomes part of the test's name, where gtest accepts only letters, digits and
// underscores, and no duplicates.
INSTANTIATE_TEST_SUITE_P(Visibility, HudExitBackKeyTest,
                         ::testing::Values(BackKeyCase{"hidden", false, 0}, BackKeyCase{"visible", true, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HudExitTest, OtherKeysAndPhasesAreLeftAlone) {
    Exit exit;
    // Going down alone sends nothing, so in backKey() it is the "up" that counts, and one full key
    // press gives one event.
    exit.run().key("back", "down");
    exit.run().key("f11", "up");
    EXPECT_EQ(exit.events(), 0);
}

TEST(HudExitTest, APressFollowedByTheBackKeySendsTwoEvents) {
    Exit exit;
    exit.shown();
    exit.press();
    exit.release();
    exit.run().backKey();
    EXPECT_EQ(exit.events(), 1); // the key's, at once
    exit.run().advance(1000);
    EXPECT_EQ(exit.events(), 2);
}

TEST(HudExitTest, APressCuttingThePopInShortStillEndsFullyOpaque) {
    Exit exit;
    // A new view starts with alpha 1, so the button is shown and hidden first; only then does the
    // pop-in start from a faded view and the check on alpha mean something.
    exit.shown();
    exit.button().hide();
    exit.run().advance(1000); // hidden, faded out
    exit.button().show();
    exit.press();
    exit.release();
    exit.run().advance(1000);
    EXPECT_EQ(exit.view().alpha, 1);
    EXPECT_EQ(exit.view().xScale, 1);
}

} // namespace
