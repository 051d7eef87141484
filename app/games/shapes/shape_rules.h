// SPDX-License-Identifier: GPL-3.0-or-later
// The shape game's rules that need no screen: how many pictures a package has, the six shapes,
// where a picture's cells lie, and when a dropped piece snaps onto its slot.
#pragma once
#include "engine/geometry.h"

#include <array>
#include <string_view>

namespace app::shapes {

// The shape pictures per package: levels run from 1 to kPictures.
inline constexpr int kPictures = 5;

inline constexpr std::array<std::string_view, 6> kShapes{"circle", "triangle", "star",
                                                         "heart",  "hexagon",  "semicircle"};

// A cell's side in picture points; a picture holds two rows of three cells.
inline constexpr double kCellSize = 130;

// The top-left corner of cell i (0 to 5, row by row) of a picture of width x height points.
constexpr engine::Point cellOrigin(int i, double width, double height) {
    return {(i % 3) * width / 3, (i / 3) * height / 2};
}

// A piece snaps when it lies less than this far from its slot on both axes.
inline constexpr double kSnapDistance = 30;

constexpr bool snapsOntoSlot(engine::Point piece, engine::Point slot) {
    const double dx = piece.x - slot.x, dy = piece.y - slot.y;
    return dx < kSnapDistance && -dx < kSnapDistance && dy < kSnapDistance && -dy < kSnapDistance;
}

} // namespace app::shapes
