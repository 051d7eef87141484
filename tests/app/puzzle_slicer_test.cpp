// SPDX-License-Identifier: GPL-3.0-or-later
// The jigsaw's image slicer over the generated pack: the three grids, the pieces' windows, masks
// and bevels at every content scaling, border windows that show nothing outside the picture, and
// touches that a piece's transparent margin passes on to the piece below.
#include "app/games/puzzle/image_slicer.h"
#include "engine/input.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using app::puzzle::JigsawPiece;
using app::puzzle::SliceGrid;
using app_testing::AppOptions;
using app_testing::AppRun;
using engine::Point;

// Checks the jigsaw slicer against a table of expected values, one row for each of the three
// grids. The first test takes tiles, windows and homes straight from the grid, without an app; the
// second cuts real pieces in a running app and compares them with the same rows. The last two
// build on that geometry: a window is twice its cell, so border windows overhang the picture and
// neighbouring windows overlap, which makes the mask decide who gets a touch. Tiles are listed row
// by row, so the entry for a cell is at row * columns + column.
struct GridCase {
    const char* name;
    const SliceGrid& grid;
    std::vector<int> tiles;
    std::vector<double> xs, ys; // homes by column and by row, for x0 = 240, y0 = 60
    engine::SheetFrame bottomRight;
};

// The table is built on the first call and shared by the tests that loop over it. In the homes, x0
// is the middle of the picture but y0 is the centre of the first row: with cells 144 wide, the
// four-piece columns lie at 240 - 72 = 168 and 240 + 72 = 312, while the rows start at 60 itself.
const std::vector<GridCase>& gridCases() {
    static const std::vector<GridCase> cases{
        {"four", app::puzzle::kFourPieces, {1, 4, 2, 3}, {168, 312}, {60, 204}, {72, 72, 288, 288}},
        {"six", app::puzzle::kSixPieces, {1, 7, 4, 2, 5, 3}, {144, 240, 336}, {60, 204}, {144, 72, 192, 288}},
        {"nine",
         app::puzzle::kNinePieces,
         {1, 7, 4, 8, 9, 6, 2, 5, 3},
         {144, 240, 336},
         {60, 156, 252},
         {144, 144, 192, 192}},
    };
    return cases;
}

TEST(SliceGridTest, TilesWindowsAndHomesOfTheThreeGrids) {
    for (const GridCase& c : gridCases()) {
        SCOPED_TRACE(c.name);
        const SliceGrid& g = c.grid;
        // These three stop the test on a mismatch, because the loops below index the table by the
        // grid's own rows and columns.
        ASSERT_EQ(g.count(), int(c.tiles.size()));
        ASSERT_EQ(g.columns, int(c.xs.size()));
        ASSERT_EQ(g.rows, int(c.ys.size()));
        for (int r = 0; r < g.rows; ++r)
            for (int col = 0; col < g.columns; ++col) {
                EXPECT_EQ(g.tile(r, col), c.tiles[std::size_t(r * g.columns + col)]);
                const engine::SheetFrame f = g.frame(r, col);
                // Twice the cell, about the cell's centre: half a cell over every side.
                EXPECT_EQ(f.x, col * g.cellWidth - g.cellWidth / 2);
                EXPECT_EQ(f.y, r * g.cellHeight - g.cellHeight / 2);
                EXPECT_EQ(f.width, 2 * g.cellWidth);
                EXPECT_EQ(f.height, 2 * g.cellHeight);
                const Point home = g.home(r, col, 240, 60);
                EXPECT_DOUBLE_EQ(home.x, c.xs[std::size_t(col)]);
                EXPECT_DOUBLE_EQ(home.y, c.ys[std::size_t(r)]);
            }
        const engine::SheetFrame last = g.frame(g.rows - 1, g.columns - 1);
        EXPECT_EQ(last.x, c.bottomRight.x);
        EXPECT_EQ(last.y, c.bottomRight.y);
        // 288 is the side of the whole picture, 2 cells of 144 or 3 of 96. For nine pieces the
        // last window runs from 144 to 336, which is 48 past the edge.
        EXPECT_EQ(last.x + last.width - 288, g.cellWidth / 2) << "reaches half a cell past the picture";
        EXPECT_EQ(last.y + last.height - 288, g.cellHeight / 2);
    }
}

