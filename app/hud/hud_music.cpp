#include "app/hud/hud_music.h"

#include "app/hud/hud_press.h"

#include "app/frame/app.h"
#include "app/services/soundmanager.h"
#include "app/services/touchmanager.h"
#include "app/startup/pelko.h"

namespace app::hud {

MusicButton::MusicButton(App& app) : app_(app), view_(engine::Group::create()) {
    view_->name = "musicButton";
    on_ = app_.rt().newImageRect("images/hud/music-button-on.png", 41, 42, view_.get());
    off_ = app_.rt().newImageRect("images/hud/music-button-off.png", 41, 42, view_.get());
    showPicture(true);
    view_->isVisible = false;
    app_.pelko().touchmanager->addEventListener(
        view_, lifetime.guard([this](engine::TouchEvent& e) { return touch(e); }));
    click_ = app_.pelko().soundmanager->loadSound("sfx_button_01");
}

MusicButton::~MusicButton() {
    auto& touches = app_.pelko().touchmanager;
    if (touches && touches->hasEventLister(view_)) touches->removeEventListener(view_);
    view_->removeSelf();
    disposeOfUnfinishedJobsIn(app_, this);
    lifetime.end();
}

void MusicButton::showPicture(bool on) {
    onShown_ = on;
    // A missing picture is skipped; the button then toggles unseen.
    if (on_) on_->isVisible = on;
    if (off_) off_->isVisible = !on;
}

void MusicButton::show() {
    if (view_->isVisible) return;
    view_->isVisible = true;
    view_->xScale = view_->yScale = 0.2;
    tween_ = startTransition(app_, view_,
                             {.to = {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}},
                              .time = 600,
                              .transition = engine::easing::outExpo},
                             this);
    showPicture(!app_.pelko().soundmanager->isBackgroundMusicMuted());
}

void MusicButton::hide() {
    if (!view_->isVisible) return;
    tween_ = startTransition(app_, view_,
                             {.to = {{"alpha", 0.01}, {"xScale", 0.01}, {"yScale", 0.01}},
                              .time = 500,
                              .delay = 200,
                              .onComplete = [this] { view_->isVisible = false; }},
                             this);
}

bool MusicButton::touch(engine::TouchEvent& e) {
    if (e.phase != engine::TouchPhase::Ended) return false; // passes on to what lies below
    services::SoundManager& sounds = *app_.pelko().soundmanager;
    app_.rt().cancelTransition(tween_);
    if (onShown_) {
        showPicture(false);
        if (!sounds.isBackgroundMusicMuted()) sounds.muteBackgroundMusic();
    } else {
        showPicture(true);
        if (sounds.isBackgroundMusicMuted()) sounds.unmuteBackgroundMusic();
    }
    sounds.play(click_);
    startPressAnimation(app_, this, view_, tween_);
    return true;
}

} // namespace app::hud
