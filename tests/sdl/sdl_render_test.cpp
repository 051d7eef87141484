// SPDX-License-Identifier: GPL-3.0-or-later
// What the real renderer puts on screen, read back pixel by pixel: masks on images and groups,
// mask scale (also past the window's edges), rotation with mirroring, turned pictures larger than
// the screen, trimmed and @2 sheet frames, tint and alpha down the tree, gradients, the letterbox
// margins and the video box, at two window sizes, in the window's GL ES runner, in SDL_Renderer's
// GL and software renderers, and headless (the sim backend's painter, no display). What a later opaque picture
// hides wholly is not drawn and its picture not decoded for the frame (and what only seems to hide
// is), and the screen's clear is left out only under a cover that holds all of it.
#include "sdl_window.h"

#include "media/clip_writer.h"

#include "engine/display.h"
#include "engine/sdl/sdl_renderer.h"
#include "engine/sim/sim_backend.h"
#include "engine/trace.h"
#include "engine/video.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <variant>

using namespace engine;
using namespace sdl_testing;

namespace {

const Color kGrey{0.25f, 0.25f, 0.25f, 1};
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1};
const Color kMagenta{1, 0, 1, 1}, kCyan{0, 1, 1, 1}, kOrange{1, 0.5f, 0, 1}, kWhite{1, 1, 1, 1};
const Color kClear{0, 0, 0, 0};
const Rgb kBlack{0, 0, 0};

std::shared_ptr<Bitmap> halfMask(int w, int h, bool leftHalf) {
    return makeBitmap(w, h, [=](int x, int y) {
        const bool shows = leftHalf ? x < w / 2 : y < h / 2;
        return shows ? kWhite : Color{0, 0, 0, 1};
    });
}

// A picture of one colour whose pixels are decoded when first wanted, as a file's are; it counts
// the decodes made on the thread that draws (the test's), not those made ahead on another.
class CountedSource : public PixelSource {
public:
    CountedSource(Color color, std::shared_ptr<std::atomic<int>> drawn)
        : color_(color), drawn_(std::move(drawn)), drawer_(std::this_thread::get_id()) {}
    PixelBuffer decode(int width, int height) override {
        if (std::this_thread::get_id() == drawer_) ++*drawn_;
        auto solidPicture = solid(width, height, color_);
        return PixelBuffer(
            std::vector<std::uint8_t>(solidPicture->pixels(), solidPicture->pixels() + width * height * 4));
    }

private:
    Color color_;
    std::shared_ptr<std::atomic<int>> drawn_;
    std::thread::id drawer_;
};

struct Counted {
    std::shared_ptr<Bitmap> bitmap;
    std::shared_ptr<std::atomic<int>> decodes = std::make_shared<std::atomic<int>>(0);
};

Counted counted(int width, int height, Color color) {
    Counted c;
    c.bitmap = std::make_shared<Bitmap>(std::make_unique<CountedSource>(color, c.decodes), width, height);
    return c;
}

// Frames at base resolution in a sheet picture at twice that (as the "@2" file would be):
// 1 plain yellow, 2 four coloured quadrants, 3 a trimmed orange square.
SheetPtr testSheet() {
    auto sheet = std::make_shared<ImageSheet>();
    sheet->contentWidth = 96;
    sheet->contentHeight = 32;
    sheet->bitmap = makeBitmap(192, 64, [](int x, int y) {
        if (x < 64) return kYellow;
        if (x < 128) {
            const bool left = x < 96, top = y < 32;
            return top ? (left ? kGreen : kYellow) : (left ? kMagenta : kCyan);
        }
        return (x < 160 && y < 32) ? kOrange : kClear;
    });
    sheet->frames = {SheetFrame{0, 0, 32, 32}, SheetFrame{32, 0, 32, 32},
                     SheetFrame{64, 0, 16, 16, true, 12, 4, 32, 32}};
    return sheet;
}

template <class T> std::shared_ptr<T> at(std::shared_ptr<T> o, double x, double y) {
    o->x = x;
    o->y = y;
    return o;
}

struct Window {
    int width, height;
    std::string driver;
};

std::string windowName(const testing::TestParamInfo<Window>& info) {
    return std::to_string(info.param.width) + "x" + std::to_string(info.param.height) + "_" +
           (info.param.driver.empty() ? "default" : info.param.driver);
}

class RenderTest : public testing::TestWithParam<Window> {
protected:
    void SetUp() override {
        std::string why;
        backend_ = openWindow(GetParam().width, GetParam().height, GetParam().driver, why);
        SDL_TEST_REQUIRE(backend_, "no window could be opened ("
                                       << why << "); these tests need a display, e.g. xvfb-run");
        video_ = std::make_unique<VideoView>(backend_->videoDevice(), assets_, trace_);
        freshStage();
    }

    // The grey content area alone, the video hidden: for each case of a table.
    void freshStage() {
        stage_ = Group::create();
        auto background = at(Rect::create(480, 320), 240, 160);
        background->fill = kGrey;
        stage_->insert(background);
        video_->hide();
    }

    Rgb draw(double x, double y) {
        backend_->present(*stage_, *video_);
        shot_ = backend_->captureScreen();
        return pixelAt(*shot_, backend_->screen(), x, y);
    }
    Rgb pixel(double x, double y) const { return pixelAt(*shot_, backend_->screen(), x, y); }

    std::unique_ptr<Backend> backend_;
    std::shared_ptr<Group> stage_;
    Assets assets_{"."};
    Trace trace_;
    std::unique_ptr<VideoView> video_;
    std::shared_ptr<Bitmap> shot_;
};

struct Expect {
    const char* what;
    double x, y;
    Color color;
};

void checkAll(const std::vector<Expect>& cases, const std::function<Rgb(double, double)>& pixel) {
    for (const Expect& e : cases)
        EXPECT_TRUE(near(pixel(e.x, e.y), rgb(e.color))) << e.what << " at (" << e.x << ", " << e.y << ")";
}

