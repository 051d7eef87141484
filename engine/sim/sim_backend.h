// SPDX-License-Identifier: GPL-3.0-or-later
// The deterministic headless backend: a virtual clock that moves exactly 1000/60 ms a frame,
// no window, audio and video that take their files' real durations in virtual time.
//   [X] Clock: virtual, as fast as the CPU allows.
//   [X] Input: none of its own (scripts and tests inject it).
//   [X] Audio: channels end after the file's duration times its passes.
//   [X] Video: ends after the file's duration.
//   [X] Drawing: by the painter it is given, in memory; without one nothing is drawn and the
//       screen capture is a plain grey picture. A screen of more than kMaxPaintedPixels is not
//       painted: its screenshots are refused, with a message.
#pragma once
#include "engine/backend.h"
#include "engine/sim/frame_painter.h"
#include "engine/sim/timed_media.h"

#include <memory>

namespace engine {

struct SimConfig {
    int width = 1136, height = 640;
    ContentSize content{480, 320}; // the content area of a phone game, for tests that name none
    bool simulator = false;
    std::string platformName = "Linux";
    std::shared_ptr<FramePainter> painter{}; // null: nothing is drawn
};

class SimBackend : public Backend {
public:
    explicit SimBackend(SimConfig config = {});

    static constexpr double kFrameMs = FrameClock::kFrameMs;
    // The painter keeps the screen and its layers in memory at four bytes a pixel, and the capture
    // and its PNG again: 8192 x 8192 and 4096 x 16384 are painted, a larger screen would take
    // gigabytes.
    static constexpr long long kMaxPaintedPixels = 1LL << 26;

    std::string platformName() const override { return config_.platformName; }
    bool isSimulator() const override { return config_.simulator; }
    ScreenMetrics screen() const override { return screen_; }
    double now() const override { return clock_.now(); }
    void waitForNextFrame() override { clock_.tick(); }
    void pollInput(std::vector<InputEvent>&) override {}
    void present(const Group& stage, const VideoView& video) override;
    std::shared_ptr<Bitmap> captureScreen() override;
    AudioDevice& audioDevice() override { return audio_; }
    VideoDevice& videoDevice() override { return video_; }
    void openURL(const std::string&) override {}

private:
    bool paintable() const;

    SimConfig config_;
    ScreenMetrics screen_;
    FrameClock clock_;
    TimedAudioDevice audio_;
    TimedVideoDevice video_;
};

} // namespace engine
