// SPDX-License-Identifier: GPL-3.0-or-later
// What the games whose pieces a child drags share: a cell of the picture cut to a shape by a mask
// that takes touches only where it shows the picture, and the rule that a dragged piece follows.
#pragma once
#include "engine/display.h"
#include "engine/geometry.h"
#include "engine/input.h"

#include <memory>
#include <string>

namespace app {

class App;

// One frame of the picture's sheet, in parent, under the mask file (the exact file named, no
// variant) at the mask scales, hit-tested against it: a touch on what the mask hides passes on to
// what lies below. Null without a sheet; without the mask file the whole frame shows.
std::shared_ptr<engine::Image> newMaskedCell(App& app, const engine::SheetPtr& sheet, int frame,
                                             const std::string& maskPath, double maskScaleX,
                                             double maskScaleY, engine::Group& parent);

// A finger holding a piece: the piece keeps the offset from the finger that it had when the touch
// began, wherever the finger goes.
struct PieceDrag {
    engine::TouchId touch;
    engine::Point pieceStart, fingerStart;

    engine::Point follow(const engine::TouchEvent& e) const {
        return {pieceStart.x + (e.x - fingerStart.x), pieceStart.y + (e.y - fingerStart.y)};
    }
};

} // namespace app
