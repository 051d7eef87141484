// SPDX-License-Identifier: GPL-3.0-or-later
// The draw list's quads: cut to the outline of what their picture shows where that saves a good
// share of pixels without adding corners for nothing, drawn whole where it does not, and left out
// where nothing shows.
#include "sdl_window.h"

#include "engine/display.h"
#include "engine/render/draw_list.h"
#include "engine/sim/sim_backend.h"
#include "engine/trace.h"
#include "engine/video.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace engine;
using namespace sdl_testing;

namespace {

const Color kRed{1, 0, 0, 1}, kClear{0, 0, 0, 0};

TEST(DrawListQuads, ACutIsKeptOnlyWhereItPays) {
    struct Case {
        const char* what;
        std::function<Color(int x, int y)> picture; // 64 x 64
        int corners;                                // 0: nothing recorded
    };
    const Case cases[] = {
        {"opaque: the whole quad", [](int, int) { return kRed; }, 4},
        {"a disc: its corners are not worth more triangles",
         [](int x, int y) { return std::hypot(x + 0.5 - 32, y + 0.5 - 32) < 32 ? kRed : kClear; }, 4},
        {"a small figure in wide empty margins: cut to it, still four corners",
         [](int x, int y) { return x >= 24 && x < 40 && y >= 8 && y < 56 ? kRed : kClear; }, 4},
        {"a small disc in a corner: cut to its octagon",
         [](int x, int y) { return std::hypot(x + 0.5 - 12, y + 0.5 - 12) < 10 ? kRed : kClear; }, 8},
        {"wholly transparent: nothing", [](int, int) { return kClear; }, 0},
    };
    SimBackend sim;
    Assets assets{"."};
    Trace trace;
    VideoView video(sim.videoDevice(), assets, trace);
    const ScreenMetrics metrics = ScreenMetrics::fit(480, 320, kTestApp.content);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render::DrawList list(render::DrawList::Options{}, std::make_shared<int>(0));
        auto stage = Group::create();
        auto image = Image::create(makeBitmap(64, 64, c.picture), 128, 128);
        image->x = 240;
        image->y = 160;
        image->rotation = 10; // the share of pixels saved does not depend on how a quad is turned
        stage->insert(image);
        list.record(*stage, video, metrics, false);
        if (c.corners == 0) {
            EXPECT_TRUE(list.commands().empty());
            continue;
        }
        ASSERT_EQ(list.commands().size(), 1u);
        EXPECT_EQ(list.commands()[0].corners, c.corners);
    }
}

} // namespace
