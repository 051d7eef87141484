// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/games/game_pieces.h"

#include "app/frame/app.h"
#include "engine/runtime.h"

namespace app {

std::shared_ptr<engine::Image> newMaskedCell(App& app, const engine::SheetPtr& sheet, int frame,
                                             const std::string& maskPath, double maskScaleX,
                                             double maskScaleY, engine::Group& parent) {
    // Returning before parent is touched leaves the group as it was when there is no sheet; the
    // caller has to check for null before using the cell, for instance to place it.
    if (!sheet) return nullptr;
    engine::Runtime& rt = app.rt();
    auto cell = rt.newSheetImage(sheet, frame, &parent);
    cell->mask = rt.images().mask(maskPath);
    cell->maskScaleX = maskScaleX;
    cell->maskScaleY = maskScaleY;
    cell->isHitTestMasked = true;
    return cell;
}

} // namespace app
