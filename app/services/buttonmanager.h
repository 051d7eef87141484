// SPDX-License-Identifier: GPL-3.0-or-later
// The button manager `buttonmanager`: turns the touches of a button's hit box into five phases,
// so that a screen can shrink a button while the finger is on it and act only when the finger is
// lifted inside it. A press takes focus of its touch, so the rest of the touch reaches the button
// wherever the finger goes; a handler that wants to keep it there returns true.
//
//   "pressed"    the touch began on the hit box
//   "movedIn"    a move lands strictly inside the hit box while the finger was not known inside
//                (the first move that stays inside after a press reports it too)
//   "movedOut"   a move lands outside while the finger was known inside
//   "releasedIn" / "releasedOut"   the touch ended or was cancelled, by where it ended
#pragma once
#include "app/services/buttonfactory.h"
#include "engine/input.h"
#include "engine/lifetime.h"

#include <functional>
#include <map>
#include <memory>

namespace app::services {

class TouchManager;

enum class ButtonPhase { Pressed, MovedIn, MovedOut, ReleasedIn, ReleasedOut };
// "pressed", "movedIn", "movedOut", "releasedIn", "releasedOut".
const char* toString(ButtonPhase phase);

// The touch as a button sees it: its phase, and the button (not the hit box) as target.
struct ButtonEvent {
    ButtonPhase phase = ButtonPhase::Pressed;
    engine::TouchId id = 0;
    double x = 0, y = 0;
    bool isFocused = false;
    std::shared_ptr<Button> target;
    engine::DisplayPtr gfx;
};
using ButtonHandler = std::function<bool(ButtonEvent&)>;

class ButtonManager {
public:
    // The touch manager outlives the button manager.
    explicit ButtonManager(TouchManager& touches) : touches_(touches) {}
    ButtonManager(const ButtonManager&) = delete;
    ButtonManager& operator=(const ButtonManager&) = delete;

    // Replaces any earlier registration of the button.
    void addEventListener(const std::shared_ptr<Button>& button, ButtonHandler handler);
    // A button that is not registered: nothing happens.
    void removeEventListener(const std::shared_ptr<Button>& button, const ButtonHandler& handler = {});

private:
    struct Entry {
        std::shared_ptr<const ButtonHandler> handler;
        bool pressedInside = false;
        std::weak_ptr<Button> button;
    };
    bool onTouch(engine::TouchEvent& e);

    TouchManager& touches_;
    std::map<engine::DisplayRef, Entry, std::owner_less<engine::DisplayRef>> registry_; // by hit box
    engine::Lifetime lifetime_;
};

} // namespace app::services