TEST_P(RenderTest, TheSceneShowsWhereTheModelPutsIt) {
    // A red picture whose mask (60 x 60, centred on it) shows only its left half.
    auto masked = at(Image::create(solid(100, 100, kRed), 100, 100), 80, 80);
    masked->mask = halfMask(60, 60, true);
    stage_->insert(masked);

    // Quadrants of frame 2, mirrored (negative xScale) and turned 90 degrees clockwise.
    auto sprite = at(Sprite::create(testSheet(), {SpriteSequence{"all", 1, 3, 300, 0}}), 400, 80);
    sprite->setFrame(2);
    sprite->xScale = -1.5;
    sprite->yScale = 1.5;
    sprite->rotation = 90;
    stage_->insert(sprite);

    // The same frame only mirrored: the software renderer copies such quads as rectangles.
    auto mirrored = at(Sprite::create(testSheet(), {SpriteSequence{"all", 1, 3, 300, 0}}), 160, 160);
    mirrored->setFrame(2);
    mirrored->xScale = -1;
    stage_->insert(mirrored);

    // A trimmed frame: 16 x 16 drawn at (12, 4) inside its 32 x 32 box.
    stage_->insert(at(Image::create(testSheet(), 3), 400, 240));

    // A white picture tinted orange at alpha 0.8 in a group at alpha 0.5, under a hidden rect.
    auto faded = at(Group::create(), 240, 240);
    faded->alpha = 0.5;
    auto tinted = Image::create(solid(60, 60, kWhite), 60, 60);
    tinted->tint = kOrange;
    tinted->alpha = 0.8;
    faded->insert(tinted);
    auto hidden = Rect::create(60, 60);
    hidden->fill = kWhite;
    hidden->isVisible = false;
    faded->insert(hidden);
    stage_->insert(faded);

    // White in the middle, blue from 40 points out.
    auto glow = at(Rect::create(80, 80), 80, 240);
    glow->gradient = RadialGradient{kWhite, kBlue, 0.5, 0.5, 0.5};
    stage_->insert(glow);

    draw(0, 0);
    const double a = 0.4; // 0.5 * 0.8
    const Color blended{float(a + (1 - a) * 0.25), float(a * 0.5 + (1 - a) * 0.25), float((1 - a) * 0.25), 1};
    checkAll(
        {
            {"mask shows", 65, 80, kRed},
            {"mask hides", 95, 80, kGrey},
            {"outside the mask's rectangle, left", 40, 80, kGrey},
            {"outside the mask's rectangle, above", 65, 45, kGrey},
            {"sprite top-left quadrant", 412, 92, kGreen},
            {"sprite top-right quadrant", 412, 68, kYellow},
            {"sprite bottom-left quadrant", 388, 92, kMagenta},
            {"sprite bottom-right quadrant", 388, 68, kCyan},
            {"mirrored sprite top-left quadrant", 168, 152, kGreen},
            {"mirrored sprite top-right quadrant", 152, 152, kYellow},
            {"mirrored sprite bottom-left quadrant", 168, 168, kMagenta},
            {"mirrored sprite bottom-right quadrant", 152, 168, kCyan},
            {"trimmed frame", 404, 236, kOrange},
            {"left of the trimmed frame", 390, 236, kGrey},
            {"below the trimmed frame", 404, 250, kGrey},
            {"tint times alpha down the tree", 240, 240, blended},
            {"gradient centre", 80, 240, kWhite},
            {"gradient beyond its radius", 43, 203, kBlue},
            {"gradient halfway", 100, 240, Color{0.5f, 0.5f, 1, 1}},
        },
        [this](double x, double y) { return pixel(x, y); });
}

TEST_P(RenderTest, MaskedGroupShowsMoreAsItsMaskScaleGrows) {
    auto group = at(Group::create(), 240, 80);
    auto fill = Rect::create(100, 100);
    fill->fill = kBlue;
    group->insert(fill);
    group->mask = solid(20, 20, kWhite);
    stage_->insert(group);

    struct Case {
        double scale, maskX;
        double x;
        bool blue;
    } cases[] =
        {
            {1, 0, 245, true},  {1, 0, 255, false}, {2, 0, 255, true},  {2, 0, 275, false},
            {4, 0, 275, true},  {4, 0, 285, false}, {1, 20, 265, true}, {1, 20, 245, false},
            {-2, 0, 255, true}, // a negative scale mirrors the mask; a plain white one looks the same
        };
    for (const Case& c : cases) {
        group->maskScaleX = group->maskScaleY = c.scale;
        group->maskX = c.maskX;
        EXPECT_TRUE(near(draw(c.x, 80), rgb(c.blue ? kBlue : kGrey)))
            << "mask scale " << c.scale << ", maskX " << c.maskX << ", x " << c.x;
    }
}

