// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/video.h"

#include "engine/trace.h"

namespace engine {

// Fronts a VideoDevice with the loaded, visible and playing state that callers query, tracing each
// operation. Playback needs a successful load first; without one, play, pause and seek do nothing.
// The device reports an end by raising a shared atomic counter, and deliverEnd later turns that
// into a state change and the handler's call.
VideoView::VideoView(VideoDevice& device, const Assets& assets, Trace& trace)
    : device_(device), assets_(assets), trace_(trace) {}

VideoView::~VideoView() {
    if (loaded_) device_.close();
}

bool VideoView::load(const std::string& path) {
    // Runs before path_ changes, so the unload trace still names the old file.
    unload();
    path_ = path;
    loaded_ = device_.open(assets_.resolve(path));
    if (trace_.enabled()) trace_.write("video", {{"op", "load"}, {"path", path}, {"ok", loaded_}});
    return loaded_;
}

void VideoView::unload() {
    if (!loaded_) return;
    device_.close();
    loaded_ = playing_ = false;
    *endedFlag_ = 0;
    if (trace_.enabled()) trace_.write("video", {{"op", "unload"}, {"path", path_}});
}

void VideoView::show(double x, double y, double width, double height) {
    visible_ = true;
    // Centre to edges: x 100, width 40 gives 80 to 120.
    box_ = {x - width / 2, y - height / 2, x + width / 2, y + height / 2};
    if (trace_.enabled()) trace_.write("video", {{"op", "show"}, {"path", path_}});
}

void VideoView::hide() {
    visible_ = false;
    if (trace_.enabled()) trace_.write("video", {{"op", "hide"}, {"path", path_}});
}

void VideoView::play() {
    if (!loaded_) return;
    playing_ = true;
    // The callback holds its own reference to the counter, not to the view, so a late call from
    // another thread still finds it alive.
    device_.play([flag = endedFlag_] { flag->fetch_add(1); });
    if (trace_.enabled()) trace_.write("video", {{"op", "play"}, {"path", path_}});
}

void VideoView::pause() {
    if (!loaded_) return;
    playing_ = false;
    device_.pause();
    if (trace_.enabled()) trace_.write("video", {{"op", "pause"}, {"path", path_}});
}

void VideoView::seekToStart() {
    if (!loaded_) return;
    device_.seekToStart();
    if (trace_.enabled()) trace_.write("video", {{"op", "seek"}, {"path", path_}});
}

void VideoView::deliverEnd() {
    // Reads and clears in one step, so two ends since the last call give one notification.
    if (endedFlag_->exchange(0) == 0 || !loaded_) return;
    playing_ = false;
    if (trace_.enabled()) trace_.write("video", {{"op", "end"}, {"path", path_}});
    if (onEnded_) {
        auto fn = onEnded_; // the handler may replace itself
        fn();
    }
}

} // namespace engine
