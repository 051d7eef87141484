// SPDX-License-Identifier: GPL-3.0-or-later
// Buttons from the factory and their five phases from the button manager, through the platform's
// input path; and the strict borders of the math hit tests they rely on.
#include "tests/services/core_fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using app::services::Button;
using app::services::ButtonEvent;
using app::services::ButtonPhase;
using app::services::Math;
using core_testing::CoreRun;

namespace {

using Lines = std::vector<std::string>;

// A button of a 100 x 50 graphic centred on (240, 160): its hit box spans x 190..290, y 135..185.
struct Panel {
    // Members are destroyed in reverse order, so the button and graphic handles are released while
    // the app is still running.
    CoreRun run;
    std::shared_ptr<Rect> graphic = Rect::create(100, 50);
    std::shared_ptr<Button> button;
    Lines phases;

    // Only the button is moved, not the graphic. The hit box is a child of the button and follows
    // it: half of 100 on either side of 240 gives 190..290.
    Panel() {
        button = run.factory().newButton(graphic);
        button->x = 240;
        button->y = 160;
        listen();
    }
    // The listener captures this, so a Panel must stay where it was built for as long as it is
    // registered. Tests call this again after setGraphic, which drops the registration.
    void listen(bool consume = true) {
        run.buttons().addEventListener(button, [this, consume](ButtonEvent& e) {
            phases.push_back(app::services::toString(e.phase));
            return consume;
        });
    }
};

// One finger event in content coordinates. The touch id is not part of it; the loop that plays the
// steps supplies it.
struct Step {
    TouchPhase phase;
    double x, y;
};

} // namespace

// A move is reported only when it changes the state. In the second case 245 gives movedIn, 350
// gives movedOut, 360 is still outside and gives nothing, and 250 gives movedIn again. Without an
// earlier movedIn there is no movedOut, so leaving on the very first move shows up only as
// releasedOut at the lift.
TEST(Buttons, PhasesFollowTheFingerInAndOutOfTheHitBox) {
    const auto B = TouchPhase::Began, M = TouchPhase::Moved, E = TouchPhase::Ended, C = TouchPhase::Cancelled;
    struct Case {
        const char* what;
        std::vector<Step> steps;
        Lines expected;
    } cases[] = {
        {"press and lift inside", {{B, 240, 160}, {E, 240, 160}}, {"pressed", "releasedIn"}},
        {"press, move, out, back in, lift",
         {{B, 240, 160}, {M, 245, 160}, {M, 350, 160}, {M, 360, 170}, {M, 250, 150}, {E, 250, 150}},
         {"pressed", "movedIn", "movedOut", "movedIn", "releasedIn"}},
        {"out on the very first move, lift outside",
         {{B, 240, 160}, {M, 400, 160}, {E, 400, 160}},
         {"pressed", "releasedOut"}},
        {"a point on the edge is outside",
         {{B, 240, 160}, {M, 250, 160}, {M, 290, 160}, {E, 240, 185}},
         {"pressed", "movedIn", "movedOut", "releasedOut"}},
        {"cancelled inside ends like a lift", {{B, 240, 160}, {C, 240, 160}}, {"pressed", "releasedIn"}},
        {"cancelled outside",
         {{B, 240, 160}, {M, 240, 160}, {M, 10, 10}, {C, 10, 10}},
         {"pressed", "movedIn", "movedOut", "releasedOut"}},
        {"began elsewhere, slid over the button and lifted there",
         {{B, 40, 40}, {M, 240, 160}, {M, 250, 160}, {E, 250, 160}},
         {}},
    };
    TouchId id = 1;
    for (const Case& c : cases) {
        // A new app and an empty phase list for each case, so no case sees what another left
        // behind.
        Panel p;
        for (const Step& s : c.steps)
            p.run.touch(s.phase, s.x, s.y, id);
        // Raised before the checks, so id - 1 below is the touch that has just ended.
        ++id;
        EXPECT_EQ(p.phases, c.expected) << c.what;
        // Every case ends in a lift or a cancel, after which the touch may no longer be bound to
        // an object.
        EXPECT_EQ(p.run.touches().focusOf(id - 1), nullptr) << c.what;
    }
}