// A round mask (80 x 80, white within 40 of its centre) whose quad reaches past the window, as a
// splash circle does while it opens wider than the screen: inside the circle the content shows,
// outside it what lies below, whatever the scale, turn and position, also through a second round
// mask nested inside. The scales sweep in small steps past the one at which the quad is as tall
// as the window, so a corner a rounding error outside the window is met too.
TEST_P(RenderTest, AMaskReachingPastTheWindowStillShowsInsideItsCircle) {
    const ScreenMetrics m = backend_->screen();
    const double left = m.originX, top = m.originY;
    const double right = m.pixelWidth / m.pixelsPerPoint + left,
                 bottom = m.pixelHeight / m.pixelsPerPoint + top;
    const double halfWidth = (right - left) / 2, halfHeight = (bottom - top) / 2;
    const double cx = 240, cy = 160; // the content centre is the window's

    auto below = at(Rect::create(4000, 4000), cx, cy); // grey in the margins too
    below->fill = kGrey;
    stage_->insert(0, below);
    auto disc = makeBitmap(80, 80, [](int x, int y) {
        return std::hypot(x + 0.5 - 40, y + 0.5 - 40) < 40 ? kWhite : Color{0, 0, 0, 1};
    });
    auto outer = at(Group::create(), cx, cy);
    outer->mask = disc;
    auto inner = Group::create();
    auto fill = Rect::create(4000, 4000);
    fill->fill = kBlue;
    inner->insert(fill);
    outer->insert(inner);
    stage_->insert(outer);

    struct Case {
        std::string what;
        double scale, rotation = 0, maskX = 0, maskY = 0;
        double innerScale = 0, innerMaskX = 0; // innerScale 0: no nested mask
    };
    const double tall = 2 * halfHeight / 80; // quad as tall as the window
    const double everyEdge = (halfWidth + std::hypot(halfWidth, halfHeight)) / 80; // corners stay outside
    std::vector<Case> cases = {
        {"past every edge", everyEdge},
        {"past every edge, turned", everyEdge, 30},
        {"taller than the window, turned", tall * 1.03, 45},
        {"past the left edge only", 2, 0, left + 20 - cx},
        {"past the top-left corner", 3, 0, left + 30 - cx, top + 30 - cy},
        {"nested, both past every edge", everyEdge, 0, 0, 0, everyEdge, 40},
        {"nested, the inner one past the outer's box", 2, 0, 0, 0, everyEdge, 0},
    };
    for (int i = 0; i <= 22; ++i)
        cases.push_back({"sweep", tall * (0.97 + 0.005 * i)});

    for (const Case& c : cases) {
        outer->rotation = c.rotation;
        outer->maskScaleX = outer->maskScaleY = c.scale;
        outer->maskX = c.maskX;
        outer->maskY = c.maskY;
        inner->mask = c.innerScale > 0 ? disc : nullptr;
        inner->maskScaleX = inner->maskScaleY = c.innerScale;
        inner->maskX = c.innerMaskX;
        struct Circle {
            double x, y, r;
        };
        std::vector<Circle> circles = {{cx + c.maskX, cy + c.maskY, 40 * c.scale}};
        if (c.innerScale > 0) circles.push_back({cx + c.innerMaskX, cy, 40 * c.innerScale});
        const Circle& o = circles.front();

        // Its centre, either side of its rim on the diagonals, the window's corners and edges.
        std::vector<Point> probes = {{o.x, o.y}};
        for (double k : {0.9, 1.1})
            for (Point d : {Point{1, 1}, Point{1, -1}, Point{-1, 1}, Point{-1, -1}})
                probes.push_back({o.x + d.x * k * o.r / std::sqrt(2), o.y + d.y * k * o.r / std::sqrt(2)});
        for (double x : {left + 1, cx, right - 1})
            for (double y : {top + 1, cy, bottom - 1})
                probes.push_back({x, y});

        draw(0, 0);
        for (Point p : probes) {
            if (p.x <= left || p.x >= right || p.y <= top || p.y >= bottom) continue;
            bool shows = true, nearARim = false;
            for (const Circle& ci : circles) {
                const double d = std::hypot(p.x - ci.x, p.y - ci.y);
                shows = shows && d < ci.r;
                nearARim = nearARim || std::abs(d - ci.r) < 0.05 * ci.r; // the mask's soft edge
            }
            if (nearARim) continue;
            EXPECT_TRUE(near(pixel(p.x, p.y), rgb(shows ? kBlue : kGrey)))
                << c.what << ": mask scale " << c.scale << ", at (" << p.x << ", " << p.y << ")";
        }
    }
}

TEST_P(RenderTest, NestedMasksShowOnlyWhereBothShow) {
    auto group = at(Group::create(), 240, 160);
    group->mask = halfMask(80, 80, true); // left half of the group
    auto image = Image::create(solid(80, 80, kGreen), 80, 80);
    image->mask = halfMask(80, 80, false); // top half of the picture
    group->insert(image);
    stage_->insert(group);
    draw(0, 0);
    checkAll({{"both show", 220, 140, kGreen},
              {"only the picture's mask shows", 260, 140, kGrey},
              {"only the group's mask shows", 220, 180, kGrey},
              {"neither shows", 260, 180, kGrey}},
             [this](double x, double y) { return pixel(x, y); });
}

// Two pictures side by side under masks that meet along a pixel edge (jigsaw pieces): every
// pixel across the seam shows one piece whole, neither the ground between them nor a blend of both
// edges, however the masks are scaled onto the screen's pixels.
TEST_P(RenderTest, MasksThatMeetAlongAPixelEdgeLeaveNoSeam) {
    for (const double scale : {1.0, 2.0, 0.5}) {
        SCOPED_TRACE("mask scale " + std::to_string(scale));
        freshStage();
        for (const bool left : {true, false}) {
            auto piece = at(Image::create(solid(80, 80, kRed), 80, 80), 240, 160);
            piece->mask =
                makeBitmap(80, 80, [left](int x, int) { return (x < 40) == left ? kWhite : kClear; });
            piece->maskScaleX = piece->maskScaleY = scale;
            stage_->insert(piece);
        }
        draw(0, 0);
        const ScreenMetrics m = backend_->screen();
        const double seam = 240, reach = 8; // points either side of the seam
        for (double x = seam - reach; x < seam + reach; x += 1 / m.pixelsPerPoint)
            EXPECT_TRUE(near(pixel(x, 160), rgb(kRed), 2)) << "at x = " << x;
    }
}

// A picture is drawn only inside the outline of what it does not leave transparent: a disc, and
// a frame of a sheet whose only pixel that shows sits in the frame's far corner, turned, mirrored
// and stretched, still show all they hold, right up to their edges, and nothing beyond.
TEST_P(RenderTest, PicturesShowAllTheyHoldUpToTheirEdges) {
    auto disc = makeBitmap(
        80, 80, [](int x, int y) { return std::hypot(x + 0.5 - 40, y + 0.5 - 40) < 40 ? kRed : kClear; });
    auto sheet = std::make_shared<ImageSheet>();
    sheet->contentWidth = 40;
    sheet->contentHeight = 20;
    sheet->bitmap =
        makeBitmap(40, 20, [](int x, int y) { return x >= 16 && x < 20 && y >= 16 ? kBlue : kClear; });
    sheet->frames = {SheetFrame{0, 0, 20, 20}, SheetFrame{20, 0, 20, 20}};

    struct Case {
        std::string what;
        double rotation, xScale, yScale;
    } cases[] = {{"upright", 0, 1, 1}, {"turned", 30, 1, 1}, {"mirrored, stretched", -50, -1.5, 0.75}};
    for (const Case& c : cases) {
        stage_ = Group::create();
        auto ground = at(Rect::create(480, 320), 240, 160);
        ground->fill = kGrey;
        stage_->insert(ground);
        auto image = at(Image::create(disc, 80, 80), 140, 160);
        auto corner = at(Image::create(sheet, 1), 340, 160);
        for (auto [o, size] : {std::pair{DisplayPtr(image), 1.0}, std::pair{DisplayPtr(corner), 3.0}}) {
            o->rotation = c.rotation;
            o->xScale = c.xScale * size;
            o->yScale = c.yScale * size;
            stage_->insert(o);
        }
        draw(0, 0);
        // A point of a picture, in its own points from its centre, on the screen.
        auto onScreen = [&](const DisplayObject& o, double x, double y) {
            const double a = o.rotation * M_PI / 180, sx = x * o.xScale, sy = y * o.yScale;
            return Point{o.x + std::cos(a) * sx - std::sin(a) * sy,
                         o.y + std::sin(a) * sx + std::cos(a) * sy};
        };
        std::vector<Expect> probes;
        for (Point d : {Point{1, 1}, Point{1, -1}, Point{-1, 1}, Point{-1, -1}, Point{1, 0}, Point{0, -1}}) {
            const double unit = std::hypot(d.x, d.y);
            for (auto [k, color] : {std::pair{0.9, kRed}, std::pair{1.15, kGrey}}) {
                const Point p = onScreen(*image, d.x / unit * 40 * k, d.y / unit * 40 * k);
                probes.push_back({"the disc's rim", p.x, p.y, color});
            }
        }
        // The frame's blue corner is its bottom-right 4 x 4 points of 20 x 20.
        const Point blue = onScreen(*corner, 8, 8), beside = onScreen(*corner, 3, 3);
        probes.push_back({"the frame's far corner", blue.x, blue.y, kBlue});
        probes.push_back({"beside the frame's corner", beside.x, beside.y, kGrey});
        SCOPED_TRACE(c.what);
        checkAll(probes, [this](double x, double y) { return pixel(x, y); });
    }
}

