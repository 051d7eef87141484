// SPDX-License-Identifier: GPL-3.0-or-later
// Audio and video that end when a clock has passed their files' durations: the sim backend's
// devices, and a window's on the fixed clock. There a real device is given as the output: it still
// plays every sound and video, but what the app sees of their ends comes from the durations and
// the clock alone, never from the mixer or the decoder.
#pragma once
#include "engine/audio.h"
#include "engine/video.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace engine {

// Exactly 1000/60 ms a frame, counted in frames so that long runs do not drift.
class FrameClock {
public:
    static constexpr double kFrameMs = 1000.0 / 60.0;
    const double& now() const { return now_; }
    void tick() { now_ = static_cast<double>(++frames_) * 1000.0 / 60.0; }

private:
    long frames_ = 0;
    double now_ = 0;
};

// A sound is its duration; a playback ends when the clock passes its end.
class TimedAudioDevice : public AudioDevice {
public:
    // `output` null: nothing is heard. Otherwise it must outlive this device.
    explicit TimedAudioDevice(const double& clock, AudioDevice* output = nullptr)
        : clock_(clock), output_(output) {}

    std::unique_ptr<DeviceSound> load(const std::string& file, bool stream) override;
    bool start(DeviceSound& sound, int channel, int loops, double volume,
               std::function<void(bool)> done) override;
    void stop(int channel) override;
    void setVolume(int channel, double volume) override;
    void rewind(DeviceSound& sound) override;
    void update(double nowMs) override;

private:
    void endPlayback(int channel); // as stopped
    struct Playing {
        double end;
        std::function<void(bool)> done;
    };
    const double& clock_;
    AudioDevice* output_;
    std::map<int, Playing> playing_;
};

// A video is its duration; a playback ends when the clock has run that long since it started
// (pauses not counted).
class TimedVideoDevice : public VideoDevice {
public:
    // `output` null: nothing is shown. Otherwise it must outlive this device.
    explicit TimedVideoDevice(const double& clock, VideoDevice* output = nullptr)
        : clock_(clock), output_(output) {}

    bool open(const std::string& file) override;
    void close() override;
    void play(std::function<void()> ended) override;
    void pause() override;
    void seekToStart() override;
    void update(double nowMs) override;

private:
    const double& clock_;
    VideoDevice* output_;
    double durationMs_ = 0, position_ = 0, startedAt_ = 0;
    std::function<void()> ended_;
};

} // namespace engine
