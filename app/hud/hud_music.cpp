// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hud/hud_music.h"

#include "app/hud/hud_press.h"

#include "app/components/stand_in.h"
#include "app/frame/app.h"
#include "app/services/soundmanager.h"
#include "app/startup/pelko.h"

namespace app::hud {

// Stacks two pictures in one group, shows one of them at a time, and switches the background music
// when a touch on the group ends. show() takes the picture from the sound manager's muted flag;
// after that each tap flips the picture and brings the muting into line with it. Pop-in,
// shrink-out and press all keep their handle in the same tween field, so a tap can cut short
// whichever was started last.
MusicButton::MusicButton(App& app) : HudPiece(app, "musicButton") {
    on_ = components::newImageOrStandIn(app_, "images/hud/music-button-on.png", 41, 42, *view_);
    off_ = components::newImageOrStandIn(app_, "images/hud/music-button-off.png", 41, 42, *view_);
    showPicture(true);
    view_->isVisible = false;
    handleTouches(view_, [this](engine::TouchEvent& e) { return touch(e); });
    click_ = app_.pelko().soundmanager->loadSound("sfx_button_01");
}

void MusicButton::showPicture(bool on) {
    onShown_ = on;
    on_->isVisible = on;
    off_->isVisible = !on;
}

void MusicButton::show() {
    if (view_->isVisible) return;
    tween_ = popIn(view_);
    showPicture(!app_.pelko().soundmanager->isBackgroundMusicMuted());
}

void MusicButton::hide() {
    if (!view_->isVisible) return;
    tween_ = shrinkOut(view_);
}

bool MusicButton::touch(engine::TouchEvent& e) {
    if (e.phase != engine::TouchPhase::Ended) return false; // passes on to what lies below
    services::SoundManager& sounds = *app_.pelko().soundmanager;
    app_.rt().cancelTransition(tween_);
    if (onShown_) {
        showPicture(false);
        // The picture decides which way the tap goes; the flag is asked again because the muting
        // may have changed since show() read it.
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