// Each masked group draws in a layer as large as its mask's box: a small and a large one side by
// side, a third nested in the large one away from its corner, while the large one shrinks (its
// layer given back for a smaller one) and grows again. Every box shows its own content, in its
// place, and nothing of the others.
TEST_P(RenderTest, MasksOfEverySizeShowTheirOwnContentInTheirOwnPlace) {
    auto masked = [](Group& parent, double x, double y, Color color, int maskW, int maskH) {
        auto group = at(Group::create(), x, y);
        auto fill = Rect::create(300, 300);
        fill->fill = color;
        group->insert(fill);
        group->mask = solid(maskW, maskH, kWhite);
        parent.insert(group);
        return group;
    };
    masked(*stage_, 100, 100, kRed, 20, 20);                 // shows 90..110 x 90..110
    auto large = masked(*stage_, 300, 180, kBlue, 120, 100); // 240..360 x 130..230
    masked(*large, 30, 20, kYellow, 20, 20);                 // 320..340 x 190..210

    const std::vector<Expect> full = {{"the small box", 100, 100, kRed},
                                      {"beside the small box", 115, 100, kGrey},
                                      {"the large box's top-left part", 250, 140, kBlue},
                                      {"the large box's bottom-right part", 355, 225, kBlue},
                                      {"beside the large box", 365, 180, kGrey},
                                      {"below the large box", 300, 235, kGrey},
                                      {"the nested box", 330, 200, kYellow},
                                      {"beside the nested box, in the large one", 345, 200, kBlue}};
    const std::vector<Expect> shrunk = {{"the small box", 100, 100, kRed},
                                        {"the large box's middle", 300, 180, kBlue},
                                        {"outside the shrunk large box", 250, 140, kGrey},
                                        {"the nested box, now outside the large one", 330, 200, kGrey}};
    for (double scale : {1.0, 0.25, 0.5, 1.0}) {
        SCOPED_TRACE("large mask scale " + std::to_string(scale));
        large->maskScaleX = large->maskScaleY = scale;
        draw(0, 0);
        checkAll(scale == 1.0 ? full : shrunk, [this](double x, double y) { return pixel(x, y); });
    }
}

TEST_P(RenderTest, MarginsStayBlackAndDrawingReachesIntoThem) {
    draw(0, 0);
    const ScreenMetrics m = backend_->screen();
    ASSERT_EQ(shot_->width(), m.pixelWidth);
    ASSERT_EQ(shot_->height(), m.pixelHeight);
    ASSERT_TRUE(m.originX < -1 || m.originY < -1) << "the window sizes of these tests leave margins";
    std::vector<Point> margins;
    if (m.originX < -1)
        margins = {{m.originX / 2, 160}, {480 - m.originX / 2, 160}};
    else
        margins = {{240, m.originY / 2}, {240, 320 - m.originY / 2}};
    for (Point p : margins)
        EXPECT_TRUE(near(pixel(p.x, p.y), kBlack)) << "margin at (" << p.x << ", " << p.y << ")";
    EXPECT_TRUE(near(pixel(2, 2), rgb(kGrey))) << "just inside the content area";

    // A full-screen background (700 x 380 points) covers the margins.
    auto background = at(Rect::create(700, 380), 240, 160);
    background->fill = kGreen;
    stage_->insert(1, background);
    stage_->child(2)->isVisible = false;
    draw(0, 0);
    for (Point p : margins)
        EXPECT_TRUE(near(pixel(p.x, p.y), rgb(kGreen))) << "margin at (" << p.x << ", " << p.y << ")";
}

TEST_P(RenderTest, AVisibleVideoViewIsDrawnAboveEverything) {
    auto top = at(Rect::create(200, 100), 240, 160);
    top->fill = kRed;
    stage_->insert(top);
    video_->show(240, 160, 100, 60);
    EXPECT_TRUE(near(draw(240, 160), kBlack));
    EXPECT_TRUE(near(pixel(300, 160), rgb(kRed))) << "beside the video box";
    video_->hide();
    EXPECT_TRUE(near(draw(240, 160), rgb(kRed)));
}

TEST_P(RenderTest, ChangedPixelsReachTheScreenAfterTheGenerationMoves) {
    auto bitmap = solid(10, 10, kRed);
    stage_->insert(at(Image::create(bitmap, 40, 40), 240, 160));
    EXPECT_TRUE(near(draw(240, 160), rgb(kRed)));
    ASSERT_TRUE(bitmap->gpu) << "the texture lives in the picture";
    for (int i = 0; i < 10 * 10; ++i)
        bitmap->pixels()[i * 4 + 2] = 255; // red -> magenta
    bitmap->generation++;
    EXPECT_TRUE(near(draw(240, 160), rgb(kMagenta)));
}

