// SPDX-License-Identifier: GPL-3.0-or-later
// The info button and its page: placing and popping in, the page over everything below the
// characters, its back button and the back key, each closing it once.
#include "tests/hud/hud_fixture.h"

#include "app/hud/hud_bubbles.h"
#include "app/hud/hud_exit.h"
#include "app/hud/hud_info.h"
#include "app/hud/hud_music.h"
#include "app/services/touchmanager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::TouchPhase;
using hud_testing::HudRun;

class Info {
public:
    // Each test makes its own Info and with it a whole new app, so no page, listener or trace line
    // carries over.
    HudRun& run() { return run_; }
    app::hud::InfoButton& info() { return run_.hud().infoButton(); }
    engine::Group& button() { return *info().button(); }
    // One child stays in the view when the page is closed and is taken off here: 0 means no page,
    // 4 a complete one.
    int pageObjects() { return info().view()->numChildren() - 1; }
    // Found by the file name of the Danish picture, as the fixture sets that language; null while
    // the page is closed.
    engine::DisplayPtr pagePicture() {
        for (const auto& c : info().view()->children())
            if (c->name == "images_dk/menu/info-screen-dk.jpg") return c;
        return nullptr;
    }
    // Waits for the pop-in to end and then taps. The tap's two frames are enough to open the page,
    // but its fade-in still has to run, so tests that need a finished page advance another 1100
    // ms.
    void open() {
        info().show("bottom");
        run_.advance(700);
        run_.tap(button().x, button().y);
    }

private:
    HudRun run_;
};

// The position is passed to show() and also names the test; the flag picks the expected
// coordinates.
struct PlaceCase {
    const char* position;
    bool bottom;
};
class HudInfoPlaceTest : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(HudInfoPlaceTest, ShowPlacesTheButtonAndPopsItIn) {
    Info t;
    t.info().show(GetParam().position);
    const double W = t.run().screen().width, H = t.run().screen().height;
    // At the bottom the centre lies at x 24.5 and 25 points above the lower edge; at the top it
    // lies 75 points in from the right edge and at y 25.
    EXPECT_DOUBLE_EQ(t.button().x, GetParam().bottom ? 41.0 / 2 + 4 : W - 75);
    EXPECT_DOUBLE_EQ(t.button().y, GetParam().bottom ? H - 42.0 / 2 - 4 : 42.0 / 2 + 4);
    EXPECT_TRUE(t.button().isVisible);
    EXPECT_EQ(t.button().xScale, 0.2);
    t.run().advance(700);
    EXPECT_EQ(t.button().xScale, 1);
    EXPECT_EQ(t.button().alpha, 1);
}

INSTANTIATE_TEST_SUITE_P(Positions, HudInfoPlaceTest,
                         ::testing::Values(PlaceCase{"bottom", true}, PlaceCase{"top", false}),
                         [](const auto& info) { return std::string(info.param.position); });

TEST(HudInfoTest, ShowAtAnotherPlaceMovesAtOnceAndPopsInAgain) {
    Info t;
    t.info().show("bottom");
    t.run().advance(700);
    t.info().show("bottom");
    EXPECT_EQ(t.button().xScale, 1); // same place: left alone
    t.info().show("top");
    EXPECT_DOUBLE_EQ(t.button().x, t.run().screen().width - 75);
    // Both the place and the starting scale are there without a frame in between: the move is not
    // animated, only the pop-in.
    EXPECT_EQ(t.button().xScale, 0.2);
}

// Differs from the exit button, whose show() breaks off a running hide and pops in again. Here the
// button still counts as being at "top", so the call is passed over.
TEST(HudInfoTest, ShowDuringAShrinkAtTheSamePlaceDoesNothingAndTheButtonEndsHidden) {
    Info t;
    t.info().show("top");
    t.run().advance(700);
    t.info().hide();
    t.run().advance(400);
    const double scale = t.button().xScale;
    t.info().show("top");
    // Exact equality holds because no frame has run since the scale was read.
    EXPECT_EQ(t.button().xScale, scale);
    t.run().advance(1000);
    EXPECT_FALSE(t.button().isVisible);
}

TEST(HudInfoTest, HideImmediatelyHidesAtOnceEvenDuringThePopIn) {
    Info t;
    t.info().show("bottom");
    t.run().advance(100);
    t.info().hide(true);
    EXPECT_FALSE(t.button().isVisible);
    // Runs past the time the pop-in would have ended, to show that it was stopped and does not
    // bring the button back.
    t.run().advance(1000);
    EXPECT_FALSE(t.button().isVisible);
}

