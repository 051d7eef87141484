// SPDX-License-Identifier: GPL-3.0-or-later
// The music button in the top-right corner of the HUD: switches the background music off and on
// through the sound manager's mute operations, showing a music-on or a music-off picture. The choice
// lasts until the app ends and is not saved.
#pragma once
#include "app/frame/jobs.h"
#include "app/hud/hud_piece.h"
#include "engine/audio.h"
#include "engine/display.h"

#include <memory>

namespace app {
class App;
}

namespace app::hud {

class MusicButton : public HudPiece {
public:
    // Hidden at start, showing "on".
    explicit MusicButton(App& app);
    // Pop-in and the picture from the muted flag, only when hidden.
    void show();
    // Shrink-out, only when visible.
    void hide();

    bool showsOn() const { return onShown_; }

private:
    bool touch(engine::TouchEvent& e);
    void showPicture(bool on);

    std::shared_ptr<engine::Image> on_, off_;
    engine::SoundHandle click_;
    engine::TransitionHandle tween_; // the running tween
    bool onShown_ = true;
};

} // namespace app::hud
