// SPDX-License-Identifier: GPL-3.0-or-later
// The bubbles: a hidden layer fed for the whole run, the corners-only rule for automatic bubbles,
// single bubbles anywhere, and touches that pass through them.
#include "tests/hud/hud_fixture.h"

#include "app/hud/hud_bubbles.h"
#include "app/hud/hud_exit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace {

using hud_testing::HudRun;

struct Start {
    double x, y;
};

// Runs for ms and gives where every bubble first showed up, frame by frame. A bubble has made at
// most one step of its rise by then: less than 2 points up and less than one to the side, so its
// start is the whole number below. Bubbles already there are left out.
std::vector<Start> watchStarts(HudRun& run, double ms) {
    std::map<const engine::DisplayObject*, engine::DisplayRef> seen;
    for (const auto& b : run.hud().bubbles().view()->children())
        seen.emplace(b.get(), b);
    std::vector<Start> starts;
    const int frames = static_cast<int>(ms / engine::SimBackend::kFrameMs);
    for (int i = 0; i < frames; ++i) {
        run.frames(1);
        std::erase_if(seen, [](const auto& kv) { return kv.second.expired(); });
        for (const auto& b : run.hud().bubbles().view()->children())
            if (seen.emplace(b.get(), b).second) starts.push_back({std::floor(b->x), b->y});
    }
    return starts;
}

TEST(HudBubblesTest, TheHiddenLayerKeepsMakingBubblesThatAreOnTheirWayWhenShown) {
    HudRun run;
    const auto& layer = run.hud().bubbles().view();
    EXPECT_FALSE(layer->isVisible);
    run.advance(5000);
    ASSERT_GT(layer->numChildren(), 0);
    run.hud().showBubbles();
    EXPECT_TRUE(layer->isVisible);
    bool risen = false;
    for (const auto& b : layer->children())
        if (b->y < run.screen().yMax) risen = true;
    EXPECT_TRUE(risen);
    run.hud().hideBubbles();
    EXPECT_FALSE(layer->isVisible);
}

TEST(HudBubblesTest, ABubbleRisesTheScreensHeightPlus100WobblingAndIsThenRemoved) {
    HudRun run;
    const auto& layer = run.hud().bubbles().view();
    run.hud().spawnBubble(240, 200);
    const engine::DisplayRef bubble = layer->children().back();
    auto b = bubble.lock();
    EXPECT_EQ(b->name, "images/menu/menu-front-bubble.png");
    EXPECT_EQ(b->alpha, 0.8);
    EXPECT_GE(b->xScale, 0.5);
    EXPECT_LE(b->xScale, 1.0);
    double lowest = b->y, highest = b->y, left = b->x, right = b->x;
    b.reset();
    while (auto live = bubble.lock()) {
        lowest = std::max(lowest, live->y);
        highest = std::min(highest, live->y);
        left = std::min(left, live->x);
        right = std::max(right, live->x);
        run.frames(1);
    }
    EXPECT_EQ(lowest, 200);
    EXPECT_NEAR(highest, 200 - (run.screen().height + 100), 2); // a step before the top
    EXPECT_GE(left, 240 - 20);
    EXPECT_LE(right, 240 + 20);
}

struct CornersCase {
    const char* name;
    bool cornersOnly;
};
class HudBubblesCornersTest : public ::testing::TestWithParam<CornersCase> {};

TEST_P(HudBubblesCornersTest, CornersOnlyKeepsAutomaticBubblesOutOfTheMiddleBand) {
    HudRun run;
    run.hud().setBubblesCornersOnly(GetParam().cornersOnly);
    const std::vector<Start> starts = watchStarts(run, 120000);
    int inBand = 0, left = 0, right = 0;
    for (const Start& s : starts) {
        EXPECT_NEAR(s.y, run.screen().yMax + 50, 2); // every one comes from below the screen
        EXPECT_GE(s.x, run.screen().xMin);
        EXPECT_LE(s.x, run.screen().xMax);
        if (s.x >= 130 && s.x <= 350) ++inBand;
        if (s.x < 130) ++left;
        if (s.x > 350) ++right;
    }
    ASSERT_GT(starts.size(), 50u);
    if (GetParam().cornersOnly) {
        EXPECT_EQ(inBand, 0);
    } else {
        EXPECT_GT(inBand, 0);
    }
    EXPECT_GT(left, 0);
    EXPECT_GT(right, 0);
}

INSTANTIATE_TEST_SUITE_P(Flag, HudBubblesCornersTest,
                         ::testing::Values(CornersCase{"off", false}, CornersCase{"on", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HudBubblesTest, ASpawnedBubbleMayStartInTheMiddleWhateverTheFlag) {
    HudRun run;
    run.hud().setBubblesCornersOnly(true);
    run.hud().spawnBubble(240, 100);
    const auto& b = run.hud().bubbles().view()->children().back();
    EXPECT_EQ(b->x, 240);
    EXPECT_EQ(b->y, 100);
}

TEST(HudBubblesTest, ATouchOnABubbleReachesTheButtonBelow) {
    HudRun run;
    app::hud::Hud& hud = run.hud();
    hud.showExitButton();
    hud.showBubbles();
    run.advance(700);
    hud.spawnBubble(hud.exitHome().x, hud.exitHome().y);
    run.tap(hud.exitHome().x, hud.exitHome().y);
    EXPECT_EQ(run.logCount("Exit touched phase=began"), 1);
}

// A bubble lives 4 to 10 seconds and the next one follows within 2: counted every frame, the layer
// is never empty and never crowded.
TEST(HudBubblesTest, TheNumberOfBubblesStaysBounded) {
    HudRun run;
    const auto& layer = run.hud().bubbles().view();
    int fewest = layer->numChildren(), most = fewest;
    const int frames = static_cast<int>(5 * 60000 / engine::SimBackend::kFrameMs);
    for (int i = 0; i < frames; ++i) {
        run.frames(1);
        fewest = std::min(fewest, layer->numChildren());
        most = std::max(most, layer->numChildren());
    }
    EXPECT_GE(fewest, 1);
    EXPECT_LE(most, 25);
}

} // namespace
