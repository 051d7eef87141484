// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hud/hud_exit.h"

#include "app/hud/hud_press.h"

#include "app/components/stand_in.h"
#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/services/soundmanager.h"
#include "app/startup/pelko.h"

namespace app::hud {

using engine::TouchPhase;

ExitButton::ExitButton(App& app) : HudPiece(app, "exitButton") {
    LOG_FUNCTION;
    components::newImageOrStandIn(app_, "images/hud/back-button.png", 41, 42, *view_);
    view_->isVisible = false;
    handleTouches(view_, [this](engine::TouchEvent& e) { return touch(e); });
    keyListener_ = listener([this](const engine::KeyEvent& e) { return key(e); });
    addEventListener(app_, this, appWide, "key", keyListener_);
    click_ = app_.pelko().soundmanager->loadSound("sfx_button_01");
    PRINT(app_, "Exit init");
}

void ExitButton::show() {
    if (view_->isVisible && !hiding_) return; // a visible button does not pop in again
    app_.rt().cancelTransition(tween_);       // a running hide is over
    hiding_ = false;
    showing_ = true;
    tween_ = popIn(view_, [this] { showing_ = false; });
}

void ExitButton::hide() {
    if (!view_->isVisible) return;
    app_.rt().cancelTransition(tween_); // a running show is over
    showing_ = false;
    hiding_ = true;
    tween_ = shrinkOut(view_, [this] { hiding_ = false; });
}

bool ExitButton::touch(engine::TouchEvent& e) {
    LOG_FUNCTION;
    PRINT(app_, std::string("Exit touched phase=") + engine::toString(e.phase));
    if (e.phase != TouchPhase::Began) return true; // the press counts, not the release
    // The scene that hid the button no longer listens for the exit: a press would stop the shrink
    // and leave a button on screen that does nothing. It finishes hiding instead.
    if (hiding_) return true;
    showing_ = false;
    app_.pelko().soundmanager->play(click_);
    startPressAnimation(app_, this, view_, tween_, [this] { sendExitEvent(); });
    return true;
}

bool ExitButton::key(const engine::KeyEvent& e) {
    if (e.keyName != "back" || e.phase != "up") return false;
    if (takenAbove_ && takenAbove_()) return false; // the open page or gate takes it next
    if (view_->isVisible) app_.pelko().soundmanager->play(click_);
    sendExitEvent();
    return true; // the platform must not leave the app
}

void ExitButton::sendExitEvent() {
    LOG_FUNCTION;
    PRINT(app_, "onTouchComplete in exit");
    // Named events carry fields only: the target is named, not referenced.
    app_.rt().dispatchEvent({"exitButtonTouched", {{"target", view_->name}}});
}

} // namespace app::hud
