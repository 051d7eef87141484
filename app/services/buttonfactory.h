// SPDX-License-Identifier: GPL-3.0-or-later
// The button factory `buttonfactory`: wraps a graphic (an image, a group) into a button, a group
// holding the graphic and above it an invisible hit box that still takes touches. The button
// manager turns the hit box's touches into button phases.
#pragma once
#include "engine/display.h"
#include "engine/json.h"

#include <memory>

namespace app {

class App;

namespace services {

class ButtonManager;

class Button : public engine::Group {
public:
    struct Key {
        explicit Key() = default;
    };
    explicit Button(Key) {}

    engine::DisplayPtr gfx;                       // the graphic; null when it was missing
    std::shared_ptr<engine::Rect> hitbox;         // not visible, hit-testable, above the graphic
    engine::Json fields = engine::Json::object(); // the screen's own fields, read back from events
};

class ButtonFactory {
public:
    // The button manager outlives the factory.
    ButtonFactory(App& app, ButtonManager& buttons) : app_(app), buttons_(buttons) {}

    // A new group on the stage (the caller moves it where it belongs) with the graphic at its own
    // position inside, and a hit box covering the graphic exactly.
    std::shared_ptr<Button> newButton(const engine::DisplayPtr& graphic);
    // Unregisters the button from the button manager (the caller registers it again), replaces
    // graphic and hit box; the new hit box has the size of the bounds object, or of the new
    // graphic, and is centred on the group's origin.
    void setGraphic(const std::shared_ptr<Button>& button, const engine::DisplayPtr& graphic,
                    const engine::DisplayPtr& boundsObject = nullptr);

private:
    App& app_;
    ButtonManager& buttons_;
};

} // namespace services
} // namespace app