class SlicerTest : public testing_support::PackTest {
protected:
    // The package is chosen after the app has run its first frames and must be set before slicing:
    // the picture's path is expected to contain it.
    static std::unique_ptr<AppRun> start(int width = 480, int height = 320) {
        AppOptions o;
        o.language = "dk";
        o.assetDir = testing_support::packDir();
        o.screen.width = width;
        o.screen.height = height;
        auto run = std::make_unique<AppRun>(o);
        run->frames(2);
        run->app().currentPackageId() = "forest";
        return run;
    }
};

TEST_F(SlicerTest, PiecesKeepTheirSizeAtEveryContentScalingOnlyTheMaskFileChanges) {
    // The scaling is the width over the default 480, so 960 gives 2 and the "@2" masks.
    struct Screen {
        int width, height, scaling;
        std::string suffix;
    };
    for (const Screen& s : {Screen{480, 320, 1, ""}, {960, 640, 2, "@2"}, {1920, 1280, 4, "@4"}}) {
        SCOPED_TRACE(s.suffix.empty() ? "plain" : s.suffix);
        auto run = start(s.width, s.height);
        for (const GridCase& c : gridCases()) {
            SCOPED_TRACE(c.name);
            // The 3 selects jigsaw-3.png, and 240 and 60 must stay the origin for which the
            // table's homes were worked out.
            const std::vector<JigsawPiece> pieces = app::puzzle::slice(run->app(), c.grid, 3, 240, 60);
            ASSERT_EQ(pieces.size(), c.tiles.size());
            const double w = c.grid.frameWidth(), h = c.grid.frameHeight();
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const JigsawPiece& p = pieces[i];
                const std::string tile = "images/puzzle/in-game/tile" + std::to_string(c.tiles[i]);
                EXPECT_EQ(p.tile, c.tiles[i]) << "grid order, piece " << i;
                // A piece comes back off the stage and at the origin. Inserting it and moving it
                // to its home is left to the caller, as the touch test does.
                EXPECT_EQ(p.view->parent(), nullptr);
                EXPECT_EQ(p.view->x, 0);
                EXPECT_EQ(p.view->y, 0);
                // Children are numbered from 1, and a later child is drawn over an earlier one.
                ASSERT_EQ(p.view->numChildren(), 2);
                ASSERT_TRUE(p.picture && p.bevel);
                EXPECT_EQ(p.view->child(1), p.picture) << "the window under its bevel";
                EXPECT_EQ(p.view->child(2), p.bevel);
                EXPECT_EQ(p.picture->sheet()->bitmap->path, "images/puzzle/forest/jigsaw-3.png");
                EXPECT_DOUBLE_EQ(p.picture->width(), w);
                EXPECT_DOUBLE_EQ(p.picture->height(), h);
                EXPECT_DOUBLE_EQ(p.bevel->width(), w);
                EXPECT_DOUBLE_EQ(p.bevel->height(), h);
                EXPECT_EQ(p.bevel->name, tile + "-bevel.png");
                EXPECT_EQ(p.bevel->mask, nullptr);
                ASSERT_TRUE(p.picture->mask);
                EXPECT_EQ(p.picture->mask->path, tile + s.suffix + ".png");
                EXPECT_EQ(p.picture->mask->width(), 222 * s.scaling);
                // The scale cancels the larger mask file, so the mask covers the same window at
                // each scaling. For nine pieces at scaling 2, a mask 444 pixels wide times 192 /
                // 222 / 2 gives 192 points again.
                EXPECT_DOUBLE_EQ(p.picture->maskScaleX, w / 222 / s.scaling);
                EXPECT_DOUBLE_EQ(p.picture->maskScaleY, h / 222 / s.scaling);
                EXPECT_TRUE(p.picture->isHitTestMasked);
                // Undoes the row-by-row order: piece 5 of the six-piece grid is row 1, column 2,
                // with its home at 336, 204.
                const std::size_t row = i / std::size_t(c.grid.columns),
                                  column = i % std::size_t(c.grid.columns);
                EXPECT_DOUBLE_EQ(p.correctX, c.xs[column]);
                EXPECT_DOUBLE_EQ(p.correctY, c.ys[row]);
            }
        }
    }
}