// A picture of one colour (a fade's overlay) goes to the GPU as a single pixel: drawn large and
// turned it shows its colour up to its corners, and once its pixels change it shows them all.
TEST_P(RenderTest, APictureOfOneColourShowsItEverywhereUntilItsPixelsChange) {
    auto bitmap = solid(64, 32, kOrange);
    auto image = at(Image::create(bitmap, 160, 80), 240, 160);
    image->rotation = 20;
    stage_->insert(image);
    // Points of the picture, from its centre in its own points, on the screen.
    auto onScreen = [&](double x, double y) {
        const double a = 20 * M_PI / 180;
        return Point{240 + std::cos(a) * x - std::sin(a) * y, 160 + std::sin(a) * x + std::cos(a) * y};
    };
    draw(0, 0);
    for (Point p : {Point{0, 0}, Point{-76, -36}, Point{76, -36}, Point{76, 36}, Point{-76, 36}}) {
        const Point s = onScreen(p.x, p.y);
        EXPECT_TRUE(near(pixel(s.x, s.y), rgb(kOrange)))
            << "at (" << p.x << ", " << p.y << ") of the picture";
    }
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            std::memcpy(bitmap->pixels() + (std::size_t(y) * 64 + x) * 4, "\xff\x00\x00\xff",
                        4); // the left half red
    bitmap->generation++;
    draw(0, 0);
    const Point left = onScreen(-40, 0), right = onScreen(40, 0);
    EXPECT_TRUE(near(pixel(left.x, left.y), rgb(kRed)));
    EXPECT_TRUE(near(pixel(right.x, right.y), rgb(kOrange)));
}

// A picture larger than the screen, turned (the splash's rays): every pixel shows the part of the
// picture that falls there. Vertical stripes 100 pixels wide, red and blue, drawn at half size
// (an @2 picture) and turned 55 degrees about the content centre.
// A striped picture larger than the screen, turned by `rotation` degrees on `stage` (mirrored
// first, when asked): every pixel away from a stripe's filtered edge shows the stripe that falls on
// it.
void expectTurnedStripesOnEachPixel(Backend& backend, Group& stage, VideoView& video, double rotation = 55,
                                    bool mirrored = false) {
    const int w = 1306, h = 1296;
    auto stripes = at(Image::create(makeBitmap(w, h, [](int x, int) { return (x / 100) % 2 ? kBlue : kRed; }),
                                    w / 2.0, h / 2.0),
                      240, 160);
    stripes->rotation = rotation;
    if (mirrored) stripes->xScale = -1;
    stage.insert(stripes);
    backend.present(stage, video);
    const std::shared_ptr<Bitmap> shot = backend.captureScreen();
    ASSERT_TRUE(shot);
    const ScreenMetrics m = backend.screen();
    const double turn = -rotation * M_PI / 180;
    int checked = 0;
    for (double y = 5; y < 320; y += 10) {
        for (double x = 5; x < 480; x += 10) {
            // The pixel's centre in the picture's own pixels.
            const double px =
                (std::floor((x - m.originX) * m.pixelsPerPoint) + 0.5) / m.pixelsPerPoint + m.originX;
            const double py =
                (std::floor((y - m.originY) * m.pixelsPerPoint) + 0.5) / m.pixelsPerPoint + m.originY;
            const double turnedX = std::cos(turn) * (px - 240) - std::sin(turn) * (py - 160);
            const double lx = mirrored ? -turnedX : turnedX;
            const double u = (lx + w / 4.0) * 2;
            if (std::fmod(u, 100) < 4 || std::fmod(u, 100) > 96) continue; // the filtered edge of a stripe
            ++checked;
            EXPECT_TRUE(near(pixelAt(*shot, m, x, y), rgb(int(u / 100) % 2 ? kBlue : kRed)))
                << "at (" << x << ", " << y << ")";
        }
    }
    EXPECT_GT(checked, 1000);
}

TEST_P(RenderTest, ATurnedPictureLargerThanTheScreenShowsWhatFallsOnEachPixel) {
    expectTurnedStripesOnEachPixel(*backend_, *stage_, *video_);
}

