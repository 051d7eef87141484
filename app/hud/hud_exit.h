// SPDX-License-Identifier: GPL-3.0-or-later
// The exit button in the top-left corner of the HUD. It does not navigate: a press, or the device's
// back key, sends the app-wide event "exitButtonTouched" and the scene showing decides what leaving
// means. Once the HUD exists the back key never closes the app: this button always takes it, unless
// a piece drawn above it (the info page, the gate) is open and takes it instead.
#pragma once
#include "app/frame/jobs.h"
#include "app/hud/hud_piece.h"
#include "engine/audio.h"
#include "engine/display.h"

#include <functional>
#include <memory>

namespace app {
class App;
}

namespace app::hud {

class ExitButton : public HudPiece {
public:
    // Hidden at start.
    explicit ExitButton(App& app);
    // Pop-in, only when hidden or hiding; shrink-out, only when visible or showing. A press while it
    // shrinks out is passed over: the button finishes hiding.
    void show();
    void hide();

    // While this says true, the back key is left to the open piece above, which takes it.
    void setBackKeyTakenAbove(std::function<bool()> takenAbove) { takenAbove_ = std::move(takenAbove); }

    bool isShowing() const { return showing_; }
    bool isHiding() const { return hiding_; }

private:
    bool touch(engine::TouchEvent& e);
    bool key(const engine::KeyEvent& e);
    void sendExitEvent();

    engine::SoundHandle click_;
    engine::TransitionHandle tween_; // the running show, hide or press tween
    bool showing_ = false, hiding_ = false;
    Listener keyListener_;
    std::function<bool()> takenAbove_;
};

} // namespace app::hud
