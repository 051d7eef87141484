// SPDX-License-Identifier: GPL-3.0-or-later
// The HUD frame: its layer and the drawing order of its pieces, the home places, the menu HUD,
// the level-complete celebration and the scale animator.
#include "tests/hud/hud_fixture.h"

#include "app/hud/hud_bubbles.h"
#include "app/hud/hud_exit.h"
#include "app/hud/hud_info.h"
#include "app/hud/hud_music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using hud_testing::HudRun;

// Each test builds its own HudRun, drives the HUD through its public calls, moves the simulated
// time on with advance or frames, and then reads positions, visibility and counters. The
// celebration's pictures are found by name among the layer's children, so these tests depend on
// the image names. Callbacks are tied to a JobContext that the test owns, and destroying it stands
// for a caller that has gone. The waits must outlast the transitions they cover, so a longer
// transition in the HUD may need a longer wait here.
bool startsWith(const std::string& s, const std::string& prefix) {
    // A search that starts at 0 and runs backwards can match only at index 0, so the rest of the
    // string is never scanned.
    return s.rfind(prefix, 0) == 0;
}

TEST(HudTest, LayerStartsAtTheScreensTopLeftAboveTheScenes) {
    HudRun run;
    const auto& layer = run.hud().layer();
    EXPECT_EQ(layer->x, run.screen().xMin);
    EXPECT_EQ(layer->y, run.screen().yMin);
    engine::Group& stage = run.rt().stage();
    EXPECT_GT(stage.indexOf(*layer), stage.indexOf(run.rt().sceneLayer()));
}

TEST(HudTest, PiecesAreDrawnMusicExitInfoCharactersBubblesGateFromTheBottom) {
    HudRun run;
    app::hud::Hud& hud = run.hud();
    const std::vector<engine::DisplayPtr> order = {hud.musicButton().view(), hud.exitButton().view(),
                                                   hud.infoButton().view(),  hud.characters()->view(),
                                                   hud.bubbles().view(),     hud.parentalGate()->view()};
    // Starting from 0 asks for an index of at least 1 for the music button. Each later piece must
    // then be strictly higher than the one before; gaps between them are allowed.
    int last = 0;
    for (const auto& piece : order) {
        const int index = hud.layer()->indexOf(*piece);
        EXPECT_GT(index, last) << piece->name;
        last = index;
    }
}

struct ScreenCase {
    int width, height;
};
class HudScreenTest : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(HudScreenTest, CornerButtonsSitFourPointsInFromTheirCorners) {
    engine::SimConfig screen;
    screen.width = GetParam().width;
    screen.height = GetParam().height;
    HudRun run(screen);
    const double W = run.screen().width;
    const auto& exit = run.hud().exitButton().view();
    const auto& music = run.hud().musicButton().view();
    // A piece is placed by its centre, so the distance from the corner is half the button's size
    // plus the margin: 20.5 + 4 = 24.5 across and 21 + 4 = 25 down.
    EXPECT_DOUBLE_EQ(exit->x, 41.0 / 2 + 4);
    EXPECT_DOUBLE_EQ(exit->y, 42.0 / 2 + 4);
    EXPECT_DOUBLE_EQ(music->x, W - 41.0 / 2 - 4);
    EXPECT_DOUBLE_EQ(music->y, 42.0 / 2 + 4);

    // Their content boxes touch the visible screen's corners, 4 points in.
    run.hud().showMenuHUD();
    run.hud().showExitButton();
    run.advance(700);
    // The bounds are in stage coordinates, whereas x and y above count from the layer's origin,
    // hence the screen's xMin and yMin here.
    EXPECT_NEAR(exit->contentBounds().xMin, run.screen().xMin + 4, 1e-9);
    EXPECT_NEAR(exit->contentBounds().yMin, run.screen().yMin + 4, 1e-9);
    EXPECT_NEAR(music->contentBounds().xMax, run.screen().xMax - 4, 1e-9);
}

// Three screen shapes, with width to height of 1.775, 1.333 and 1.5, so that a position which fits
// just one of them fails.
INSTANTIATE_TEST_SUITE_P(Screens, HudScreenTest,
                         ::testing::Values(ScreenCase{1136, 640}, ScreenCase{1024, 768},
                                           ScreenCase{960, 640}));