// Headless screens of every size the options allow: the painter's pieces of a turned picture stay
// small however large the screen (larger ones overflowed inside the software renderer and read
// past the picture), and a screen too large to paint in memory has its screenshots refused.
TEST(LargeHeadlessScreens, ArePaintedWholeOrTheirScreenshotsRefused) {
    const struct {
        int width, height;
        bool painted;
    } cases[] = {{7680, 4320, true}, {8192, 4096, true}, {8193, 8192, false}, {16384, 16384, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        std::string why;
        auto backend = openWindow(c.width, c.height, "headless", why);
        ASSERT_TRUE(backend) << why;
        Assets assets{"."};
        Trace trace;
        VideoView video(backend->videoDevice(), assets, trace);
        video.hide();
        auto stage = Group::create();
        if (c.painted) {
            expectTurnedStripesOnEachPixel(*backend, *stage, video);
            stage = Group::create();
            SCOPED_TRACE("mirrored, upright");
            expectTurnedStripesOnEachPixel(*backend, *stage, video, 0, true);
        } else {
            backend->present(*stage, video);
            EXPECT_FALSE(backend->captureScreen());
        }
    }
}

// A blue 8 x 8 picture drawn 320 x 240 points large at the centre; its pixel (5, 5) can be made
// transparent, a hole from (280, 190) to (320, 220).
std::shared_ptr<Image> blueCover(bool hole) {
    auto bitmap = makeBitmap(8, 8, [hole](int x, int y) {
        return hole && x == 5 && y == 5 ? Color{0, 0, 0, 0} : kBlue;
    });
    return at(Image::create(bitmap, 320, 240), 240, 160);
}

struct CoverCase {
    const char* what;
    std::function<void(Group& stage, VideoView& video)> cover;
    bool hides;
    Color atCentre; // what shows where the red picture lies under the cover's middle
};

TEST_P(RenderTest, APictureUnderAnOpaqueCoverIsNeitherDrawnNorDecoded) {
    const std::vector<CoverCase> cases = {
        {"an opaque picture", [](Group& s, VideoView&) { s.insert(blueCover(false)); }, true, kBlue},
        {"a mirrored one",
         [](Group& s, VideoView&) {
             auto c = blueCover(false);
             c->xScale = -1;
             c->yScale = -1;
             s.insert(c);
         },
         true, kBlue},
        {"one over a group of full alpha",
         [](Group& s, VideoView&) {
             auto g = Group::create();
             g->insert(blueCover(false));
             s.insert(g);
         },
         true, kBlue},
        {"the video's box", [](Group&, VideoView& v) { v.show(240, 160, 320, 240); }, true,
         Color{0, 0, 0, 1}},
        {"a cover with one transparent pixel", [](Group& s, VideoView&) { s.insert(blueCover(true)); }, false,
         kBlue},
        {"a turned cover",
         [](Group& s, VideoView&) {
             auto c = blueCover(false);
             c->rotation = 1;
             s.insert(c);
         },
         false, kBlue},
        {"a cover at alpha 0.99",
         [](Group& s, VideoView&) {
             auto c = blueCover(false);
             c->alpha = 0.99;
             s.insert(c);
         },
         false, kBlue},
        {"a cover in a group at alpha 0.99",
         [](Group& s, VideoView&) {
             auto g = Group::create();
             g->alpha = 0.99;
             g->insert(blueCover(false));
             s.insert(g);
         },
         false, kBlue},
        {"a cover tinted half transparent",
         [](Group& s, VideoView&) {
             auto c = blueCover(false);
             c->tint = Color{1, 1, 1, 0.5};
             s.insert(c);
         },
         false, Color{0.5f, 0, 0.5f, 1}},
        {"a cover a pixel short of the picture's edge",
         [](Group& s, VideoView&) {
             auto c = blueCover(false);
             c->xScale = (200 + 0.5) / 320; // the red picture's 200 points, and a quarter pixel each side
             s.insert(c);
         },
         false, kBlue},
    };
    for (const CoverCase& c : cases) {
        SCOPED_TRACE(c.what);
        freshStage();
        // Red, 200 x 150 points at the centre: wholly under the cover's 320 x 240, and under its hole.
        Counted red = counted(100, 75, kRed);
        stage_->insert(at(Image::create(red.bitmap, 200, 150), 240, 160));
        c.cover(*stage_, *video_);
        const Rgb centre = draw(240, 160);
        EXPECT_TRUE(near(centre, rgb(c.atCentre), 6));
        if (c.hides)
            EXPECT_EQ(red.decodes->load(), 0) << "the hidden picture was decoded for the frame";
        else
            EXPECT_EQ(red.decodes->load(), 1) << "the picture that shows was not drawn";
        if (std::string(c.what) == "a cover with one transparent pixel") {
            EXPECT_TRUE(near(pixelAt(*shot_, backend_->screen(), 300, 205), rgb(kRed)))
                << "the picture shows through the hole";
        }
        if (GetParam().driver == "headless" && c.hides) {
            EXPECT_FALSE(red.bitmap->hasPixels()) << "nothing decodes ahead without a window";
        }
    }
}

// A masked group under a cover goes with all it holds: neither its pictures nor its mask are
// decoded. The same group beside the cover shows.
TEST_P(RenderTest, AMaskedGroupUnderACoverGoesWithAllItHolds) {
    for (const bool covered : {true, false}) {
        SCOPED_TRACE(covered ? "under the cover" : "beside it");
        freshStage();
        Counted red = counted(40, 40, kRed), mask = counted(40, 40, Color{1, 1, 1, 1});
        auto group = at(Group::create(), covered ? 240 : 40, 160);
        group->insert(Image::create(red.bitmap, 60, 60));
        group->mask = mask.bitmap;
        auto inner = at(Group::create(), 10, 0); // a mask inside the mask
        inner->insert(Image::create(counted(20, 20, kRed).bitmap, 20, 20));
        inner->mask = solid(10, 10, Color{1, 1, 1, 1});
        group->insert(inner);
        stage_->insert(group);
        stage_->insert(blueCover(false));
        const Rgb centre = draw(240, 160);
        EXPECT_TRUE(near(centre, rgb(kBlue)));
        EXPECT_EQ(red.decodes->load(), covered ? 0 : 1);
        EXPECT_EQ(mask.decodes->load(), covered ? 0 : 1);
        if (!covered) {
            EXPECT_TRUE(near(pixelAt(*shot_, backend_->screen(), 40, 160), rgb(kRed)));
        }
    }
}

// Each variant runs the same draw list: in a window on the default, the GL ES runner, and on
// SDL_Renderer's GL (the fallback without GL ES 3) and software renderers, and headless, where the
// sim backend's painter uses the software renderer on a surface in memory.
INSTANTIATE_TEST_SUITE_P(Windows, RenderTest,
                         testing::Values(Window{1136, 640, ""}, Window{720, 540, ""},
                                         Window{1136, 640, "opengl"}, Window{1136, 640, "software"},
                                         Window{720, 540, "software"}, Window{1136, 640, "headless"},
                                         Window{720, 540, "headless"}),
                         windowName);

// A window and a renderer of the test's own, for what the backend does not show: the back buffer
// before it is presented, and the renderer's own account of a frame.
class OwnWindow {
public:
    explicit OwnWindow(const std::string& driver) {
        if (!driver.empty()) SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver.c_str());
        window_ = SDL_CreateWindow("covered", 0, 0, 1136, 640, SDL_WINDOW_HIDDEN);
        renderer = window_ ? SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE) : nullptr;
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
        if (renderer) SDL_GetRendererOutputSize(renderer, &width, &height);
        metrics = ScreenMetrics::fit(width, height, kTestApp.content);
    }
    ~OwnWindow() {
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window_) SDL_DestroyWindow(window_);
    }
    OwnWindow(const OwnWindow&) = delete;
    OwnWindow& operator=(const OwnWindow&) = delete;

    // The back buffer's pixel at a pixel of the screen.
    Rgb pixel(int x, int y) const {
        std::uint8_t p[4] = {};
        const SDL_Rect one{x, y, 1, 1};
        SDL_RenderReadPixels(renderer, &one, SDL_PIXELFORMAT_RGBA32, p, 4);
        return {p[0], p[1], p[2]};
    }

    SDL_Renderer* renderer = nullptr;
    int width = 0, height = 0;
    ScreenMetrics metrics;
    SimBackend sim;
    Assets assets{"."};
    Trace trace;
    VideoView video{sim.videoDevice(), assets, trace};

private:
    SDL_Window* window_ = nullptr;
};

#define OWN_WINDOW(var, driver)                                                                              \
    OwnWindow var(driver);                                                                                   \
    SDL_TEST_REQUIRE(var.renderer, "no window could be opened (" << SDL_GetError() << ")")

