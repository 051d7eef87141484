// SPDX-License-Identifier: GPL-3.0-or-later
// Geometry shared by pictures, masks and tests: the jigsaw tiles' tabs and blanks, and the
// six shapes of the shape game.
#pragma once

#include "canvas.h"

#include <string>
#include <vector>

namespace assetgen {

// One side of a jigsaw tile: flat on the picture's border, a tab that sticks out, or a blank.
enum class Side { Flat = 0, Tab = 1, Blank = -1 };
struct TileSides {
    Side top, right, bottom, left;
};

// Tiles 1-4 are the corners (top-left, bottom-left, bottom-right, top-right), 5-8 the edges
// (bottom, right, top, left) and 9 the inner piece. Inside the picture every right and bottom
// side is a tab and every left and top side a blank, so neighbours always fit.
TileSides tileSides(int tile);

// A tile's outline in its frame of 222 x 222 units: the cell is the middle half of the frame.
constexpr float kTileFrame = 222.0f;
Shape jigsawTile(int tile);

const std::vector<std::string>& shapeNames();
// The shape game's shape centred at (cx, cy), about 2r across.
Shape gameShape(const std::string& name, float cx, float cy, float r);

// The radius of a shape in its 130 x 130 slot, shadow and bevel pictures, and in its
// 128 x 128 mask: the mask is shown at W / 400 x 1.07 on a cell image scaled 1.3, so its
// radius is chosen to land on the same screen size as the slot's.
constexpr float kShapeRadius = 52.0f;
float shapeMaskRadius(float pictureWidth);

// A raised edge along a shape's inside: light towards the top left, dark towards the bottom right.
void paintBevel(Canvas& c, const Shape& s, float bandPts, float strength);

} // namespace assetgen
