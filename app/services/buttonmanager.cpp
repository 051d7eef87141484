// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/buttonmanager.h"

#include "app/services/math.h"
#include "app/services/touchmanager.h"
#include "engine/errors.h"

namespace app::services {

using engine::TouchPhase;

// Turns touches on hit boxes into button phases for one handler per button. Registering files an
// entry under the hit box and subscribes onTouch to its touches. onTouch looks the entry up again
// for each touch, takes focus at the press, keeps the inside state in the entry and gives focus
// back at the end.
const char* toString(ButtonPhase phase) {
    switch (phase) {
    case ButtonPhase::Pressed:
        return "pressed";
    case ButtonPhase::MovedIn:
        return "movedIn";
    case ButtonPhase::MovedOut:
        return "movedOut";
    case ButtonPhase::ReleasedIn:
        return "releasedIn";
    case ButtonPhase::ReleasedOut:
        return "releasedOut";
    }
    return "?";
}

void ButtonManager::addEventListener(const std::shared_ptr<Button>& button, ButtonHandler handler) {
    if (!button || !button->hitbox) throw engine::ProgrammingError("buttonmanager: not a button");
    // Entries hold their hit box weakly, so those of destroyed buttons stay behind until the next
    // registration sweeps them out here.
    std::erase_if(registry_, [](const auto& kv) { return kv.first.expired(); });
    registry_.insert_or_assign(
        button->hitbox, Entry{std::make_shared<const ButtonHandler>(std::move(handler)), false, button});
    touches_.addEventListener(button->hitbox,
                              lifetime_.guard([this](engine::TouchEvent& e) { return onTouch(e); }));
}

void ButtonManager::removeEventListener(const std::shared_ptr<Button>& button, const ButtonHandler&) {
    if (!button || !button->hitbox) return;
    auto it = registry_.find(button->hitbox);
    if (it == registry_.end()) return;
    registry_.erase(it);
    touches_.removeEventListener(button->hitbox);
}

bool ButtonManager::onTouch(engine::TouchEvent& e) {
    const engine::DisplayPtr hitbox = e.target.lock();
    auto it = hitbox ? registry_.find(hitbox) : registry_.end();
    if (it == registry_.end()) return false; // unregistered while the finger was down
    // Holding the button strongly keeps it alive through the handler, even if the handler drops
    // the last other reference.
    const std::shared_ptr<Button> button = it->second.button.lock();
    if (!button) return false;
    Entry& entry = it->second;
    const std::shared_ptr<const ButtonHandler> handler = entry.handler; // it may unregister itself

    ButtonEvent b;
    b.id = e.id;
    b.x = e.x;
    b.y = e.y;
    b.isFocused = e.isFocused;
    b.target = button;
    b.gfx = button->gfx;
    auto report = [&](ButtonPhase phase) {
        b.phase = phase;
        return *handler ? (*handler)(b) : false;
    };

    if (e.phase == TouchPhase::Began) {
        // Without focus, later moves outside the box would fail the isFocused test below and no
        // MovedOut or ReleasedOut would be reported.
        touches_.setFocus(hitbox, e.id);
        return report(ButtonPhase::Pressed); // the press leaves pressed-inside false
    }
    if (!e.isFocused) return false; // began elsewhere and slid over the button, or lifted over it
    const bool inside = Math::hitTestPoint(*hitbox, e.x, e.y);
    if (e.phase == TouchPhase::Moved) {
        if (entry.pressedInside && !inside) {
            // The state is written before reporting, since the handler may unregister the button
            // and so destroy the entry. Example: press, move inside, move outside, lift gives
            // Pressed, MovedIn, MovedOut, ReleasedOut.
            entry.pressedInside = false;
            return report(ButtonPhase::MovedOut);
        }
        if (!entry.pressedInside && inside) {
            entry.pressedInside = true;
            return report(ButtonPhase::MovedIn);
        }
        return false;
    }
    entry.pressedInside = false;
    // Focus is given back before the handler runs, so nothing here touches the entry or the focus
    // afterwards.
    touches_.removeFocus(hitbox, e.id);
    return report(inside ? ButtonPhase::ReleasedIn : ButtonPhase::ReleasedOut);
}

} // namespace app::services