TEST_F(SlicerTest, BorderWindowsDrawOnlyThePartOnThePicture) {
    auto run = start();
    const std::vector<JigsawPiece> pieces = app::puzzle::sliceInNine(run->app(), 1, 240, 60);
    struct Expect {
        int index;
        engine::Bounds drawn; // in the window's 192 x 192 points
    };
    // With cells of 96, window 0 starts at -48, so its first 48 points show nothing on either
    // axis. Window 8 starts at 144 and the picture ends at 288, leaving 144 points to draw. Window
    // 4 spans 48 to 240 and is whole.
    for (const Expect e : {Expect{0, {48, 48, 192, 192}},  // the top-left corner
                           Expect{1, {0, 48, 192, 192}},   // a top edge
                           Expect{4, {0, 0, 192, 192}},    // the inner piece
                           Expect{8, {0, 0, 144, 144}}}) { // the bottom-right corner
        const engine::Bounds drawn = pieces[std::size_t(e.index)].picture->drawnBox();
        EXPECT_DOUBLE_EQ(drawn.xMin, e.drawn.xMin) << e.index;
        EXPECT_DOUBLE_EQ(drawn.yMin, e.drawn.yMin) << e.index;
        EXPECT_DOUBLE_EQ(drawn.xMax, e.drawn.xMax) << e.index;
        EXPECT_DOUBLE_EQ(drawn.yMax, e.drawn.yMax) << e.index;
    }
}

TEST_F(SlicerTest, ATouchOnATransparentMarginReachesThePieceBelow) {
    auto run = start();
    std::vector<JigsawPiece> pieces = app::puzzle::sliceInFour(run->app(), 2, 240, 90);
    std::vector<int> touched(pieces.size(), 0);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        // Insertion order sets the stacking, so the last piece ends up on top.
        run->rt().stage().insert(pieces[i].view);
        pieces[i].view->x = pieces[i].correctX;
        pieces[i].view->y = pieces[i].correctY;
        // The listener sits on the masked picture, not on the view or the bevel, so the mask's
        // shape counts for touches. The index is captured by value since each piece needs its own.
        pieces[i].picture->addTouchListener([&touched, i](engine::TouchEvent&) {
            ++touched[i];
            return true;
        });
    }
    // The bottom-right piece is on top; its window's top-left quarter lies over the top-left cell,
    // where its mask lets nothing through.
    const JigsawPiece &below = pieces[0], &top = pieces[3];
    // The top piece's home is 312, 234, so this is 182, 104: 14 points inside the corner of its
    // 288-point window, and 14 points right of and below the centre of piece 0.
    const Point margin{top.correctX - 130, top.correctY - 130};
    // The point must be inside both boxes of the top piece and be refused by its mask alone;
    // otherwise the touch below would prove nothing about masks.
    ASSERT_TRUE(top.picture->contentBounds().contains(margin));
    ASSERT_TRUE(top.bevel->contentBounds().contains(margin));
    ASSERT_FALSE(top.picture->hitTest(margin));
    ASSERT_TRUE(below.picture->hitTest(margin));
    run->touch(engine::TouchPhase::Began, margin.x, margin.y);
    // Comparing the whole vector also shows that pieces 1 and 2, whose windows cover this point
    // too, stayed untouched.
    EXPECT_EQ(touched, (std::vector<int>{1, 0, 0, 0}));

    // Its own cell takes the touch.
    run->touch(engine::TouchPhase::Began, top.correctX, top.correctY, 2);
    // The counts add up over both touches: the 1 of piece 0 is from the first.
    EXPECT_EQ(touched, (std::vector<int>{1, 0, 0, 1}));
}

} // namespace
