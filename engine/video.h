// SPDX-License-Identifier: GPL-3.0-or-later
// The video view: one file of the app's resources, drawn above every display object. The front
// end keeps the state and the trace; a backend's VideoDevice decodes (off the main thread) and
// presents. The end of playback is delivered at the start of a frame on the main thread.
#pragma once
#include "engine/assets.h"
#include "engine/geometry.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class Trace;

class VideoDevice {
public:
    virtual ~VideoDevice() = default;
    // Opens the file; false when missing or undecodable.
    virtual bool open(const std::string& file) = 0;
    virtual void close() = 0;
    // `ended` may be called from any thread, once per playback that reaches its end.
    virtual void play(std::function<void()> ended) = 0;
    virtual void pause() = 0;
    virtual void seekToStart() = 0;
    virtual void update(double /*nowMs*/) {}
};

class VideoView {
public:
    VideoView(VideoDevice& device, const Assets& assets, Trace& trace);
    ~VideoView();

    bool load(const std::string& path);
    void unload();
    // Where it is drawn, in content points: the box centred at (x, y).
    void show(double x, double y, double width, double height);
    void hide();
    void play();
    void pause();
    void seekToStart();
    void setOnEnded(std::function<void()> fn) { onEnded_ = std::move(fn); }

    bool loaded() const { return loaded_; }
    bool visible() const { return visible_; }
    bool playing() const { return playing_; }
    Bounds box() const { return box_; }
    const std::string& path() const { return path_; }

    void deliverEnd(); // start of each frame
    void update(double nowMs) { device_.update(nowMs); }

private:
    VideoDevice& device_;
    const Assets& assets_;
    Trace& trace_;
    std::string path_;
    bool loaded_ = false, visible_ = false, playing_ = false;
    Bounds box_;
    std::function<void()> onEnded_;
    std::shared_ptr<std::atomic<int>> endedFlag_ = std::make_shared<std::atomic<int>>(0);
};

} // namespace engine
