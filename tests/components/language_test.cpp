// SPDX-License-Identifier: GPL-3.0-or-later
// The language screen through start-up: what it shows, taps ignored until the bubbles have
// appeared, one choice only, "languageSelected" and then "languageSelectedComplete" about 750 ms
// later, and start-up going on to "home" in the chosen language.
#include "tests/components/component_fixture.h"

#include "app/prefabs/language/language_button.h"
#include "app/prefabs/language/language_container.h"
#include "app/scenes/scene_language.h"

#include <gtest/gtest.h>

using namespace app::components;
using app::prefabs::LanguageButton;
using app::prefabs::LanguageContainer;
using component_testing::ComponentRun;

namespace {

// One app-wide event as the listeners below heard it, with the runtime clock in ms at that moment.
struct Announcement {
    std::string name, language;
    double t;
};

// The app with its language left open, on the language screen, and what it announces.
class LanguageRun {
public:
    // The members are built before this body runs, so the app has already started and had its
    // first frame when the listeners are added. Events sent during start-up would not be in the
    // list.
    LanguageRun() {
        for (const char* name : {"languageSelected", "languageSelectedComplete"})
            run.rt().addEventListener(name, [this, name](const engine::Event& e) {
                // An event without a "language" field is recorded with an empty one instead of
                // failing here.
                said.push_back({name, e.fields.value("language", ""), run.rt().now()});
            });
    }
    std::vector<Announcement> said; // before the run: the listeners may outlive nothing they use
    // "all" keeps ComponentRun from moving on to its blank scene, so the language screen stays
    // current.
    ComponentRun run{testing_support::packDir(), "all"};

    // Null once another scene is current, as after start-up has gone on to "home".
    std::shared_ptr<LanguageContainer> container() {
        auto* scene = dynamic_cast<app::SceneLanguage*>(run.rt().scenes().current());
        return scene ? scene->container() : nullptr;
    }
    // Runs until the clock reads ms since the app started.
    void until(double ms) { run.advance(ms - run.rt().now()); }
    int count(const std::string& name) const {
        int n = 0;
        for (const auto& a : said)
            if (a.name == name) ++n;
        return n;
    }
};

// Stage coordinates, in the order dk, se, no: the container stands at (240, 160) and its bubbles
// at x -120, 0 and 120 within it, which gives 120, 240 and 360.
constexpr double kBubbleY = 160;
constexpr double kBubbleX[] = {120, 240, 360};

} // namespace

TEST(LanguageScreen, ShowsTheBackgroundThreeHiddenBubblesAndTheBlackOverlayInOrder) {
    LanguageRun l;
    EXPECT_EQ(l.run.scenesShown(), std::vector<std::string>{"SceneLanguage"});
    auto c = l.container();
    ASSERT_TRUE(c);
    EXPECT_EQ(c->x, 240);
    EXPECT_EQ(c->y, 160);
    Body& body = *c->body();
    const char* order[] = {"bg", "daBtn", "seBtn", "noBtn", "overlay"};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(body.hasChild(order[i])) << order[i];
        // Children are numbered from 1, back to front, so "bg" is 1 and "overlay" is 5, in front
        // of the bubbles it hides.
        EXPECT_EQ(c->indexOf(*body.getChild(order[i])), i + 1) << order[i];
    }
    auto bg = body.getChildAs<engine::Image>("bg");
    EXPECT_EQ(bg->width(), 709);
    EXPECT_EQ(bg->height(), 386);
    auto overlay = body.getChildAs<engine::Rect>("overlay");
    // The overlay is as wide as the visible screen, which need not be a whole number, hence the
    // tolerance.
    EXPECT_NEAR(overlay->width(), l.run.app().pelko().SCREEN_BOUNDS.width, 1e-9);
    EXPECT_EQ(overlay->height(), 320);
    EXPECT_EQ(overlay->fill.r, 0);
    EXPECT_EQ(overlay->alpha, 1);

    struct Case {
        const char* child;
        const char* language;
        double x;
        int frame; // "bubble-da" 1, "bubble-no" 2, "bubble-se" 3
    } cases[] = {{"daBtn", "dk", -120, 1}, {"seBtn", "se", 0, 3}, {"noBtn", "no", 120, 2}};
    // The positions are local to the container. The frame numbers follow the sheet's order, not
    // the order on screen: the middle bubble, "se", shows frame 3.
    for (const Case& k : cases) {
        auto b = body.getChildAs<LanguageButton>(k.child);
        ASSERT_TRUE(b) << k.child;
        EXPECT_EQ(b->language(), k.language);
        EXPECT_EQ(b->x, k.x);
        EXPECT_EQ(b->alpha, 0);
        auto picture = b->body()->getChildAs<engine::Image>("btn");
        ASSERT_TRUE(picture) << k.child;
        EXPECT_EQ(picture->frame(), k.frame) << k.child;
        EXPECT_EQ(picture->width(), 89);
        EXPECT_EQ(picture->height(), 90);
    }
    // The language code and the picture's name differ here: "dk" belongs to "bubble-da".
    EXPECT_EQ(app::prefabs::bubbleFrameFor("dk"), "bubble-da");
}

