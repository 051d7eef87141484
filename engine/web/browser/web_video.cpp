// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/web/browser/web_video.h"

#include <emscripten/emscripten.h>

extern "C" {
// page_library.js
int nobbelo_video_open(const char* path);
void nobbelo_video_close();
void nobbelo_video_play();
void nobbelo_video_pause();
void nobbelo_video_rewind();
int nobbelo_video_upload(unsigned texture, int* size);
}

namespace engine::web {

namespace {

// The page has one video device; the element's ends reach it through here.
WebVideoDevice* liveDevice = nullptr;

} // namespace

WebVideoDevice::WebVideoDevice() {
    // The device made last receives the ends.
    liveDevice = this;
}

WebVideoDevice::~WebVideoDevice() {
    close();
    if (liveDevice == this) liveDevice = nullptr;
}

bool WebVideoDevice::open(const std::string& file) {
    // The old file and its callback go first, so a failed open leaves nothing open: the serial is
    // then 0.
    close();
    serial_ = nobbelo_video_open(file.c_str());
    return serial_ != 0;
}

void WebVideoDevice::close() {
    // Lets open and the destructor call this whether or not a file is open.
    if (serial_ == 0) return;
    nobbelo_video_close();
    serial_ = 0;
    // A pending callback is discarded without being called.
    ended_ = nullptr;
}

void WebVideoDevice::play(std::function<void()> ended) {
    if (serial_ == 0) return;
    // Stored before the page is told to play, so that an end finds it in place.
    ended_ = std::move(ended);
    nobbelo_video_play();
}

void WebVideoDevice::pause() {
    if (serial_ != 0) nobbelo_video_pause();
}

void WebVideoDevice::seekToStart() {
    if (serial_ != 0) nobbelo_video_rewind();
}

bool WebVideoDevice::upload(unsigned texture, int& width, int& height) {
    // These zeros are what the caller gets when no file is open, since the page isn't asked then.
    int size[2] = {0, 0};
    const bool uploaded = serial_ != 0 && nobbelo_video_upload(texture, size);
    width = size[0];
    height = size[1];
    return uploaded;
}

void WebVideoDevice::ended(int serial) {
    // If file 4 was closed and 5 opened, a late end for 4 is ignored.
    if (serial != serial_ || !ended_) return;
    // Once per playback: a play after the end sets it again.
    std::function<void()> ended = std::move(ended_);
    // A moved-from std::function has no specified content, so it is emptied explicitly, and before
    // the call, since the callback may call play and set a new one.
    ended_ = nullptr;
    ended();
}

} // namespace engine::web

extern "C" EMSCRIPTEN_KEEPALIVE void nobbelo_video_ended(int serial) {
    if (engine::web::liveDevice) engine::web::liveDevice->ended(serial);
}