TEST(Buttons, TheEventCarriesTheButtonItsGraphicAndTheTouch) {
    Panel p;
    // Set on the button and read back through the event's target, which shows that listeners can
    // reach their own data that way.
    p.button->fields["level"] = 3;
    std::vector<ButtonEvent> events;
    p.run.buttons().addEventListener(p.button, [&](ButtonEvent& e) {
        // Copied, because the event comes by reference and is examined after the touch call has
        // returned.
        events.push_back(e);
        return true;
    });
    // Ten units off the centre both ways, so the expected 230 and 150 can only be content
    // coordinates, not an offset from the button. The id 7 differs from the helper's default of 1.
    p.run.touch(TouchPhase::Began, 230, 150, 7);
    // Stops the test here if nothing arrived, since events[0] would then read past an empty
    // vector.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].target, p.button);
    EXPECT_EQ(events[0].target->fields["level"], 3);
    EXPECT_EQ(events[0].gfx, p.graphic);
    EXPECT_EQ(events[0].id, 7);
    EXPECT_EQ(events[0].x, 230);
    EXPECT_EQ(events[0].y, 150);
    EXPECT_TRUE(p.phases.empty()); // the second registration replaced the first
}

TEST(Buttons, TheFactoryCoversTheGraphicWithAnInvisibleHitBoxAbove) {
    CoreRun run;
    auto graphic = Rect::create(80, 40);
    graphic->x = 30; // keeps its own place inside the button
    graphic->y = -10;
    // With this anchor and the offsets above, the graphic is not centred on the button's origin. A
    // hit box merely centred there would fail the bounds comparison below.
    graphic->anchorX = 0;
    auto button = run.factory().newButton(graphic);
    ASSERT_TRUE(button->hitbox);
    EXPECT_EQ(button->gfx, graphic);
    EXPECT_EQ(button->numChildren(), 2);
    // Children count from 1 and the hit box comes last, which puts it above the graphic.
    EXPECT_EQ(button->child(1), graphic);
    EXPECT_EQ(button->child(2), button->hitbox);
    EXPECT_FALSE(button->hitbox->isVisible);
    EXPECT_TRUE(button->hitbox->isHitTestable);
    const Bounds g = graphic->contentBounds(), h = button->hitbox->contentBounds();
    EXPECT_DOUBLE_EQ(h.xMin, g.xMin);
    EXPECT_DOUBLE_EQ(h.xMax, g.xMax);
    EXPECT_DOUBLE_EQ(h.yMin, g.yMin);
    EXPECT_DOUBLE_EQ(h.yMax, g.yMax);
    EXPECT_EQ(button->parent(), &run.rt().stage());
}

TEST(Buttons, SetGraphicReplacesGraphicAndHitBoxAndUnregisters) {
    Panel p;
    // Kept so that the old hit box can still be asked for its parent after the swap.
    auto oldBox = p.button->hitbox;
    auto bigger = Rect::create(200, 100);
    bigger->x = 50; // off centre: the new hit box is centred on the group's origin all the same
    // Smaller than the new graphic, so the checks can tell which of the two gave the hit box its
    // size: 120 wide around 240 is 180..300, where the graphic's own width would give 140..340.
    auto bounds = Rect::create(120, 60);
    p.run.factory().setGraphic(p.button, bigger, bounds);
    EXPECT_EQ(p.button->gfx, bigger);
    EXPECT_EQ(p.button->numChildren(), 2);
    EXPECT_EQ(p.button->child(2), p.button->hitbox);
    EXPECT_EQ(oldBox->parent(), nullptr);
    EXPECT_EQ(p.graphic->parent(), nullptr);
    const Bounds h = p.button->hitbox->contentBounds();
    EXPECT_DOUBLE_EQ(h.xMin, 240 - 60);
    EXPECT_DOUBLE_EQ(h.xMax, 240 + 60);
    EXPECT_DOUBLE_EQ(h.yMin, 160 - 30);
    EXPECT_DOUBLE_EQ(h.yMax, 160 + 30);

    // No touches until the button is registered again.
    p.run.touch(TouchPhase::Began, 240, 160, 1);
    p.run.touch(TouchPhase::Ended, 240, 160, 1);
    EXPECT_TRUE(p.phases.empty());
    p.listen();
    p.run.touch(TouchPhase::Began, 240, 160, 2);
    p.run.touch(TouchPhase::Ended, 240, 160, 2);
    EXPECT_EQ(p.phases, (Lines{"pressed", "releasedIn"}));

    // Without a bounds object the hit box takes the new graphic's size.
    p.run.factory().setGraphic(p.button, Rect::create(30, 20));
    EXPECT_DOUBLE_EQ(p.button->hitbox->width(), 30);
    EXPECT_DOUBLE_EQ(p.button->hitbox->height(), 20);
}

