// SPDX-License-Identifier: GPL-3.0-or-later
// The jigsaw's image slicer: cuts one square picture of the current package into 4, 6 or 9
// jigsaw-shaped pieces and tells each where it belongs. A piece is a window of the picture twice
// its grid cell's size (so that its tabs fit), cut by the mask of its tile (corner, edge or inner)
// and raised by the tile's bevel. Windows overlap their neighbours by half a cell; those of border
// cells reach half a cell outside the picture, which shows nothing there. The masks take touches,
// so a touch on a piece's transparent margin reaches the piece below.
#pragma once
#include "engine/display.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace app {
class App;
}

namespace app::puzzle {

// The picture's size in points, whatever its file's pixels.
inline constexpr double kPuzzlePictureSize = 288;
// Mask pixels (of the plain file; twice as many at "@2", four times at "@4") across one window.
inline constexpr double kTileMaskSpan = 222;

struct SliceGrid {
    int rows, columns;
    int cellWidth, cellHeight;
    // Tile numbers row by row from the top left: 1 top-left, 4 top-right, 2 bottom-left and 3
    // bottom-right corner; 7 top, 5 bottom, 8 left and 6 right edge; 9 inner.
    std::array<int, 9> tiles;

    int count() const { return rows * columns; }
    int tile(int row, int column) const { return tiles[std::size_t(row * columns + column)]; }
    int frameWidth() const { return 2 * cellWidth; }
    int frameHeight() const { return 2 * cellHeight; }
    // The cell's window in picture points: the cell grown to twice its size about its centre.
    engine::SheetFrame frame(int row, int column) const {
        return {.x = column * cellWidth - cellWidth / 2,
                .y = row * cellHeight - cellHeight / 2,
                .width = frameWidth(),
                .height = frameHeight()};
    }
    // Where the piece's origin (its cell's centre) lies once home: x0 is the x of the finished
    // picture's centre, y0 the y of the top row's centres.
    engine::Point home(int row, int column, double x0, double y0) const {
        return {x0 + (column - (columns - 1) / 2.0) * cellWidth, y0 + row * cellHeight};
    }
};

inline constexpr SliceGrid kFourPieces{2, 2, 144, 144, {1, 4, 2, 3}};
inline constexpr SliceGrid kSixPieces{2, 3, 96, 144, {1, 7, 4, 2, 5, 3}};
inline constexpr SliceGrid kNinePieces{3, 3, 96, 96, {1, 7, 4, 8, 9, 6, 2, 5, 3}};

struct JigsawPiece {
    // Origin at the centre of its window; in no group until the caller puts it in one.
    std::shared_ptr<engine::Group> view;
    // The window of the picture under the tile's mask: it takes the piece's touches. Null when the
    // picture is missing.
    std::shared_ptr<engine::Image> picture;
    std::shared_ptr<engine::Image> bevel; // on top, unmasked, the window's size
    int tile = 0;
    double correctX = 0, correctY = 0;
};

// The pieces of picture n (1 to kPictures) in grid order, row by row from the top, left to
// right: none shuffled, all at the origin.
std::vector<JigsawPiece> slice(App& app, const SliceGrid& grid, int n, double x0, double y0);
inline std::vector<JigsawPiece> sliceInFour(App& app, int n, double x0, double y0) {
    return slice(app, kFourPieces, n, x0, y0);
}
inline std::vector<JigsawPiece> sliceInSix(App& app, int n, double x0, double y0) {
    return slice(app, kSixPieces, n, x0, y0);
}
inline std::vector<JigsawPiece> sliceInNine(App& app, int n, double x0, double y0) {
    return slice(app, kNinePieces, n, x0, y0);
}

// "images/puzzle/<package>/jigsaw-<n>.png", the picture the pieces are cut from.
std::string jigsawPicturePath(App& app, int n);

} // namespace app::puzzle
