// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/games/sing/song_video.h"

namespace app::sing {

// Lends a scene the shared video view for one file, from load to unload. Two flags carry the state
// across a suspension: a play asked for then is only noted, and resume() carries it out.
SongVideo::SongVideo(engine::VideoView& view, const std::string& path, VideoPlace place,
                     std::function<void()> onEnded)
    : view_(view), place_(place) {
    view_.load(path);
    if (view_.visible()) view_.hide();
    view_.setOnEnded(std::move(onEnded));
}

SongVideo::~SongVideo() {
    // The callback goes first, so that hiding and unloading cannot call into an owner that is
    // being destroyed.
    view_.setOnEnded({});
    if (view_.visible()) view_.hide();
    view_.unload();
}

void SongVideo::show() {
    view_.show(place_.x, place_.y, place_.width, place_.height);
}

void SongVideo::start() {
    if (suspended_)
        playOnResume_ = true;
    else
        view_.play();
}

void SongVideo::play() {
    if (!loaded()) return; // no empty black box in the frame
    show();
    start();
}

void SongVideo::replay() {
    if (!loaded()) return;
    show();
    view_.seekToStart();
    start();
}

void SongVideo::hide() {
    view_.hide();
}

void SongVideo::suspend() {
    if (suspended_) return;
    suspended_ = true;
    // A view that is not playing leaves playOnResume_ alone, so resume() does not start it
    // unasked.
    if (!view_.playing()) return;
    view_.pause();
    playOnResume_ = true;
}

void SongVideo::resume() {
    if (!suspended_) return;
    suspended_ = false;
    if (playOnResume_) view_.play();
    playOnResume_ = false;
}

} // namespace app::sing