TEST(LanguageScreen, TheOverlayClearsAndTheBubblesPopInBeforeTouchesCount) {
    LanguageRun l;
    auto c = l.container();
    Body& body = *c->body();
    auto overlay = body.getChild("overlay");
    auto da = body.getChildAs<LanguageButton>("daBtn"), no = body.getChildAs<LanguageButton>("noBtn");

    // The times are readings of the app's clock, not steps. The overlay is still black at 240 and
    // clear by 520, the first bubble shows by 700, and all three are ready by 1350.
    l.until(240);
    EXPECT_EQ(overlay->alpha, 1); // still in its delay
    l.until(520);
    EXPECT_EQ(overlay->alpha, 0);
    l.until(700);
    EXPECT_GT(da->alpha, 0);
    EXPECT_EQ(no->alpha, 0); // 300 ms behind the first
    // Taps while the bubbles appear do nothing.
    for (double x : kBubbleX)
        l.run.tap(x, kBubbleY);
    // A second round of taps, when the first bubble has been showing for a while: touches stay off
    // until the last one is in, not bubble by bubble.
    l.until(1150); // three taps take 100 ms
    for (double x : kBubbleX)
        l.run.tap(x, kBubbleY);
    EXPECT_EQ(l.count("languageSelected"), 0);
    EXPECT_FALSE(da->touchEnabled());
    EXPECT_EQ(l.run.logCount("\tonButtonsShown\t"), 0);

    l.until(1350);
    // The tabs make the search match a whole field of the log line and not a longer word that
    // contains the name.
    EXPECT_EQ(l.run.logCount("\tonButtonsShown\t"), 1);
    EXPECT_TRUE(da->touchEnabled());
    for (const char* b : {"daBtn", "seBtn", "noBtn"}) {
        auto btn = body.getChildAs<LanguageButton>(b);
        EXPECT_EQ(btn->alpha, 1) << b;
        EXPECT_EQ(btn->xScale, 1) << b;
    }
    EXPECT_EQ(l.run.tweens().getActiveTweensCount(), 0);
}

TEST(LanguageScreen, ATapChoosesTheLanguageAndStartUpGoesHomeInIt) {
    struct Case {
        double x;
        const char* language;
    } cases[] = {{kBubbleX[0], "dk"}, {kBubbleX[1], "se"}, {kBubbleX[2], "no"}};
    for (const Case& k : cases) {
        LanguageRun l;
        // Past 1350 ms, by when the bubbles take touches.
        l.until(1400);
        auto c = l.container();
        const std::weak_ptr<LanguageContainer> gone = c;
        int passedOn = 0; // the bubble lets the touch go on to the app-wide listeners
        const auto below = l.run.rt().addTouchListener([&](engine::TouchEvent& e) {
            passedOn += e.phase == engine::TouchPhase::Began;
            // Adds 1 for a touch that begins and 0 for its other phases. Returning false leaves
            // the touch unclaimed.
            return false;
        });
        l.run.touch(engine::TouchPhase::Began, k.x, kBubbleY);
        // Taken off before the touch ends, and before passedOn, which the listener refers to, goes
        // out of scope.
        l.run.rt().removeTouchListener(below);
        EXPECT_EQ(passedOn, 1);
        // The choice falls when the finger goes down; the end of the touch is sent only
        // afterwards.
        ASSERT_EQ(l.count("languageSelected"), 1) << k.language;
        EXPECT_EQ(l.said[0].language, k.language);
        EXPECT_EQ(c->chosenLanguage(), k.language);
        l.run.touch(engine::TouchPhase::Ended, k.x, kBubbleY);
        EXPECT_EQ(l.run.app().pelko().HUD, nullptr);
        // Lets go of the test's own pointer; with it still held, the expiry check at the end of
        // the loop could not pass.
        c.reset();

        // Measured from the recorded choice and not from 1400, because delivering the touch may
        // itself take time.
        l.until(l.said[0].t + 700);
        EXPECT_EQ(l.count("languageSelectedComplete"), 0);
        l.until(l.said[0].t + 800);
        ASSERT_EQ(l.count("languageSelectedComplete"), 1) << k.language;
        const Announcement& done = l.said[1];
        EXPECT_EQ(done.language, k.language);
        // The clock moves in whole frames, so the gap is only near 750 ms.
        EXPECT_NEAR(done.t - l.said[0].t, 750, 40);

        EXPECT_EQ(l.run.scenesShown(), (std::vector<std::string>{"SceneLanguage", "home"}));
        EXPECT_EQ(l.run.app().pelko().LANGUAGE, k.language);
        // LANGUAGE takes the choice, while APP_LANGUAGE keeps the "all" the app was started with.
        EXPECT_EQ(l.run.app().pelko().APP_LANGUAGE, "all");
        EXPECT_NE(l.run.app().pelko().HUD, nullptr);
        EXPECT_EQ(l.run.logCount("\tlanguage disposed\t"), 1);
        // The old scene gets two more frames to let go of its container before the check.
        l.run.frames(2);
        EXPECT_TRUE(gone.expired());
        EXPECT_EQ(l.run.tweens().getActiveTweensCount(), 0);
    }
}

