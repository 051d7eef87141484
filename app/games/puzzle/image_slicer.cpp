// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/games/puzzle/image_slicer.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/frame/utilities.h"
#include "app/games/game_pieces.h"
#include "engine/runtime.h"

namespace app::puzzle {

namespace {
// Cuts a picture into overlapping windows on one image sheet and builds a group for each grid
// cell: the masked window, the bevel above it, and the place where the group belongs. The frames
// and the pieces come from two loops in the same row-by-row order, and that shared order is what
// ties a piece to its window.
const std::string kTiles = "images/puzzle/in-game/tile";
} // namespace

std::string jigsawPicturePath(App& app, int n) {
    return "images/puzzle/" + app.currentPackageId().value_or("") + "/jigsaw-" + std::to_string(n) + ".png";
}

std::vector<JigsawPiece> slice(App& app, const SliceGrid& grid, int n, double x0, double y0) {
    LOG_FUNCTION;
    engine::Runtime& rt = app.rt();
    const std::string picture = jigsawPicturePath(app, n);
    std::vector<engine::SheetFrame> frames;
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.columns; ++c)
            frames.push_back(grid.frame(r, c));
    const int size = int(kPuzzlePictureSize);
    const engine::SheetPtr sheet = rt.images().sheet(picture, std::move(frames), size, size);
    // Logged but not fatal: the loops below still make rows x columns pieces, so a caller has to
    // check a piece's picture before using it.
    if (!sheet) PRINT(app, "no picture " + picture);

    const int scaling = getContentScaling(app);
    const std::string suffix = getContentScalingSuffix(app);
    const double w = grid.frameWidth(), h = grid.frameHeight();
    std::vector<JigsawPiece> pieces;
    for (int r = 0; r < grid.rows; ++r)
        for (int c = 0; c < grid.columns; ++c) {
            JigsawPiece piece;
            piece.tile = grid.tile(r, c);
            const std::string tile = kTiles + std::to_string(piece.tile);
            piece.view = engine::Group::create();
            piece.view->name = "jigsaw piece " + std::to_string(piece.tile);
            // Sheet frames count from 1: row 1, column 2 of a 2 x 3 grid is frame 6. The scale
            // brings the mask file's pixels to the window's points: a 288-point window takes 288 /
            // 222, about 1.297, with the plain file and half of that at scaling 2.
            piece.picture =
                newMaskedCell(app, sheet, r * grid.columns + c + 1, tile + suffix + ".png",
                              w / (kTileMaskSpan * scaling), h / (kTileMaskSpan * scaling), *piece.view);
            if (piece.picture) piece.picture->name = "jigsaw window " + std::to_string(piece.tile);
            piece.bevel = rt.newImageRect(tile + "-bevel.png", w, h, piece.view.get());
            const engine::Point home = grid.home(r, c, x0, y0);
            piece.correctX = home.x;
            piece.correctY = home.y;
            pieces.push_back(std::move(piece));
        }
    return pieces;
}

} // namespace app::puzzle
