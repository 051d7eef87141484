// SPDX-License-Identifier: GPL-3.0-or-later
// A real backend on the sim's clock (--fixed-clock): every frame moves the clock exactly 1000/60
// ms whatever the wall time, and the ends of sounds and videos come from the files' durations as
// in a headless run, while the pictures and the sound still go to the real screen and mixer. A
// scripted window run then shows the same frames on a busy machine as on an idle one.
//   [X] Clock, timers, transitions, sequences: the frame count (FrameClock).
//   [X] Audio and video: TimedAudioDevice and TimedVideoDevice over the real devices.
//   [X] Pacing, input, drawing, capture, system: the real backend's.
#pragma once
#include "engine/backend.h"
#include "engine/sim/timed_media.h"

#include <memory>

namespace engine {

class FixedClockBackend : public Backend {
public:
    explicit FixedClockBackend(std::unique_ptr<Backend> real)
        : real_(std::move(real)), audio_(clock_.now(), &real_->audioDevice()),
          video_(clock_.now(), &real_->videoDevice()) {}

    std::string platformName() const override { return real_->platformName(); }
    bool isSimulator() const override { return real_->isSimulator(); }
    ScreenMetrics screen() const override { return real_->screen(); }
    double now() const override { return clock_.now(); }
    void waitForNextFrame() override {
        real_->waitForNextFrame();
        clock_.tick();
    }
    void pollInput(std::vector<InputEvent>& out) override { real_->pollInput(out); }
    void present(const Group& stage, const VideoView& video) override { real_->present(stage, video); }
    std::shared_ptr<Bitmap> captureScreen() override { return real_->captureScreen(); }
    AudioDevice& audioDevice() override { return audio_; }
    VideoDevice& videoDevice() override { return video_; }
    void openURL(const std::string& url) override { real_->openURL(url); }
    void hideStatusBar() override { real_->hideStatusBar(); }
    void leaveTheScreen() override { real_->leaveTheScreen(); }

private:
    std::unique_ptr<Backend> real_; // declared first: the timed devices play through its devices
    FrameClock clock_;
    TimedAudioDevice audio_;
    TimedVideoDevice video_;
};

} // namespace engine