class HudMenuTest : public ::testing::TestWithParam<bool> {};

TEST_P(HudMenuTest, ShowMenuHudAfterShowExitOnPixelsPutsTheExitBackWithoutShowingOrHiding) {
    const bool exitShown = GetParam();
    HudRun run;
    app::hud::Hud& hud = run.hud();
    hud.showExitOnPixels(200, 150);
    run.advance(700);
    const auto& exit = hud.exitButton().view();
    EXPECT_TRUE(exit->isVisible);
    EXPECT_EQ(exit->x, 200);
    EXPECT_EQ(exit->y, 150);
    if (!exitShown) {
        hud.hideExitButton();
        run.advance(800);
    }
    // Stops here if the starting state is wrong, since the later check that visibility has not
    // changed would then prove nothing.
    ASSERT_EQ(exit->isVisible, exitShown);

    hud.showMenuHUD();
    run.advance(800);
    EXPECT_EQ(exit->x, hud.exitHome().x);
    EXPECT_EQ(exit->y, hud.exitHome().y);
    EXPECT_EQ(exit->isVisible, exitShown);
    EXPECT_TRUE(hud.musicButton().view()->isVisible);

    // A finger finds it there, when it is shown.
    run.tap(hud.exitHome().x, hud.exitHome().y);
    // A hidden exit button must take no touch even though it is back at its home place, so the tap
    // is logged only in the shown case.
    EXPECT_EQ(run.logCount("Exit touched phase=began"), exitShown ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(ExitShownOrNot, HudMenuTest, ::testing::Bool());

TEST(HudTest, HideAllButtonsHidesMusicExitAndInfo) {
    HudRun run;
    app::hud::Hud& hud = run.hud();
    hud.showMenuHUD();
    hud.showExitButton();
    hud.showInfoButton("top");
    run.advance(700);
    hud.hideAllButtons();
    run.advance(800);
    EXPECT_FALSE(hud.musicButton().view()->isVisible);
    EXPECT_FALSE(hud.exitButton().view()->isVisible);
    // For the info piece the visibility is read from its button, not from its group as with the
    // other two.
    EXPECT_FALSE(hud.infoButton().button()->isVisible);
}

// [SECTION] Celebration

struct Pictures {
    // These are strong references, so a picture found here stays alive after it has left the
    // layer. Ask for its parent to learn whether it is still shown there.
    engine::DisplayPtr badge, godray;
    std::vector<engine::DisplayPtr> particles;
};

// The celebration's pictures on the layer.
Pictures celebrationPictures(app::hud::Hud& hud) {
    Pictures p;
    for (const auto& c : hud.layer()->children()) {
        // The badge and the god-ray share the particles' name prefix, so their full names must be
        // tested first or they would be counted as particles.
        if (c->name == "images/hud/level-complete-badge.png")
            p.badge = c;
        else if (c->name == "images/hud/level-complete-godray.png")
            p.godray = c;
        else if (startsWith(c->name, "images/hud/level-complete-"))
            p.particles.push_back(c);
    }
    return p;
}

// Counts at most one badge and one god-ray, because Pictures has a single slot for each. That is
// enough to tell whether anything is left.
int celebrationPictureCount(app::hud::Hud& hud) {
    const Pictures p = celebrationPictures(hud);
    return (p.badge ? 1 : 0) + (p.godray ? 1 : 0) + static_cast<int>(p.particles.size());
}

TEST(HudCelebrationTest, BadgeGodrayAndThirtyParticlesStartTogether) {
    HudRun run;
    app::hud::Hud& hud = run.hud();
    app::JobContext caller;
    hud.showLevelComplete([] {}, caller);
    // Read without running a frame first: the call itself must already have put all the pictures
    // on the layer.
    Pictures p = celebrationPictures(hud);
    ASSERT_TRUE(p.badge && p.godray);
    EXPECT_EQ(hud.layer()->children().back(), p.badge); // above the god-ray and the particles
    const double cx = run.screen().width / 2, cy = run.screen().height / 2;
    EXPECT_EQ(p.badge->x, cx);
    EXPECT_EQ(p.badge->y, cy);
    EXPECT_NEAR(p.badge->xScale, 1.82, 1e-12);
    EXPECT_EQ(p.godray->x, cx);
    EXPECT_FALSE(p.godray->isVisible);
    ASSERT_EQ(p.particles.size(), 30u);

    run.frames(1);
    EXPECT_EQ(run.sounds("play", "sounds/sfx_level_complete.mp3").size(), 1u);
    // Visible at their start points, between 50 and 75 points from the badge's centre.
    for (const auto& particle : p.particles) {
        EXPECT_TRUE(particle->isVisible);
        EXPECT_EQ(particle->alpha, 1);
        // The distance is checked instead of x and y, so a particle may start in any direction;
        // the 1e-9 allows for rounding.
        const double r = std::hypot(particle->x - cx, particle->y - cy);
        EXPECT_GE(r, 50.25 - 1e-9);
        EXPECT_LE(r, 75 + 1e-9);
    }
    // The god-ray comes after 300 ms; the badge is fully opaque from a tenth of its swing.
    run.advance(400);
    EXPECT_TRUE(p.godray->isVisible);
    EXPECT_EQ(p.badge->alpha, 1);
}

TEST(HudCelebrationTest, CallbackRunsOnceWhenTheBadgeHasGoneAndEveryPictureLeaves) {
    HudRun run;
    app::hud::Hud& hud = run.hud();
    app::JobContext caller;
    // The callback captures this by reference because the badge can be looked up only after
    // showLevelComplete has returned.
    engine::DisplayRef badge;
    int calls = 0;
    bool badgeGoneAtCall = false;
    hud.showLevelComplete(
        [&] {
            ++calls;
            // Destroyed and merely taken off the layer both count as gone. The expired test comes
            // first so that lock() is not followed through a null pointer.
            badgeGoneAtCall = badge.expired() || !badge.lock()->parent();
        },
        caller);
    badge = celebrationPictures(hud).badge;
    run.advance(6000);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(badgeGoneAtCall);
    EXPECT_EQ(celebrationPictureCount(hud), 0);
}

struct HideCase {
    // Also serves as the test's name suffix, so it must be unique and made of letters, digits or
    // underscores.
    const char* when;
    double afterMs;
};
class HudHideLevelCompleteTest : public ::testing::TestWithParam<HideCase> {};

TEST_P(HudHideLevelCompleteTest, HidesBadgeAndGodrayForGoodAndDropsTheCallbackWhileParticlesFlyOn) {
    HudRun run;
    app::hud::Hud& hud = run.hud();
    app::JobContext caller;
    int calls = 0;
    hud.showLevelComplete([&] { ++calls; }, caller);
    const Pictures p = celebrationPictures(hud);
    const engine::DisplayRef badge = p.badge, godray = p.godray;
    run.advance(GetParam().afterMs);
    ASSERT_FALSE(badge.expired()); // still on its way

    hud.hideLevelComplete();
    EXPECT_EQ(run.logCount("hideLevelComplete"), 1);
    EXPECT_FALSE(p.badge->isVisible);
    EXPECT_FALSE(p.godray->isVisible);
    int particlesLeft = 0;
    for (const auto& particle : p.particles)
        if (particle->parent()) ++particlesLeft;
    EXPECT_EQ(particlesLeft, 30); // they fly on

    // Looks after every frame, not just at the end, so that a step still pending cannot show a
    // picture even briefly. Hidden at 100 ms, for example, the god-ray must stay hidden when its
    // 300 ms are reached.
    for (int i = 0; i < 400; ++i) { // 6.7 s
        run.frames(1);
        if (auto b = badge.lock()) {
            EXPECT_FALSE(b->isVisible) << i;
        }
        if (auto g = godray.lock()) {
            EXPECT_FALSE(g->isVisible) << i;
        }
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(celebrationPictureCount(hud), 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, HudHideLevelCompleteTest,
                         ::testing::Values(HideCase{"beforeTheGodray", 100},
                                           HideCase{"duringTheBadgesPause", 1700},
                                           HideCase{"whileTheBadgeLeaves", 2400}),
                         [](const auto& info) { return std::string(info.param.when); });

TEST(HudCelebrationTest, CallbackOfACallerThatIsGoneNeverRuns) {
    HudRun run;
    app::hud::Hud& hud = run.hud();
    // Held by pointer so that the test can end the caller while the celebration is still running.
    auto caller = std::make_unique<app::JobContext>();
    int calls = 0;
    hud.showLevelComplete([&] { ++calls; }, *caller);
    run.advance(1000);
    caller.reset(); // its scene is destroyed mid-celebration
    run.advance(5000);
    EXPECT_EQ(calls, 0);
    // Only the callback depends on the caller; the pictures must still finish and leave.
    EXPECT_EQ(celebrationPictureCount(hud), 0);
}

TEST(HudCelebrationTest, NextCelebrationAfterTheCallbackRunsItsOwnCallbackOnce) {
    HudRun run;
    app::hud::Hud& hud = run.hud();
    app::JobContext caller;
    int first = 0, second = 0;
    hud.showLevelComplete(
        [&] {
            ++first;
            // Starts the second celebration from inside the first one's callback, so the first
            // must not clear away or overwrite what the second has just set up.
            hud.showLevelComplete([&] { ++second; }, caller);
        },
        caller);
    // Has to cover both celebrations in a row, up to the second callback.
    run.advance(8000);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

// [SECTION] Scale animator

struct ScaleCase {
    const char* name;
    bool removeObject;
    bool endCaller;
    int expectedCalls;
};
class HudScaleTest : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(HudScaleTest, RecordsScaleTheirObjectToTheEndThenCallBackOnceUnlessObjectOrCallerIsGone) {
    const ScaleCase c = GetParam();
    HudRun run;
    app::hud::Hud& hud = run.hud();
    auto object = run.rt().newRect(100, 100, 10, 10, hud.layer().get());
    auto caller = std::make_unique<app::JobContext>();
    int calls = 0;
    hud.scaleTransitionTo({.bubble = object,
                           .time = 500,
                           .initialScale = 1,
                           .finalScale = 2,
                           .transition = app::hud::scaleEasing(engine::easing::outQuad),
                           .onComplete = [&] { ++calls; }},
                          *caller);
    run.advance(250);
    // Out-quad at half the time gives 1 - 0.5 * 0.5 = 0.75, so a scale near 1.75. The wide limits
    // leave room for where the frames fall.
    EXPECT_GT(object->xScale, 1.5); // out-quad: more than half-way at half the time
    EXPECT_LT(object->xScale, 2);
    EXPECT_EQ(object->xScale, object->yScale);
    // Weak, so that in the removal case the test does not itself keep the object alive.
    const engine::DisplayRef ref = object;
    if (c.removeObject) {
        object->removeSelf();
        object.reset();
    }
    if (c.endCaller) caller.reset();
    run.advance(500);
    EXPECT_EQ(calls, c.expectedCalls);
    // With the caller gone the object must still reach its final scale; only the callback is
    // dropped. An object that no longer exists has nothing to check.
    if (auto o = ref.lock()) {
        EXPECT_EQ(o->xScale, 2);
    }
    // The 500 ms transition ended during the previous wait, so this further time shows that the
    // callback does not come a second time.
    run.advance(500);
    EXPECT_EQ(calls, c.expectedCalls);
}

INSTANTIATE_TEST_SUITE_P(Cases, HudScaleTest,
                         ::testing::Values(ScaleCase{"runsToTheEnd", false, false, 1},
                                           ScaleCase{"objectRemoved", true, false, 0},
                                           ScaleCase{"callerGone", false, true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

TEST(HudTest, TheBackKeyGoesToTheOpenGateFirstThenToTheExitButtonAgain) {
    HudRun run;
    app::hud::Hud& hud = run.hud();
    int passed = 0, cancelled = 0;
    hud.showParentalGate([&] { ++passed; }, [&] { ++cancelled; });
    run.frames(1);
    run.backKey();
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(run.eventCount("exitButtonTouched"), 0);
    EXPECT_FALSE(run.rt().quitting());
    // The first press closed the gate, so this one must pass it by: the exit event arrives and the
    // cancel count stays at 1.
    run.backKey();
    EXPECT_EQ(run.eventCount("exitButtonTouched"), 1);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(passed, 0);
}

} // namespace