TEST(LanguageScreen, TwoFingersOnTwoBubblesMakeOneChoiceAndLaterTapsNone) {
    LanguageRun l;
    l.until(1400);
    auto c = l.container();
    auto da = c->body()->getChildAs<LanguageButton>("daBtn");
    auto no = c->body()->getChildAs<LanguageButton>("noBtn");
    // Injected directly, without a frame in between, so that both touches arrive in the same
    // frame. The first finger is on "no" and the second on "dk", so the winner is decided by order
    // of arrival and not by position on the screen.
    l.run.rt().inject(engine::TouchInput{engine::TouchPhase::Began, 1, kBubbleX[2], kBubbleY});
    l.run.rt().inject(engine::TouchInput{engine::TouchPhase::Began, 2, kBubbleX[0], kBubbleY});
    l.run.frames(1);
    ASSERT_EQ(l.count("languageSelected"), 1);
    EXPECT_EQ(l.said[0].language, "no"); // the first "began" delivered wins
    EXPECT_GE(no->xScale, 0.75);         // pressed to 0.75, growing back since this frame
    EXPECT_LT(no->xScale, 0.85);
    // The losing bubble is not even pressed: its scale has not moved, and its touches are already
    // off.
    EXPECT_EQ(da->xScale, 1);
    EXPECT_FALSE(da->touchEnabled());

    // While the screen fades to black, and once it is black, the bubbles stay deaf.
    for (double at : {1500.0, 1900.0}) {
        // A third finger id, because touches 1 and 2 were never ended and still count as down.
        l.until(at);
        for (double x : kBubbleX)
            l.run.tap(x, kBubbleY, 3);
    }
    EXPECT_EQ(l.count("languageSelected"), 1);
    // The choice fell shortly after 1400 and completes about 750 ms later, so by 2500 a second
    // completion would have shown up too.
    l.until(2500);
    EXPECT_EQ(l.count("languageSelectedComplete"), 1);
    EXPECT_EQ(l.said[1].language, "no");
    EXPECT_EQ(l.run.app().pelko().LANGUAGE, "no");
}

TEST(LanguageScreen, DisposingTheContainerDisposesEachBubbleAndItsSubscriptions) {
    // A plain run in a fixed language: the container is put on the blank scene by hand, so no
    // language scene or start-up step reacts to it or disposes of it first.
    ComponentRun run;
    auto c = LanguageContainer::create(run.app());
    run.stageGroup().insert(c);
    // Pointers of the test's own, so that the bubbles can still be looked at after the container
    // has let them go.
    std::vector<std::shared_ptr<LanguageButton>> buttons;
    for (const char* b : {"daBtn", "seBtn", "noBtn"})
        buttons.push_back(c->body()->getChildAs<LanguageButton>(b));
    // Lets the bubbles finish appearing, so that there are live touch listeners for dispose() to
    // remove.
    run.advance(1400);
    EXPECT_TRUE(buttons[0]->touchEnabled());
    c->dispose();
    EXPECT_EQ(run.logCount("\tlanguage disposed\t"), 1);
    for (const auto& b : buttons) {
        EXPECT_TRUE(b->isDisposed);
        EXPECT_FALSE(b->touchEnabled());
        EXPECT_EQ(b->numChildren(), 0);
    }
    // Its app-wide subscription is gone with it.
    run.rt().dispatchEvent({"languageSelected", {{"language", "dk"}}});
    EXPECT_FALSE(c->chosenLanguage());
    EXPECT_EQ(run.tweens().getActiveTweensCount(), 0);
}
