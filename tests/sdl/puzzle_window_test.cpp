// SPDX-License-Identifier: GPL-3.0-or-later
// The jigsaw's pieces in a real window at "@2" and "@4": a finished picture of 4, 6 and 9 pieces,
// bevels hidden, over a magenta ground, against the whole picture drawn alone. No gap lets the
// ground through; along the straight cuts the pieces join pixel for pixel; nothing of a border
// window shows outside the picture, and the picture reaches its edges. Screenshots go into the
// test temp folder for a look by eye.
#include "app/frame/app.h"
#include "app/frame/navigation.h"
#include "app/frame/scene.h"
#include "app/frame/utilities.h"
#include "app/games/puzzle/image_slicer.h"
#include "app/startup/app_root.h"
#include "engine/runtime.h"
#include "engine/sim/fixed_clock_backend.h"
#include "engine/trace.h"
#include "tests/sdl/sdl_window.h"
#include "tests/sdl/window_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using sdl_testing::Rgb;

class Ground : public app::AppScene {
public:
    using AppScene::AppScene;
};

const Rgb kMagenta{255, 0, 255};

struct Scaling {
    const char* name;
    int width, height; // the window: 480 x 320 content points at 2 or 4 pixels a point
};

class PuzzleWindowTest : public ::testing::TestWithParam<Scaling> {
protected:
    void SetUp() override {
        pack_ = NOBBELO_HUD_WINDOW_PACK;
        SDL_TEST_REQUIRE(
            std::filesystem::exists(std::filesystem::path(pack_) / "images/puzzle/in-game/tile9@4.png"),
            "the generated asset pack is missing (" << pack_ << ")");
        SDL_TEST_OPEN_WINDOW(window, GetParam().width, GetParam().height, "");
        win_.emplace(std::move(window),
                     sdl_testing::WindowApp::Options{
                         .assets = pack_, .language = "all", .seed = 3, .name = "puzzle_window"});
        frames(1);
        app::registerScene<Ground>(app(), "puzzle_window_ground");
        app::gotoScene(app(), "puzzle_window_ground");
        frames(3);
        app().currentPackageId() = "star";
        auto ground = win_->rt().newRect(240, 160, 700, 380, &scene().view());
        ground->fill = {1, 0, 1, 1};
    }

    void TearDown() override { win_.reset(); }

    app::App& app() { return win_->app(); }
    app::AppScene& scene() { return *dynamic_cast<app::AppScene*>(win_->rt().scenes().current()); }
    void frames(int n) { win_->frames(n); }
    std::shared_ptr<engine::Bitmap> shot(const std::string& name) {
        frames(2);
        return win_->shot(name);
    }

    std::string pack_;
    std::optional<sdl_testing::WindowApp> win_;
};

Rgb at(const engine::Bitmap& b, int x, int y) {
    const std::uint8_t* p = b.pixels() + (std::size_t(y) * b.width() + x) * 4;
    return {p[0], p[1], p[2]};
}

// How much of the magenta ground shows through a pixel whose picture alone is `picture`: 0 none,
// 1 all; -1 where the picture's colour is too close to the ground's to tell.
double groundShare(const Rgb& seen, const Rgb& picture) {
    double share = -1;
    const int s[3] = {seen.r, seen.g, seen.b}, p[3] = {picture.r, picture.g, picture.b},
              m[3] = {kMagenta.r, kMagenta.g, kMagenta.b};
    for (int c = 0; c < 3; ++c)
        if (std::abs(m[c] - p[c]) >= 64) share = std::max(share, double(s[c] - p[c]) / (m[c] - p[c]));
    return share;
}

