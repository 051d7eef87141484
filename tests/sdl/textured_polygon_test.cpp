// SPDX-License-Identifier: GPL-3.0-or-later
// The outline of what a picture does not leave transparent, and quads cut to it and to a box: no
// filtered sample outside the outline may reach a pixel that shows, and a cut polygon keeps the
// quad's own mapping from picture to target.
#include "engine/render/textured_polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace engine;
using namespace engine::render;

namespace {

// Small bitmaps drawn from a yes-or-no function per pixel are given to the outline functions, and
// the result is checked against a brute-force model of bilinear filtering. The later tests cut
// quads to such an outline or to a pixel box, then check the corners that come back and the area
// left. The helpers are kept apart from the code under test: one decides whether a point lies in
// an outline, one whether a sample touches a pixel that shows, and one measures a polygon.
std::shared_ptr<Bitmap> picture(int w, int h, const std::function<bool(int, int)>& shows) {
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (shows(x, y)) {
                std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
                p[0] = p[1] = p[2] = 255;
                p[3] = 1; // the faintest pixel still counts
            }
    return std::make_shared<Bitmap>(w, h, std::move(px));
}

// An outline is up to eight half-planes: four upright sides, and four diagonals given as limits on
// x + y and x - y. Points on a side count as inside, and an empty outline holds no point whatever
// its limits say.
bool inside(const Outline& o, double x, double y) {
    return !o.empty && x >= o.xMin && x <= o.xMax && y >= o.yMin && y <= o.yMax && x + y >= o.sumMin &&
           x + y <= o.sumMax && x - y >= o.diffMin && x - y <= o.diffMax;
}

// Whether a bilinear sample at (x, y), in the picture's pixels, reads a pixel that shows.
bool sampleReaches(const Bitmap& b, double x, double y) {
    // Pixel i has its centre at i + 0.5 and carries weight only when that centre is less than 1
    // away. The loops cast slightly too wide and the strict test trims them: x = 3 tries pixels 1
    // to 4 and keeps 2 and 3. The bounds are tested before the pixel is read.
    for (int j = int(std::floor(y - 1.5)); j <= int(std::ceil(y + 0.5)); ++j)
        for (int i = int(std::floor(x - 1.5)); i <= int(std::ceil(x + 0.5)); ++i)
            if (i >= 0 && j >= 0 && i < b.width() && j < b.height() && std::abs(x - (i + 0.5)) < 1 &&
                std::abs(y - (j + 0.5)) < 1 && b.pixels()[(std::size_t(j) * b.width() + i) * 4 + 3] != 0)
                return true;
    return false;
}

// The shoelace sum, with the last corner joined to the first. Taking the absolute value makes the
// winding irrelevant, which matters for mirrored quads; no corners give 0.
double area(const Polygon& p) {
    double a = 0;
    for (int i = 0; i < p.count; ++i) {
        const Corner &c = p.corners[i], &d = p.corners[(i + 1) % p.count];
        a += c.x * d.y - d.x * c.y;
    }
    return std::abs(a) / 2;
}

TEST(PictureOutline, NoSampleOutsideItReachesAPixelThatShows) {
    struct Case {
        std::string what;
        std::shared_ptr<Bitmap> bitmap;
        bool empty;
    } cases[] = {
        {"a disc", picture(40, 40, [](int x, int y) { return std::hypot(x + 0.5 - 20, y + 0.5 - 20) < 20; }),
         false},
        {"one pixel in a corner", picture(32, 24, [](int x, int y) { return x == 31 && y == 0; }), false},
        {"a diagonal line", picture(30, 30, [](int x, int y) { return x == y; }), false},
        {"two pixels far apart",
         picture(30, 20, [](int x, int y) { return (x == 3 && y == 17) || (x == 26 && y == 2); }), false},
        {"everything", picture(10, 10, [](int, int) { return true; }), false},
        {"nothing", picture(10, 10, [](int, int) { return false; }), true},
    };
    for (const Case& c : cases) {
        const Bitmap& b = *c.bitmap;
        const Outline o = alphaOutline(b, PixelBox{0, 0, b.width(), b.height()});
        EXPECT_EQ(o.empty, c.empty) << c.what;
        int outside = 0;
        // The grid goes 2 pixels past the picture because a sample up to half a pixel beyond the
        // border still reads the border pixels. Steps of 0.25 are exact in binary, so the points
        // do not drift.
        for (double y = -2; y <= b.height() + 2; y += 0.25) {
            for (double x = -2; x <= b.width() + 2; x += 0.25) {
                if (inside(o, x, y)) continue;
                ++outside;
                EXPECT_FALSE(sampleReaches(b, x, y)) << c.what << ": a sample at (" << x << ", " << y << ")";
            }
        }
        // Without this, an outline that covered the whole grid would pass, as no point would have
        // been checked.
        EXPECT_GT(outside, 0) << c.what << ": the outline leaves something out";
    }
}

TEST(PictureOutline, OnlyTheRegionAskedForCounts) {
    // A sheet of two frames: the left one empty, the right one full.
    auto sheet = picture(20, 10, [](int x, int) { return x >= 10; });
    EXPECT_TRUE(alphaOutline(*sheet, PixelBox{0, 0, 10, 10}).empty);
    // One column wider than above, so it takes in column 10, the first that shows.
    EXPECT_FALSE(alphaOutline(*sheet, PixelBox{0, 0, 11, 10}).empty);
    // The box spans x from -5 to 0 and so ends where the picture begins.
    EXPECT_TRUE(alphaOutline(*sheet, PixelBox{-5, -5, 5, 30}).empty) << "outside the picture";
}

TEST(PictureOutline, AMaskCountsWhatItShowsNotItsAlpha) {
    // Opaque black hides: only the white square in the middle shows.
    std::vector<std::uint8_t> px(16 * 16 * 4, 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            std::uint8_t* p = &px[(std::size_t(y) * 16 + x) * 4];
            const bool white = x >= 6 && x < 10 && y >= 6 && y < 10;
            p[0] = p[1] = p[2] = white ? 255 : 0;
            // Alpha is full everywhere, so an outline taken from alpha would hold the two outer
            // points below as well.
            p[3] = 255;
        }
    const Outline o = maskOutline(Bitmap(16, 16, std::move(px)));
    EXPECT_TRUE(inside(o, 8, 8));
    EXPECT_FALSE(inside(o, 1, 1));
    EXPECT_FALSE(inside(o, 14, 8));
}

TEST(TexturedPolygon, ACutQuadKeepsItsMappingAndLosesOnlyWhatCannotShow) {
    auto disc = picture(40, 40, [](int x, int y) { return std::hypot(x + 0.5 - 20, y + 0.5 - 20) < 20; });
    const Outline o = alphaOutline(*disc, PixelBox{0, 0, 40, 40});
    // The picture turned 30 degrees, mirrored and stretched: target = origin + u * ex + v * ey.
    const double a = 30 * M_PI / 180;
    // The axes are perpendicular, 3 and 2 long, and their determinant is -6: the minus sign is the
    // mirroring, and areas grow sixfold.
    const Point origin{500, 100}, ex{-3 * std::cos(a), -3 * std::sin(a)},
        ey{-2 * std::sin(a), 2 * std::cos(a)};
    auto at = [&](double u, double v) {
        return Point{origin.x + u * ex.x + v * ey.x, origin.y + u * ex.y + v * ey.y};
    };
    const Point q[4] = {at(0, 0), at(40, 0), at(40, 40), at(0, 40)};
    const Polygon whole = quadPolygon(q, 0, 0, 40, 40);
    const Polygon cut = cutToOutline(whole, o);
    // The disc reaches all four sides of the picture, so only the diagonals cut: each replaces one
    // corner with two.
    ASSERT_EQ(cut.count, 8) << "a disc's quad loses its four corners";
    EXPECT_LT(area(cut), area(whole) * 0.95);
    for (int i = 0; i < cut.count; ++i) {
        const Corner& c = cut.corners[i];
        // Mapping the corner's own u and v again must give its position; a cut that moved one
        // without the other would shift the picture.
        const Point p = at(c.u, c.v);
        EXPECT_NEAR(c.x, p.x, 1e-9) << "corner " << i;
        EXPECT_NEAR(c.y, p.y, 1e-9) << "corner " << i;
        EXPECT_TRUE(inside(o, c.u, c.v));
    }
    EXPECT_LT(cutToOutline(whole, alphaOutline(*picture(40, 40, [](int, int) { return false; }),
                                               PixelBox{0, 0, 40, 40}))
                  .count,
              3)
        << "a wholly transparent picture draws nothing";
}

TEST(TexturedPolygon, ACutToABoxEndsExactlyOnItsSides) {
    const Point q[4] = {{-50.3, -20.7}, {300.1, -5.2}, {280.9, 260.6}, {-70.2, 240.4}};
    const PixelBox box{0, 0, 200, 150};
    const Polygon p = cutToBox(quadPolygon(q, 0, 0, 1, 1), box);
    ASSERT_GE(p.count, 3);
    for (int i = 0; i < p.count; ++i) {
        const Corner& c = p.corners[i];
        // These comparisons have no tolerance, so a corner made by the cut must not stray past the
        // side even by a rounding error.
        EXPECT_GE(c.x, box.x);
        EXPECT_LE(c.x, box.x + box.w);
        EXPECT_GE(c.y, box.y);
        EXPECT_LE(c.y, box.y + box.h);
    }
    // The limits above would also accept a polygon that is too small; the full area of 30000 shows
    // that nothing was lost.
    EXPECT_NEAR(area(p), 200.0 * 150, 1e-6) << "the quad covers the whole box";
}

} // namespace
