#include "app/hud/hud_exit.h"

#include "app/hud/hud_press.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/services/soundmanager.h"
#include "app/services/touchmanager.h"
#include "app/startup/pelko.h"

namespace app::hud {

using engine::TouchPhase;

ExitButton::ExitButton(App& app) : app_(app), view_(engine::Group::create()) {
    LOG_FUNCTION;
    view_->name = "exitButton";
    app_.rt().newImageRect("images/hud/back-button.png", 41, 42, view_.get());
    view_->isVisible = false;
    app_.pelko().touchmanager->addEventListener(
        view_, lifetime.guard([this](engine::TouchEvent& e) { return touch(e); }));
    keyListener_ = listener([this](const engine::KeyEvent& e) { return key(e); });
    addEventListener(app_, this, appWide, "key", keyListener_);
    click_ = app_.pelko().soundmanager->loadSound("sfx_button_01");
    PRINT(app_, "Exit init");
}

ExitButton::~ExitButton() {
    removeEventListenersIn(app_, this);
    auto& touches = app_.pelko().touchmanager;
    if (touches && touches->hasEventLister(view_)) touches->removeEventListener(view_);
    view_->removeSelf();
    disposeOfUnfinishedJobsIn(app_, this);
    lifetime.end();
}

void ExitButton::show() {
    if (view_->isVisible && !hiding_) return; // a visible button does not pop in again
    view_->isVisible = true;
    view_->xScale = view_->yScale = 0.2;
    app_.rt().cancelTransition(tween_); // a running hide is over
    hiding_ = false;
    showing_ = true;
    tween_ = startTransition(app_, view_,
                             {.to = {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}},
                              .time = 600,
                              .transition = engine::easing::outExpo,
                              .onComplete = [this] { showing_ = false; }},
                             this);
}

void ExitButton::hide() {
    if (!view_->isVisible) return;
    app_.rt().cancelTransition(tween_); // a running show is over
    showing_ = false;
    hiding_ = true;
    tween_ = startTransition(app_, view_,
                             {.to = {{"alpha", 0.01}, {"xScale", 0.01}, {"yScale", 0.01}},
                              .time = 500,
                              .delay = 200,
                              .onComplete =
                                  [this] {
                                      view_->isVisible = false;
                                      hiding_ = false;
                                  }},
                             this);
}

bool ExitButton::touch(engine::TouchEvent& e) {
    LOG_FUNCTION;
    PRINT(app_, std::string("Exit touched phase=") + engine::toString(e.phase));
    if (e.phase != TouchPhase::Began) return true; // the press counts, not the release
    showing_ = hiding_ = false;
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
