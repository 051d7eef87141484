// SPDX-License-Identifier: GPL-3.0-or-later
// The display tree: geometry, ordering, masks and hit tests, sprites.
#include "engine/display.h"
#include "engine/errors.h"
#include "tests/support/sim_fixture.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

std::shared_ptr<Bitmap> solid(int w, int h, std::uint8_t grey) {
    return std::make_shared<Bitmap>(w, h, std::vector<std::uint8_t>(std::size_t(w) * h * 4, grey));
}

// A mask whose left half is white and right half black.
std::shared_ptr<Bitmap> leftHalfMask(int w, int h) {
    auto m = solid(w, h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w / 2; ++x)
            for (int c = 0; c < 4; ++c)
                m->pixels()[(y * w + x) * 4 + c] = 255;
    return m;
}

} // namespace

TEST(Display, ContentBoundsFollowAnchorsScalesAndRotation) {
    auto root = Group::create();
    auto g = Group::create();
    root->insert(g);
    g->x = 100;
    g->y = 50;
    g->xScale = -2; // mirrored
    auto r = Rect::create(20, 10);
    g->insert(r);
    r->anchorX = 0;
    r->anchorY = 0;
    r->x = 5;
    Bounds b = r->contentBounds();
    EXPECT_DOUBLE_EQ(b.xMin, 100 - 2 * 25);
    EXPECT_DOUBLE_EQ(b.xMax, 100 - 2 * 5);
    EXPECT_DOUBLE_EQ(b.yMin, 50);
    EXPECT_DOUBLE_EQ(b.yMax, 60);

    // A square rotated by 45 degrees: its bounds are the axis-aligned box of the diamond.
    auto sq = Rect::create(10, 10);
    root->insert(sq);
    sq->rotation = 45;
    b = sq->contentBounds();
    EXPECT_NEAR(b.width(), 10 * std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(b.xMin, -5 * std::sqrt(2.0), 1e-9);

    const Point back = r->contentToLocal(r->localToContent({3, 4}));
    EXPECT_NEAR(back.x, 3, 1e-9);
    EXPECT_NEAR(back.y, 4, 1e-9);
}

TEST(Display, GroupsInsertAtIndexMoveBetweenParentsAndRaise) {
    auto a = Group::create(), b = Group::create();
    auto r1 = Rect::create(1, 1), r2 = Rect::create(1, 1), r3 = Rect::create(1, 1);
    a->insert(r1);
    a->insert(r2);
    a->insert(1, r3); // bottom
    EXPECT_EQ(a->indexOf(*r3), 1);
    EXPECT_EQ(a->indexOf(*r2), 3);
    r3->toFront();
    EXPECT_EQ(a->indexOf(*r3), 3);
    b->insert(r3); // moves, leaving a
    EXPECT_EQ(a->numChildren(), 2);
    EXPECT_EQ(r3->parent(), b.get());
    r1->removeSelf();
    EXPECT_EQ(r1->parent(), nullptr);
    EXPECT_EQ(a->numChildren(), 1);
    EXPECT_THROW(b->insert(b), ProgrammingError);
    auto inner = Group::create();
    b->insert(inner);
    EXPECT_THROW(inner->insert(b), ProgrammingError);

    // A child that outlives its group is left without a parent, not with a dangling one.
    b.reset();
    EXPECT_EQ(r3->parent(), nullptr);
    r3->removeSelf();
}

TEST(Display, AnchoredGroupsPlaceTheirBoxByTheAnchor) {
    auto g = Group::create();
    auto r = Rect::create(40, 20);
    r->anchorX = r->anchorY = 0;
    g->insert(r);
    g->x = 100;
    g->y = 100;
    EXPECT_DOUBLE_EQ(g->contentBounds().xMin, 100);
    g->anchorChildren = true; // default anchor 0.5: the box is centred on (x, y)
    EXPECT_DOUBLE_EQ(g->contentBounds().xMin, 80);
    EXPECT_DOUBLE_EQ(g->contentBounds().yMin, 90);
    // The children move with the box: where they are drawn is where they are hit.
    EXPECT_DOUBLE_EQ(r->contentBounds().xMin, 80);
    EXPECT_TRUE(r->hitTest({85, 95}));
    EXPECT_FALSE(r->hitTest({115, 115}));
    // A mask on an anchored group stays centred on the group's origin.
    g->mask = solid(10, 10, 255);
    g->isHitTestMasked = true;
    EXPECT_TRUE(r->hitTest({100, 100}));
    EXPECT_FALSE(r->hitTest({85, 95}));
}

TEST(Display, MasksDecideHitsByTheirPixelsWithScaleAndOffset) {
    auto root = Group::create();
    auto img = Image::create(solid(100, 100, 255), 100, 100);
    root->insert(img);
    img->x = 50;
    img->y = 50;
    img->mask = leftHalfMask(100, 100);
    img->isHitTestMasked = true;
    struct Case {
        double x, y, scale, maskX;
        bool hit;
    } cases[] = {
        {25, 50, 1, 0, true},    // white half
        {75, 50, 1, 0, false},   // black half
        {75, 50, 1, 50, true},   // mask moved right by 50 points
        {10, 50, 0.5, 0, false}, // mask at half size covers x 25..75, its white half 25..50
        {30, 50, 0.5, 0, true},
    };
    for (const Case& c : cases) {
        img->maskScaleX = img->maskScaleY = c.scale;
        img->maskX = c.maskX;
        EXPECT_EQ(img->hitTest({c.x, c.y}), c.hit) << c.x << " scale " << c.scale << " maskX " << c.maskX;
    }

    // A mask on a group hides its children's hits too; it is centred on the group's origin.
    auto g = Group::create();
    root->insert(g);
    g->x = 300;
    g->y = 100;
    auto child = Rect::create(100, 100);
    g->insert(child);
    g->mask = leftHalfMask(100, 100);
    g->isHitTestMasked = true;
    EXPECT_TRUE(child->hitTest({280, 100}));
    EXPECT_FALSE(child->hitTest({320, 100}));
}

TEST(Display, AMaskClipsHitsOnlyWhereTheObjectAsksForIt) {
    // An image in a masked group, itself masked: each mask clips hits only with isHitTestMasked.
    auto root = Group::create();
    auto g = Group::create();
    root->insert(g);
    g->x = 50;
    g->y = 50;
    g->mask = leftHalfMask(100, 100); // hides x 50..100
    auto img = Image::create(solid(100, 100, 255), 100, 100);
    g->insert(img);
    img->mask = solid(100, 100, 0); // hides everything
    struct Case {
        bool groupClips, imageClips;
        bool hitLeft, hitRight; // at (25, 50) and (75, 50)
    } cases[] = {
        {false, false, true, true}, // by default the whole picture takes touches
        {true, false, true, false},
        {false, true, false, false},
        {true, true, false, false},
    };
    for (const Case& c : cases) {
        g->isHitTestMasked = c.groupClips;
        img->isHitTestMasked = c.imageClips;
        SCOPED_TRACE(testing::Message() << "group " << c.groupClips << " image " << c.imageClips);
        EXPECT_EQ(img->hitTest({25, 50}), c.hitLeft);
        EXPECT_EQ(img->hitTest({75, 50}), c.hitRight);
        EXPECT_EQ(g->hitTest({75, 50}), c.hitRight);
    }
}

TEST(Display, AnImageThatAsksTakesTouchesOnlyOnTheVisiblePixelsOfItsFrame) {
    // A sheet loaded at twice its size: frame 1 opaque in its left half, frame 2 in its right half,
    // frame 3 trimmed to the right half of its box and opaque there. Opaque black: the alpha
    // decides, not the colour.
    auto sheet = std::make_shared<ImageSheet>();
    auto pixels = solid(80, 20, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 80; ++x)
            pixels->pixels()[(y * 80 + x) * 4 + 3] =
                (x < 10 || (x >= 30 && x < 40) || (x >= 40 && x < 50)) ? 255 : 0;
    sheet->bitmap = pixels;
    sheet->frames = {{0, 0, 10, 10}, {10, 0, 10, 10}, {20, 0, 5, 10, true, 5, 0, 10, 10}};
    sheet->contentWidth = 40;
    sheet->contentHeight = 10;
    auto plain = solid(4, 2, 0);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            plain->pixels()[(y * 4 + x) * 4 + 3] = x < 2 ? 255 : 0;
    struct Case {
        const char* what;
        std::shared_ptr<Image> image;
        bool left, right; // 1/4 and 3/4 across the box's middle row
    };
    auto scaled = Image::create(sheet, 2);
    scaled->xScale = -1; // mirrored: the opaque half is on the left on screen
    for (const Case& c : {Case{"frame 1", Image::create(sheet, 1), true, false},
                          {"frame 2", Image::create(sheet, 2), false, true},
                          {"trimmed frame 3", Image::create(sheet, 3), false, true},
                          {"mirrored frame 2", scaled, true, false},
                          {"a whole picture", Image::create(plain, 40, 20), true, false}}) {
        SCOPED_TRACE(c.what);
        const Bounds b = c.image->contentBounds();
        const Point left{b.xMin + b.width() / 4, (b.yMin + b.yMax) / 2};
        const Point right{b.xMin + b.width() * 3 / 4, left.y};
        EXPECT_TRUE(c.image->hitTest(left) && c.image->hitTest(right)) << "by default the whole box";
        c.image->isHitTestAlpha = true;
        EXPECT_EQ(c.image->hitTest(left), c.left);
        EXPECT_EQ(c.image->hitTest(right), c.right);
    }
}

TEST(Display, SpritesStepThroughTheirSequencesOnTheClock) {
    testing_support::SimRuntime sim;
    auto sheet = std::make_shared<ImageSheet>();
    sheet->bitmap = solid(40, 10, 255);
    for (int i = 0; i < 4; ++i)
        sheet->frames.push_back({i * 10, 0, 10, 10});
    sheet->contentWidth = 40;
    sheet->contentHeight = 10;
    // Four frames over 400 ms, one pass: 100 ms a frame, then it holds the last.
    auto sp = sim->newSprite(sheet, {{"once", 1, 4, 400, 1}, {"loop", 2, 2, 200, 0}});
    std::vector<std::string> phases;
    sp->addEventListener("sprite", [&](const Event& e) { phases.push_back(e.fields["phase"]); });
    EXPECT_EQ(sp->sequence(), "once"); // the first sequence shows before any is chosen
    sp->play();
    // Record when each frame first shows.
    std::vector<std::pair<double, int>> shown{{-1, sp->frame()}};
    for (int i = 0; i < 40; ++i) {
        sim->advance(SimBackend::kFrameMs);
        if (sp->frame() != shown.back().second) shown.push_back({sim->now(), sp->frame()});
    }
    ASSERT_EQ(shown.size(), 4u);
    for (std::size_t i = 1; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].second, int(i) + 1);
        if (i > 1) {
            EXPECT_NEAR(shown[i].first - shown[i - 1].first, 100, 1e-6);
        }
    }
    EXPECT_EQ(sp->frame(), 4); // held on the last frame
    EXPECT_FALSE(sp->isPlaying());
    EXPECT_EQ(phases.front(), "began");
    EXPECT_EQ(phases.back(), "ended");

    sp->setSequence("loop");
    sp->play();
    sim.rt().advance(450);
    EXPECT_TRUE(sp->isPlaying()); // loopCount 0 repeats forever
    EXPECT_GE(sp->frame(), 2);
    EXPECT_LE(sp->frame(), 3);
}
