// The HUD frame: its layer and the drawing order of its pieces, the home places, the menu HUD,
// the level-complete celebration and the scale animator.
#include "tests/hud/hud_fixture.h"

#include "app/hud/hud_bubbles.h"
#include "app/hud/hud_exit.h"
#include "app/hud/hud_info.h"
#include "app/hud/hud_music.h"

#include <gtest/gtest.h>

namespace {

using hud_testing::HudRun;

TEST(HudTest, LayerStartsAtTheScreensTopLeftAboveTheScenes) {
    HudRun run;
    const auto& layer = run.hud().layer();
    EXPECT_EQ(layer->x, run.screen().xMin);
    EXPECT_EQ(layer->y, run.screen().yMin);
    engine::Group& stage = run.rt().stage();
    EXPECT_GT(stage.indexOf(*layer), stage.indexOf(run.rt().sceneLayer()));
}

} // namespace
