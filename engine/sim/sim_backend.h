// The deterministic headless backend: a virtual clock that moves exactly 1000/60 ms a frame,
// no window, audio and video that take their files' real durations in virtual time.
//   [X] Clock: virtual, as fast as the CPU allows.
//   [X] Input: none of its own (scripts and tests inject it).
//   [X] Audio: channels end after the file's duration times its passes.
//   [X] Video: ends after the file's duration.
//   [ ] Drawing: nothing is drawn; the screen capture is a plain grey picture.
#pragma once
#include "engine/backend.h"

#include <memory>

namespace engine {

struct SimConfig {
    int width = 1136, height = 640;
    ContentSize content{480, 320}; // the content area of a phone game, for tests that name none
    bool simulator = false;
    std::string platformName = "Linux";
};

class SimAudioDevice;
class SimVideoDevice;

class SimBackend : public Backend {
public:
    explicit SimBackend(SimConfig config = {});
    ~SimBackend() override;

    static constexpr double kFrameMs = 1000.0 / 60.0;

    std::string platformName() const override { return config_.platformName; }
    bool isSimulator() const override { return config_.simulator; }
    ScreenMetrics screen() const override { return screen_; }
    double now() const override { return now_; }
    void waitForNextFrame() override;
    void pollInput(std::vector<InputEvent>&) override {}
    void present(const Group&, const VideoView&) override {}
    std::shared_ptr<Bitmap> captureScreen() override;
    AudioDevice& audioDevice() override;
    VideoDevice& videoDevice() override;
    void openURL(const std::string&) override {}

private:
    SimConfig config_;
    ScreenMetrics screen_;
    double now_ = 0;
    long frames_ = 0;
    std::unique_ptr<SimAudioDevice> audio_;
    std::unique_ptr<SimVideoDevice> video_;
};

} // namespace engine
