// SPDX-License-Identifier: GPL-3.0-or-later
// Sheet frames that reach outside their picture (border frames): cut to the picture as trimmed
// frames, their size in points kept, nothing drawn beyond the picture's edge.
#include "engine/display.h"
#include "engine/image_loader.h"
#include "tests/support/sim_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

using namespace engine;

namespace {

struct Cut {
    const char* what;
    SheetFrame in, out;
};

bool same(const SheetFrame& a, const SheetFrame& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.trimmed == b.trimmed &&
           a.sourceX == b.sourceX && a.sourceY == b.sourceY && a.sourceWidth == b.sourceWidth &&
           a.sourceHeight == b.sourceHeight;
}

std::string describe(const SheetFrame& f) {
    return std::to_string(f.x) + "," + std::to_string(f.y) + " " + std::to_string(f.width) + "x" +
           std::to_string(f.height) +
           (f.trimmed ? " trimmed at " + std::to_string(f.sourceX) + "," + std::to_string(f.sourceY) +
                            " of " + std::to_string(f.sourceWidth) + "x" + std::to_string(f.sourceHeight)
                      : "");
}

} // namespace

TEST(BorderFrames, AFrameIsCutToItsPictureAndKeepsItsSizeInPoints) {
    // A 288 x 288 picture in nine cells of 96 with frames twice the cell: the jigsaw's windows.
    const Cut cuts[] = {
        {"inside", {48, 48, 192, 192}, {48, 48, 192, 192}},
        {"on the edges exactly", {0, 0, 288, 288}, {0, 0, 288, 288}},
        {"the top-left corner", {-48, -48, 192, 192}, {0, 0, 144, 144, true, 48, 48, 192, 192}},
        {"the bottom-right corner", {144, 144, 192, 192}, {144, 144, 144, 144, true, 0, 0, 192, 192}},
        {"a top edge", {48, -48, 192, 192}, {48, 0, 192, 144, true, 0, 48, 192, 192}},
        {"wider than the picture", {-10, 10, 300, 20}, {0, 10, 288, 20, true, 10, 0, 300, 20}},
        {"trimmed already", {-4, 0, 20, 20, true, 2, 3, 30, 30}, {0, 0, 16, 20, true, 6, 3, 30, 30}},
        {"wholly outside", {300, 0, 20, 20}, {288, 0, 0, 0, true, 0, 0, 20, 20}},
    };
    for (const Cut& c : cuts) {
        const SheetFrame got = cutToPicture(c.in, 288, 288);
        EXPECT_TRUE(same(got, c.out)) << c.what << ": " << describe(got);
        EXPECT_EQ(got.pointWidth(), c.in.pointWidth()) << c.what;
        EXPECT_EQ(got.pointHeight(), c.in.pointHeight()) << c.what;
    }
}

TEST(BorderFrames, ALoadedSheetDrawsABorderFrameOnlyWhereItsPictureIs) {
    const std::string dir = ::testing::TempDir() + "/border-frames-" + std::to_string(getpid());
    std::filesystem::create_directories(dir + "/images");
    // At a content scale of 2, so the "@2" variant (twice the pixels) is the one read.
    Bitmap(20, 10, std::vector<std::uint8_t>(20 * 10 * 4, 255)).savePng(dir + "/images/p.png");
    Bitmap(40, 20, std::vector<std::uint8_t>(40 * 20 * 4, 255)).savePng(dir + "/images/p@2.png");
    testing_support::SimRuntime sim({}, dir);
    sim->images().setVariantFactor(2);
    const SheetPtr sheet = sim->images().sheet("images/p.png", {{-5, -5, 10, 10}, {15, 0, 10, 10}}, 20, 10);
    ASSERT_TRUE(sheet);
    EXPECT_DOUBLE_EQ(sheet->pixelScale(), 2);

    struct Expect {
        int frame;
        Bounds drawn; // in the frame's box of 10 x 10 points
    };
    for (const Expect e : {Expect{1, {5, 5, 10, 10}}, Expect{2, {0, 0, 5, 10}}}) {
        auto image = sim->newSheetImage(sheet, e.frame);
        EXPECT_DOUBLE_EQ(image->width(), 10) << e.frame;
        EXPECT_DOUBLE_EQ(image->height(), 10) << e.frame;
        const Bounds drawn = image->drawnBox();
        EXPECT_DOUBLE_EQ(drawn.xMin, e.drawn.xMin) << e.frame;
        EXPECT_DOUBLE_EQ(drawn.yMin, e.drawn.yMin) << e.frame;
        EXPECT_DOUBLE_EQ(drawn.xMax, e.drawn.xMax) << e.frame;
        EXPECT_DOUBLE_EQ(drawn.yMax, e.drawn.yMax) << e.frame;
        // Shown at twice its size, the drawn part grows with it.
        image->setWidth(20);
        EXPECT_DOUBLE_EQ(image->drawnBox().width(), 2 * e.drawn.width()) << e.frame;
    }
    std::filesystem::remove_all(dir);
}
