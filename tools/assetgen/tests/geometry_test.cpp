// SPDX-License-Identifier: GPL-3.0-or-later
// Geometry the games rely on: jigsaw tiles that interlock, shape masks that line up with their
// slots, and sheet layouts whose frames have the names and places the animation sets expect.
#include "art.h"
#include "shapes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace assetgen;

namespace {
// Tile numbers of the slicer's grids, rows from the top.
const std::vector<std::vector<int>> kFour{{1, 4}, {2, 3}};
const std::vector<std::vector<int>> kSix{{1, 7, 4}, {2, 5, 3}};
const std::vector<std::vector<int>> kNine{{1, 7, 4}, {8, 9, 6}, {2, 5, 3}};

// Inside test of a tile placed at grid cell (r, c), in picture units where a cell is 111 wide.
float tileDistance(int tile, int r, int c, float x, float y) {
    const float cell = kTileFrame / 2;
    Shape s = jigsawTile(tile);
    return s.d(x - (c * cell - cell / 2), y - (r * cell - cell / 2));
}

Canvas render(const Entry& e) {
    Canvas c(e.width, e.height, 1);
    paintPicture(c, e);
    return c;
}

Entry pictureEntry(const std::string& kind, const std::string& art, int w, int h, nlohmann::json params) {
    Entry e;
    e.kind = kind, e.art = art, e.width = w, e.height = h, e.params = params;
    return e;
}

// Width in pixels of the bright (mask) or opaque (picture) area along the middle row.
int spanWidth(const Canvas& c, bool byLuminance) {
    int y = c.height() / 2, n = 0;
    for (int x = 0; x < c.width(); ++x) {
        auto p = c.pixel(x, y);
        n += (byLuminance ? p[0] : p[3]) > 0.5f;
    }
    return n;
}
} // namespace

TEST(Jigsaw, NeighbouringTilesFillEveryPointOfTheirSharedEdgeExactlyOnce) {
    for (auto* grid : {&kFour, &kSix, &kNine}) {
        int rows = static_cast<int>(grid->size()), cols = static_cast<int>((*grid)[0].size());
        const float cell = kTileFrame / 2;
        // Sample the whole picture; every point away from an outline belongs to exactly one tile.
        for (float y = 1.3f; y < rows * cell; y += 2.7f) {
            for (float x = 1.1f; x < cols * cell; x += 2.7f) {
                int owners = 0;
                bool nearOutline = false;
                for (int r = 0; r < rows; ++r)
                    for (int c = 0; c < cols; ++c) {
                        float d = tileDistance((*grid)[r][c], r, c, x, y);
                        nearOutline |= std::abs(d) < 0.75f;
                        owners += d < 0;
                    }
                if (!nearOutline) {
                    ASSERT_EQ(owners, 1) << "grid " << rows << "x" << cols << " at " << x << "," << y;
                }
            }
        }
    }
}

TEST(Jigsaw, BorderTilesAreFlatOnThePicturesEdge) {
    // Nothing of a tile shows beyond the picture: its outer sides are flat.
    for (auto* grid : {&kFour, &kSix, &kNine}) {
        int rows = static_cast<int>(grid->size()), cols = static_cast<int>((*grid)[0].size());
        const float cell = kTileFrame / 2;
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                for (float t = 0; t <= 1; t += 0.01f) {
                    float outside[][2] = {{t * cols * cell, -2},
                                          {t * cols * cell, rows * cell + 2},
                                          {-2, t * rows * cell},
                                          {cols * cell + 2, t * rows * cell}};
                    for (auto& p : outside)
                        ASSERT_GT(tileDistance((*grid)[r][c], r, c, p[0], p[1]), 0)
                            << "tile " << (*grid)[r][c];
                }
    }
}