TEST(HudInfoTest, TouchOpensThePageAtOnceOverTheCornerButtonsAndBelowTheBubbles) {
    Info t;
    t.open();
    EXPECT_EQ(t.run().sounds("play", "sounds/sfx_button_01.mp3").size(), 1u);
    ASSERT_TRUE(t.info().isPageOpen());
    ASSERT_EQ(t.pageObjects(), 4); // the cover that holds its touches, backdrop, picture, back button
    auto picture = t.pagePicture();
    ASSERT_TRUE(picture);
    const app::ScreenBounds& s = t.run().screen();
    // The picture is centred on content point (240, 160); taking off the screen's minimum turns
    // that into layer points.
    EXPECT_EQ(picture->x, 240 - s.xMin);
    EXPECT_EQ(picture->y, 160 - s.yMin);
    EXPECT_EQ(picture->width(), 700);
    t.run().advance(1100); // the backdrop, then the picture fade in
    EXPECT_EQ(picture->alpha, 1);
    const auto& layer = *t.run().hud().layer();
    // Children are drawn in index order, so the lower index lies underneath.
    EXPECT_LT(layer.indexOf(*t.info().view()), layer.indexOf(*t.run().hud().bubbles().view()));
}

TEST(HudInfoTest, NothingBelowThePageReactsWhileItIsOpen) {
    Info t;
    app::hud::Hud& hud = t.run().hud();
    hud.showMenuHUD();
    t.open();
    t.run().advance(1100);
    // The music button's place in the corner, now under the page. Without the cover this tap would
    // toggle it.
    t.run().tap(hud.musicHome().x, hud.musicHome().y);
    EXPECT_TRUE(hud.musicButton().showsOn()); // not toggled
    // A point on the page itself, away from its back button, must not close it either.
    t.run().tap(200, 200);
    EXPECT_TRUE(t.info().isPageOpen());
    EXPECT_FALSE(t.info().isPageClosing());
}

// With both flags set, the key follows the button while the button's press is still running.
struct CloseCase {
    const char* name;
    bool backButton;
    bool backKey;
};
class HudInfoCloseTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(HudInfoCloseTest, ThePageClosesOnceAndTheBackKeyIsTheExitButtonsAgainAfterwards) {
    const CloseCase c = GetParam();
    Info t;
    // Counted before the page opens, so that the same count after closing proves that the page has
    // removed every listener it added.
    const int listeners = t.run().app().pelko().touchmanager->getNumberOfListeners();
    t.open();
    t.run().advance(1100);
    // The centre of the page's back button, layer point (24.5, 25).
    if (c.backButton) t.run().tap(41.0 / 2 + 4, 42.0 / 2 + 4);
    if (c.backButton && c.backKey) t.run().advance(100); // the press animation still runs
    if (c.backKey) {
        t.run().backKey();
        EXPECT_TRUE(t.info().isPageClosing());
    }
    EXPECT_FALSE(t.run().rt().quitting());
    // Leaves time for the press animation to end and for a closing after it, so a second closing
    // set off by the late press would show up in the checks below.
    t.run().advance(1800);
    EXPECT_FALSE(t.info().isPageOpen());
    EXPECT_EQ(t.pageObjects(), 0);
    EXPECT_EQ(t.run().app().pelko().touchmanager->getNumberOfListeners(), listeners);
    EXPECT_EQ(t.run().eventCount("exitButtonTouched"), 0); // the key closed the page, nothing else

    // The same key again with the page gone: now it has to reach the exit button, which sends its
    // event and keeps the app open.
    t.run().backKey();
    EXPECT_EQ(t.run().eventCount("exitButtonTouched"), 1);
    EXPECT_FALSE(t.run().rt().quitting());
}

INSTANTIATE_TEST_SUITE_P(Ways, HudInfoCloseTest,
                         ::testing::Values(CloseCase{"backButton", true, false},
                                           CloseCase{"backKey", false, true},
                                           CloseCase{"backButtonThenBackKey", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HudInfoTest, TheBackButtonClosesOnlyAfterItsPressAnimation) {
    Info t;
    t.open();
    t.run().advance(1100);
    t.run().touch(TouchPhase::Began, 24.5, 25);
    EXPECT_FALSE(t.info().isPageClosing()); // nothing on "began"
    t.run().touch(TouchPhase::Ended, 24.5, 25);
    EXPECT_FALSE(t.info().isPageClosing());
    // The closing starts when the press animation ends, which is within these 700 ms.
    t.run().advance(700);
    EXPECT_TRUE(t.info().isPageClosing());
}

TEST(HudInfoTest, ThePageOpensAgainAfterItClosed) {
    Info t;
    t.open();
    t.run().advance(1100);
    t.run().backKey();
    t.run().advance(1200);
    ASSERT_FALSE(t.info().isPageOpen());
    // The info button was not shown again; it is still where open() put it and takes the tap once
    // the page's cover is gone.
    t.run().tap(t.button().x, t.button().y);
    EXPECT_TRUE(t.info().isPageOpen());
    EXPECT_EQ(t.pageObjects(), 4);
}

} // namespace