TEST(Buttons, ARegistrationRemovedWhileTheFingerIsDownEndsTheButtonsPart) {
    Panel p;
    p.run.touch(TouchPhase::Began, 240, 160, 1);
    p.run.buttons().removeEventListener(p.button);
    p.run.buttons().removeEventListener(p.button); // not registered: nothing, no message
    // Still inside the hit box: a button that was still registered would report movedIn here and
    // releasedIn at the lift.
    p.run.touch(TouchPhase::Moved, 250, 160, 1);
    p.run.touch(TouchPhase::Ended, 250, 160, 1);
    EXPECT_EQ(p.phases, (Lines{"pressed"}));
    EXPECT_EQ(p.run.logCount("does not exist"), 0);
    // Counted against the number of listeners present before the test, so zero means this test's
    // registration is gone.
    EXPECT_EQ(p.run.ownListeners(), 0);
}

TEST(Buttons, AButtonFreedWhileItIsPressedIsForgotten) {
    Panel p;
    p.run.touch(TouchPhase::Began, 240, 160, 1);
    p.button->removeSelf();
    // The Panel's own handles go too, otherwise the test itself would keep the pressed button
    // alive.
    p.button.reset();
    p.graphic.reset();
    p.run.touch(TouchPhase::Moved, 300, 200, 1);
    // Outside the old hit box: a button still being tracked would add releasedOut to the list.
    p.run.touch(TouchPhase::Ended, 300, 200, 1);
    EXPECT_EQ(p.phases, (Lines{"pressed"}));
    EXPECT_EQ(p.run.ownListeners(), 0);
}

TEST(MathHitTests, BordersAreOutside) {
    struct Case {
        double x, y, w, h, px, py;
        bool hit;
    } rects[] = {
        {0, 0, 10, 10, 10, 5, false}, {0, 0, 10, 10, 9, 5, true},   {0, 0, 10, 10, 0, 5, false},
        {0, 0, 10, 10, 5, 0, false},  {0, 0, 10, 10, 5, 10, false}, {-5, -5, 10, 10, 0, 0, true},
    };
    // The first two numbers are the corner with the smallest coordinates, not the centre: from 0
    // with width 10, x = 9 hits while 0 and 10 miss.
    for (const Case& c : rects)
        EXPECT_EQ(Math::hitTestRect(c.x, c.y, c.w, c.h, c.px, c.py), c.hit) << c.px << "," << c.py;

    auto a = Rect::create(20, 10);                // bounds -10..10 x -5..5
    EXPECT_FALSE(Math::hitTestPoint(*a, -10, 0)); // the left edge
    EXPECT_TRUE(Math::hitTestPoint(*a, -9.99, 0));
    EXPECT_FALSE(Math::hitTestPoint(*a, 0, 5));

    auto b = Rect::create(20, 10);
    b->x = 20; // touches a's right edge
    EXPECT_FALSE(Math::hitTestObject(*a, *b));
    // b now spans 9.5..29.5 and overlaps a, which ends at 10, by half a unit.
    b->x = 19.5;
    EXPECT_TRUE(Math::hitTestObject(*a, *b));
    EXPECT_TRUE(Math::hitTestObject(*b, *a));
    // b's top edge is now 10 - 5 = 5, exactly a's bottom, while the half unit of overlap in x
    // remains. Overlap on one axis alone is not a hit.
    b->y = 10; // now they only share a stretch of a's bottom edge
    EXPECT_FALSE(Math::hitTestObject(*a, *b));
}