bool close(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

TEST_P(PuzzleWindowTest, AFinishedPictureJoinsWithoutGapsOrSeams) {
    const engine::ScreenMetrics m = win_->backend().screen();
    const double ppp = m.pixelsPerPoint;
    ASSERT_EQ(app::getContentScaling(app()), int(std::lround(ppp))) << "the variant of the scaling";
    // The picture's box in screen pixels: 288 points about the middle of the screen.
    const int x0 = int(std::lround((240 - 144 - m.originX) * ppp)),
              y0 = int(std::lround((160 - 144 - m.originY) * ppp));
    const int size = int(std::lround(288 * ppp));

    auto whole = win_->rt().newImageRect(app::puzzle::jigsawPicturePath(app(), 2), 288, 288, &scene().view());
    ASSERT_TRUE(whole);
    whole->x = 240;
    whole->y = 160;
    const auto alone = shot(std::string(GetParam().name) + "_whole");
    whole->removeSelf();
    ASSERT_TRUE(alone);

    for (const app::puzzle::SliceGrid* grid :
         {&app::puzzle::kFourPieces, &app::puzzle::kSixPieces, &app::puzzle::kNinePieces}) {
        const std::string name = std::to_string(grid->count()) + " pieces";
        SCOPED_TRACE(name);
        const double top = 160 - (grid->rows - 1) / 2.0 * grid->cellHeight;
        std::vector<app::puzzle::JigsawPiece> pieces = app::puzzle::slice(app(), *grid, 2, 240, top);
        auto group = win_->rt().newGroup(&scene().view());
        for (app::puzzle::JigsawPiece& p : pieces) {
            group->insert(p.view);
            p.view->x = p.correctX;
            p.view->y = p.correctY;
            p.bevel->isVisible = false; // the raised edges are drawn over the cuts on purpose
        }
        const auto joined = shot(std::string(GetParam().name) + "_" + std::to_string(grid->count()));
        group->removeSelf();
        ASSERT_TRUE(joined);

        // No gap anywhere: where two shapes meet along a curve, each edge pixel is shared by the
        // two masks' soft edges, so a little of the ground may show there, never more.
        double worst = 0;
        int soft = 0;
        for (int y = y0; y < y0 + size; ++y)
            for (int x = x0; x < x0 + size; ++x) {
                const double share = groundShare(at(*joined, x, y), at(*alone, x, y));
                worst = std::max(worst, share);
                soft += share > 0.05;
            }
        std::cout << "[ measured ] " << GetParam().name << ", " << name << ": the ground shows through "
                  << soft << " of " << size * size << " pixels, at most " << worst << "\n";
        EXPECT_LE(worst, 0.3) << "a gap between the pieces";

        // Along the straight cuts, away from the tabs in the middle of each side, the pieces join
        // pixel for pixel: one pixel on each side of the cut is the picture's own.
        int mismatches = 0, checked = 0;
        auto check = [&](int x, int y) {
            ++checked;
            if (!close(at(*joined, x, y), at(*alone, x, y), 8)) ++mismatches;
        };
        for (int c = 1; c < grid->columns; ++c) {
            const int cut = x0 + int(std::lround(c * grid->cellWidth * ppp));
            for (int r = 0; r < grid->rows; ++r)
                for (const double along : {0.08, 0.12, 0.16, 0.84, 0.88, 0.92}) {
                    const int y = y0 + int((r + along) * grid->cellHeight * ppp);
                    check(cut - 1, y);
                    check(cut, y);
                }
        }
        for (int r = 1; r < grid->rows; ++r) {
            const int cut = y0 + int(std::lround(r * grid->cellHeight * ppp));
            for (int c = 0; c < grid->columns; ++c)
                for (const double along : {0.08, 0.12, 0.16, 0.84, 0.88, 0.92}) {
                    const int x = x0 + int((c + along) * grid->cellWidth * ppp);
                    check(x, cut - 1);
                    check(x, cut);
                }
        }
        EXPECT_EQ(mismatches, 0) << "of " << checked << " pixels beside the straight cuts";

        // The border windows reach half a cell past the picture: nothing of them shows there, and
        // the picture itself reaches its edges.
        int outside = 0, edge = 0;
        for (int i = 0; i < size; ++i) {
            for (const auto& [x, y] :
                 {std::pair{x0 - 1, y0 + i}, {x0 + size, y0 + i}, {x0 + i, y0 - 1}, {x0 + i, y0 + size}})
                outside += !close(at(*joined, x, y), kMagenta, 8);
            for (const auto& [x, y] :
                 {std::pair{x0, y0 + i}, {x0 + size - 1, y0 + i}, {x0 + i, y0}, {x0 + i, y0 + size - 1}})
                edge += !close(at(*joined, x, y), at(*alone, x, y), 8);
        }
        EXPECT_EQ(outside, 0) << "pixels just outside the picture that are not the ground";
        EXPECT_EQ(edge, 0) << "pixels on the picture's edge that are not the picture's";
    }
}

INSTANTIATE_TEST_SUITE_P(Scalings, PuzzleWindowTest,
                         ::testing::Values(Scaling{"at2", 960, 640}, Scaling{"at4", 1920, 1280}),
                         [](const ::testing::TestParamInfo<Scaling>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
