// SPDX-License-Identifier: GPL-3.0-or-later
// The jigsaw's rules that need no screen: the three grades (how many pieces, how they are dealt),
// where a dealt piece waits in the tray, when a drop is home, how a picked-up piece turns upright
// and how a piece dragged off the screen is pushed back.
#pragma once
#include "app/frame/app_config.h"
#include "app/games/puzzle/image_slicer.h"
#include "engine/geometry.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string_view>

namespace app::puzzle {

// The jigsaw pictures per package: levels run from 1 to kPictures. The game selection draws the
// first level from this range.
inline constexpr int kPictures = 5;

struct PuzzleGrade {
    int grade;
    std::string_view buttonImage;
    const SliceGrid* grid;
    double y0;        // the y of the top row's centres once home
    int batch;        // pieces dealt at a time
    double trayScale; // the pieces' scale while they wait in the tray
    double firstDealSpacing;

    int pieces() const { return grid->count(); }
};

inline constexpr double kLaterDealSpacing = 150;
inline constexpr double kTrayX = 60;

inline constexpr std::array<PuzzleGrade, 3> kPuzzleGrades{{
    {1, "images/puzzle/in-game/jigsaw-game-button-4-pieces.png", &kFourPieces, kContentCentre.y / 2 + 7 / 1.5,
     2, 0.8, 170},
    {2, "images/puzzle/in-game/jigsaw-game-button-6-pieces.png", &kSixPieces, kContentCentre.y / 2 + 7 / 1.5,
     3, 0.7, 170},
    {3, "images/puzzle/in-game/jigsaw-game-button-9-pieces.png", &kNinePieces,
     kContentCentre.y / 2 - 7 * 2.75, 3, 0.8, 140},
}};

// Grades 1 to 3; anything else is grade 1.
constexpr const PuzzleGrade& puzzleGrade(int grade) {
    return kPuzzleGrades[grade >= 1 && grade <= 3 ? std::size_t(grade - 1) : 0];
}

// The y of tray slot 1 to batch: the slots are spread about the screen's middle.
constexpr double trayY(const PuzzleGrade& g, int slot, bool firstDeal) {
    const double spacing = firstDeal ? g.firstDealSpacing : kLaterDealSpacing;
    return kContentCentre.y + (slot - (g.batch + 1) / 2.0) * spacing * g.trayScale;
}

// A piece dropped at most this far from home on both axes snaps home.
inline constexpr double kHomeTolerance = 20;

constexpr bool dropsHome(engine::Point piece, engine::Point home) {
    const double dx = piece.x - home.x, dy = piece.y - home.y;
    return dx <= kHomeTolerance && -dx <= kHomeTolerance && dy <= kHomeTolerance && -dy <= kHomeTolerance;
}

// A picked-up piece turns upright the short way: its rotation brought into 0 to 360, then to 0
// from below 180 and to 360 from above.
struct UprightTurn {
    double from, to;
};
inline UprightTurn uprightTurn(double rotation) {
    double from = std::fmod(rotation, 360);
    if (from < 0) from += 360;
    return {from, from < 180 ? 0.0 : 360.0};
}

// A dragged piece that leaves the screen is pushed back in (at most one push per move: the left,
// the right, the bottom, then the top). Above the top its centre comes back at least to the edge,
// so that a finger, which cannot go above the screen, can always reach it again.
inline constexpr double kPushBackSideways = 75, kPushBackUp = 50;
struct PushBack {
    bool alongX;
    double to;
};
struct PushBackEdges {
    double left, right, top, bottom;
};
constexpr std::optional<PushBack> pushBack(engine::Point piece, PushBackEdges edges) {
    if (piece.x < edges.left) return PushBack{true, piece.x + kPushBackSideways};
    if (piece.x > edges.right) return PushBack{true, piece.x - kPushBackSideways};
    if (piece.y > edges.bottom) return PushBack{false, piece.y - kPushBackUp};
    if (piece.y < edges.top) return PushBack{false, std::max(piece.y + kPushBackUp, edges.top)};
    return std::nullopt;
}

} // namespace app::puzzle
