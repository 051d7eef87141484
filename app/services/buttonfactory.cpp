// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/buttonfactory.h"

#include "app/frame/app.h"
#include "app/frame/utilities.h"
#include "app/services/buttonmanager.h"

namespace app::services {

namespace {

// Builds a button from a graphic and an unseen hit box, and can later swap both. Each path ends in
// this helper, which goes last so that the box lies above the graphic. Button registrations hang
// on the hit box, so swapping it also ends the registration.
std::shared_ptr<engine::Rect> addHitbox(Button& button, double width, double height, double x, double y) {
    auto box = engine::Rect::create(width, height);
    box->x = x;
    box->y = y;
    box->isVisible = false;
    box->isHitTestable = true;
    box->name = "hitbox";
    button.insert(box);
    return box;
}

} // namespace

std::shared_ptr<Button> ButtonFactory::newButton(const engine::DisplayPtr& graphic) {
    auto button = std::make_shared<Button>(Button::Key{});
    app_.rt().stage().insert(button);
    button->gfx = graphic;
    if (!graphic) { // a missing picture: a button that nothing can hit
        button->hitbox = addHitbox(*button, 0, 0, 0, 0);
        return button;
    }
    button->insert(graphic);
    const engine::Bounds b = graphic->contentBounds();
    // The bounds are in content coordinates but the box is placed in the group's own, so the
    // middle is converted: edges at 100 and 300 give 200 before conversion.
    const engine::Point centre = button->contentToLocal({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
    button->hitbox = addHitbox(*button, b.width(), b.height(), centre.x, centre.y);
    return button;
}

void ButtonFactory::setGraphic(const std::shared_ptr<Button>& button, const engine::DisplayPtr& graphic,
                               const engine::DisplayPtr& boundsObject) {
    if (!button) return;
    // Has to run while the old hit box is still set, because the manager finds the registration
    // through it.
    buttons_.removeEventListener(button);
    removeViewFromParent(button->gfx);
    removeViewFromParent(button->hitbox);
    button->gfx = graphic;
    button->hitbox.reset();
    if (graphic) button->insert(graphic);
    const engine::DisplayPtr& measured = boundsObject ? boundsObject : graphic;
    const engine::Bounds b = measured ? measured->contentBounds() : engine::Bounds{};
    button->hitbox = addHitbox(*button, b.width(), b.height(), 0, 0);
}

} // namespace app::services