TEST(Jigsaw, MaskFilesAreWhiteInsideTheTileAndBlackOutside) {
    for (int k = 1; k <= 9; ++k) {
        Canvas c = render(pictureEntry("mask", "jigsaw_mask", 222, 222, {{"tile", k}}));
        auto centre = c.pixel(111, 111), corner = c.pixel(2, 2);
        EXPECT_GT(centre[0], 0.99f) << k;
        EXPECT_LT(corner[0], 0.01f) << k;
    }
}

TEST(Shapes, MaskLandsOnItsSlotAtTheGamesScales) {
    // The piece shows the mask at W / 400 x 1.07 on an image at 1.3 in a group at 0.75;
    // the slot is shown at 0.75. Both must cover the same width on screen.
    const float pictureW = 390, maskScale = pictureW / 400 * 1.07f;
    for (auto& name : shapeNames()) {
        Canvas mask = render(pictureEntry("mask", "shape_mask", 128, 128, {{"shape", name}}));
        Canvas slot = render(pictureEntry("image", "shape_slot", 130, 130, {{"shape", name}}));
        float maskOnScreen = spanWidth(mask, true) * maskScale * 1.3f * 0.75f;
        float slotOnScreen = spanWidth(slot, false) * 0.75f;
        EXPECT_NEAR(maskOnScreen, slotOnScreen, 3.0f) << name;
    }
}

TEST(Sheets, FramesCarryTheNamesAndNumbersTheAnimationSetsUse) {
    struct Case {
        const char* art;
        int w, h;
        const char* name;
        int number;
    } cases[] = {
        {"dira", 1018, 637, "Dira/idle_0000", 1},
        {"dira", 1018, 637, "Dira/idle_0041", 42},
        {"dira", 1018, 637, "Dira/smile_0000", 43},
        {"dira", 1018, 637, "Dira/talk_0012", 75},
        {"fish", 247, 864, "blue-fish_00001", 1},
        {"fish", 247, 864, "fat-fish_00000", 11},
        {"fish", 247, 864, "green-fish2_00010", 30},
        {"fish", 247, 864, "green-fish_00009", 40},
        {"home_dolphin", 777, 884, "Dolphin/play_00000", 1},
        {"home_dolphin", 777, 884, "Dolphin/play_00013", 2},
        {"home_dolphin", 777, 884, "Dolphin/play_00001", 3},
        {"home_dolphin", 777, 884, "Dolphin/talk_00029", 30},
        {"dira_zidar", 1010, 1010, "dira_zidar_00012", 13},
        {"language_flags", 256, 256, "bubble-se", 3},
    };
    for (auto& c : cases) {
        Entry e = pictureEntry("sheet", c.art, c.w, c.h, nlohmann::json::object());
        auto module = sheetModule(sheetLayout(e));
        EXPECT_EQ(module["frameIndex"].value(c.name, 0), c.number) << c.art << " " << c.name;
    }
}

TEST(Sheets, EveryFrameLiesInsideItsSheetAndTrimmedFramesInsideTheirSource) {
    struct Case {
        const char* art;
        int w, h;
        size_t frames;
    } cases[] = {{"dira", 1018, 637, 75},        {"dolphin", 996, 856, 127},
                 {"fish", 247, 864, 40},         {"home_dolphin", 777, 884, 30},
                 {"dira_zidar", 1010, 1010, 13}, {"language_flags", 256, 256, 3}};
    for (auto& c : cases) {
        Entry e = pictureEntry("sheet", c.art, c.w, c.h, nlohmann::json::object());
        auto layout = sheetLayout(e);
        EXPECT_EQ(layout.frames.size(), c.frames) << c.art;
        for (auto& f : layout.frames) {
            EXPECT_TRUE(f.x >= 0 && f.y >= 0 && f.x + f.w <= c.w && f.y + f.h <= c.h)
                << c.art << " " << f.name;
            if (f.trimmed) {
                EXPECT_TRUE(f.sourceX + f.w <= f.sourceW && f.sourceY + f.h <= f.sourceH) << f.name;
            }
        }
    }
}