// The renderer on a back buffer filled with magenta first: where the frame leaves a pixel to the
// clear, it must be black, so the clear is skipped only when a cover holds the whole screen.
TEST(RenderClear, TheScreenIsClearedUnlessACoverHoldsAllOfIt) {
    struct Case {
        const char* what;
        double width, height; // the cover's, in points, at the content's centre
        double alpha;
        bool cleared;
    };
    const std::vector<Case> cases = {
        {"a full-screen background (700 x 380)", 700, 380, 1, false},
        {"the content area alone (480 x 320)", 480, 320, 1, true},
        {"a full-screen background at alpha 0.99", 700, 380, 0.99, true},
        {"a background just the window's width", 1136 / 2.0, 380, 1, true},
    };
    for (const std::string driver : {"", "software"}) {
        SCOPED_TRACE(driver.empty() ? "default renderer" : driver);
        OWN_WINDOW(own, driver);
        const int w = own.width, h = own.height;
        sdl::TreeRenderer tree(own.renderer);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            auto stage = Group::create();
            auto cover = at(Image::create(solid(16, 16, kGreen), c.width, c.height), 240, 160);
            cover->alpha = c.alpha;
            stage->insert(cover);
            SDL_SetRenderTarget(own.renderer, nullptr);
            SDL_SetRenderDrawColor(own.renderer, 255, 0, 255, 255);
            SDL_RenderClear(own.renderer);
            tree.draw(*stage, own.video, own.metrics);
            EXPECT_EQ(tree.hidden().screenCleared, c.cleared);
            for (const SDL_Point p : {SDL_Point{0, 0}, SDL_Point{w - 1, h / 2}, SDL_Point{w / 2, h - 1}}) {
                const double halfWidth = c.width * own.metrics.pixelsPerPoint / 2;
                const double halfHeight = c.height * own.metrics.pixelsPerPoint / 2;
                const bool inCover =
                    std::abs(p.x + 0.5 - w / 2.0) < halfWidth && std::abs(p.y + 0.5 - h / 2.0) < halfHeight;
                const Rgb expected = inCover ? rgb(Color{0, float(c.alpha), 0, 1}) : Rgb{0, 0, 0};
                EXPECT_TRUE(near(own.pixel(p.x, p.y), expected)) << "at pixel (" << p.x << ", " << p.y << ")";
            }
            tree.present();
        }
    }
}

// A picture that cannot be seen is made ready while it is hidden, from the frame after the one
// that left it out: decoded on the decoder's thread, then uploaded as a later frame begins, so that
// the frame that uncovers it (the splash's outro over home, its circle opening from a dot) shows it
// with nothing left to decode or upload. A frame after which the run ends starts no decode.
TEST(RenderAhead, AHiddenPictureIsReadyBeforeItShows) {
    struct Hider {
        const char* what;
        // Puts the red picture on the stage, hidden; gives what uncovers it.
        std::function<std::function<void()>(Group& stage, const std::shared_ptr<Image>& red)> hide;
    };
    const Hider hiders[] = {
        {"under an opaque cover",
         [](Group& stage, const std::shared_ptr<Image>& red) -> std::function<void()> {
             stage.insert(red);
             auto cover = blueCover(false);
             stage.insert(cover);
             return [cover] { cover->removeSelf(); };
         }},
        {"in a group whose mask is scaled to a dot between pixel centres",
         [](Group& stage, const std::shared_ptr<Image>& red) -> std::function<void()> {
             auto group = at(Group::create(), 240.1, 160.1);
             red->x = red->y = 0;
             group->insert(red);
             group->mask = solid(40, 40, kWhite);
             group->maskScaleX = group->maskScaleY = 0.001;
             stage.insert(group);
             return [group] { group->maskScaleX = group->maskScaleY = 4; };
         }},
    };
    for (const std::string driver : {"", "software"}) {
        for (const Hider& hider : hiders) {
            SCOPED_TRACE(std::string(driver.empty() ? "default renderer, " : "software, ") + hider.what);
            OWN_WINDOW(own, driver);
            sdl::TreeRenderer tree(own.renderer);
            Counted red = counted(100, 75, kRed);
            auto stage = Group::create();
            const auto uncover = hider.hide(*stage, at(Image::create(red.bitmap, 200, 150), 240, 160));

            tree.draw(*stage, own.video, own.metrics);
            EXPECT_GE(tree.hidden().quads, 1u);
            tree.present();
            tree.finishDecodingAhead();
            EXPECT_FALSE(red.bitmap->hasPixels()) << "decoded after the last frame";
            tree.draw(*stage, own.video, own.metrics); // hands it to the decoder, then draws
            tree.present();
            tree.finishDecodingAhead();
            EXPECT_TRUE(red.bitmap->hasPixels()) << "decoded ahead as the next frame began";
            tree.draw(*stage, own.video, own.metrics); // finds its pixels in memory
            tree.present();
            tree.draw(*stage, own.video, own.metrics); // uploads it, then draws
            tree.present();
            EXPECT_FALSE(red.bitmap->hasPixels()) << "uploaded as a later frame began, its pixels let go";

            uncover();
            tree.draw(*stage, own.video, own.metrics);
            EXPECT_TRUE(near(own.pixel(own.width / 2, own.height / 2), rgb(kRed)));
            EXPECT_EQ(red.decodes->load(), 0) << "decoded on the drawing thread";
            EXPECT_FALSE(red.bitmap->hasPixels()) << "decoded again to be shown";
            tree.present();
        }
    }
}

// A picture outlives the window that first drew it (the runtime keeps pictures across a reload,
// tests open many windows): the next window makes its own texture.
TEST(RenderTextures, APictureDrawnInOneWindowShowsInTheNext) {
    auto bitmap = solid(8, 8, kCyan);
    Assets assets{"."};
    Trace trace;
    for (int round = 0; round < 2; ++round) {
        SDL_TEST_OPEN_WINDOW(backend, 480, 320, "");
        auto stage = Group::create();
        stage->insert(at(Image::create(bitmap, 100, 100), 240, 160));
        VideoView video(backend->videoDevice(), assets, trace);
        backend->present(*stage, video);
        auto shot = backend->captureScreen();
        EXPECT_TRUE(near(pixelAt(*shot, backend->screen(), 240, 160), rgb(kCyan))) << "window " << round + 1;
    }
}

