// SPDX-License-Identifier: GPL-3.0-or-later
// The rising air bubbles of the menu screens: one HUD layer, drawn above the characters and below
// the gate, fed by a spawner that runs for the whole run. Decoration only: no touches, no sound.
#pragma once
#include "app/hud/hud_piece.h"
#include "engine/display.h"

#include <memory>

namespace app {
class App;
}

namespace app::hud {

class Bubbles : public HudPiece {
public:
    // Builds the hidden layer and starts the spawner at once.
    explicit Bubbles(App& app);

    void show();
    // Bubbles go on being made and rising unseen.
    void hide();
    // One bubble at a layer point, whatever the corners-only flag says.
    void spawnBubble(double x, double y);
    // Automatic bubbles then keep out of the band from x 130 to 350.
    void setBubblesCornersOnly(bool flag) { cornersOnly_ = flag; }
    bool cornersOnly() const { return cornersOnly_; }

private:
    void spawn();

    bool cornersOnly_ = false;
};

} // namespace app::hud