TEST_P(RenderTest, TheCaptureIsTheFrameShownEvenAfterTheTreeChanged) {
    auto masked = at(Image::create(solid(40, 40, kRed), 40, 40), 240, 160);
    masked->mask = solid(20, 20, kWhite);
    stage_->insert(masked);
    backend_->present(*stage_, *video_);
    masked->removeSelf();
    masked.reset(); // the picture may go; the shown frame still had it
    stage_->child(1)->isVisible = false;
    shot_ = backend_->captureScreen();
    checkAll({{"the masked picture as shown", 240, 160, kRed},
              {"outside its mask, the background as shown", 255, 160, kGrey}},
             [this](double x, double y) { return pixel(x, y); });
}

// F11 makes the window cover the display and back; the letterbox follows each new size.
TEST(RenderWindow, FullScreenAndBackKeepTheLetterboxRight) {
    SDL_TEST_OPEN_WINDOW(backend, 1136, 640, "");
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayBounds(0, &display), 0) << SDL_GetError();
    auto stage = Group::create();
    auto content = at(Rect::create(480, 320), 240, 160);
    content->fill = kGrey;
    stage->insert(content);
    Assets assets{"."};
    Trace trace;
    VideoView video(backend->videoDevice(), assets, trace);

    // The window manager (or X) takes a few frames to answer.
    auto pressF11AndWaitFor = [&](int width, int height) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = SDLK_F11;
        SDL_PushEvent(&e);
        std::vector<InputEvent> out;
        for (int frame = 0; frame < 300; ++frame) {
            backend->pollInput(out);
            backend->present(*stage, video);
            if (backend->screen().pixelWidth == width && backend->screen().pixelHeight == height) break;
            SDL_Delay(10);
        }
        for (const InputEvent& in : out)
            EXPECT_FALSE(std::holds_alternative<KeyInput>(in)) << "F11 is the backend's own";
    };
    struct Step {
        const char* what;
        int width, height;
    } steps[] = {{"full screen", display.w, display.h}, {"back in the window", 1136, 640}};
    for (const Step& step : steps) {
        pressF11AndWaitFor(step.width, step.height);
        const ScreenMetrics m = backend->screen();
        ASSERT_EQ(m.pixelWidth, step.width) << step.what;
        ASSERT_EQ(m.pixelHeight, step.height) << step.what;
        auto shot = backend->captureScreen();
        ASSERT_EQ(shot->width(), step.width) << step.what;
        // Content corners land on the grey, the middle of a margin (if any) stays black.
        for (Point p : {Point{1, 1}, Point{479, 319}, Point{240, 160}})
            EXPECT_TRUE(near(pixelAt(*shot, m, p.x, p.y), rgb(kGrey)))
                << step.what << " at (" << p.x << ", " << p.y << ")";
        if (m.originX < -1) {
            EXPECT_TRUE(near(pixelAt(*shot, m, m.originX / 2, 160), kBlack)) << step.what;
        }
        if (m.originY < -1) {
            EXPECT_TRUE(near(pixelAt(*shot, m, 240, m.originY / 2), kBlack)) << step.what;
        }
    }
}

// The video device's pictures on screen: inside the view's box with their proportions kept
// (a 16:9 clip in a 4:3 box gets black bars above and below), above the tree, in order.
TEST(RenderVideo, PicturesFillTheBoxKeepingTheirProportions) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    const std::string dir = testmedia::makeTempDir("nobbelo-sdl-render");
    ASSERT_NE(dir, "");
    testmedia::ClipOptions clip; // 64 x 36, 25 pictures at 25 fps
    clip.sound = false;
    const std::string clipError = testmedia::writeClip(dir + "/clip.mp4", clip);
    if (!clipError.empty()) {
        std::filesystem::remove_all(dir);
        GTEST_SKIP() << "cannot encode a test clip with this FFmpeg: " << clipError;
    }
    SDL_TEST_OPEN_WINDOW(backend, 1136, 640, "");
    auto stage = Group::create();
    auto background = at(Rect::create(480, 320), 240, 160);
    background->fill = kGrey;
    stage->insert(background);
    Assets assets{dir};
    Trace trace;
    VideoView video(backend->videoDevice(), assets, trace);
    ASSERT_TRUE(video.load("clip.mp4"));
    video.show(240, 160, 160, 120); // the picture: 160 x 90 points, bars of 15 above and below
    video.play();

    // The decoder runs on its own thread: frames go by until its pictures arrive (bounded).
    std::vector<int> numbers;
    for (int frame = 0; frame < 600 && (numbers.empty() || numbers.back() < 12); ++frame) {
        backend->waitForNextFrame();
        video.update(backend->now());
        backend->present(*stage, video);
        auto shot = backend->captureScreen();
        const Rgb centre = pixelAt(*shot, backend->screen(), 240, 160);
        if (near(centre, kBlack)) continue; // no picture yet
        const int n = testmedia::pictureNumber(std::uint8_t(centre.r));
        const testmedia::Rgb want = testmedia::pictureColour(n);
        ASSERT_TRUE(near(centre, Rgb{want.r, want.g, want.b}, 12)) << "picture " << n;
        ASSERT_TRUE(near(pixelAt(*shot, backend->screen(), 165, 160), Rgb{want.r, want.g, want.b}, 12))
            << "the picture's left edge";
        EXPECT_TRUE(near(pixelAt(*shot, backend->screen(), 240, 107), kBlack)) << "bar above the picture";
        EXPECT_TRUE(near(pixelAt(*shot, backend->screen(), 240, 213), kBlack)) << "bar below the picture";
        EXPECT_TRUE(near(pixelAt(*shot, backend->screen(), 240, 95), rgb(kGrey))) << "above the box";
        if (numbers.empty() || numbers.back() != n) numbers.push_back(n);
    }
    video.unload();
    std::filesystem::remove_all(dir);
    ASSERT_GE(numbers.size(), 2u) << "pictures seen";
    EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
}

TEST(RenderTextures, CaptureBeforeTheFirstFrameIsABlackScreen) {
    SDL_TEST_OPEN_WINDOW(backend, 640, 400, "");
    auto shot = backend->captureScreen();
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width(), backend->screen().pixelWidth);
    EXPECT_EQ(shot->height(), backend->screen().pixelHeight);
    EXPECT_TRUE(near(pixelAt(*shot, backend->screen(), 240, 160), kBlack));
}

} // namespace
