#include "engine/sim/sim_backend.h"

#include "engine/media_probe.h"

#include <cmath>
#include <map>

namespace engine {

// A sound is its duration; a playback ends when the clock passes its end.
class SimAudioDevice : public AudioDevice {
public:
    struct SimSound : DeviceSound {
        double durationMs;
    };
    explicit SimAudioDevice(const double& clock) : clock_(clock) {}

    std::unique_ptr<DeviceSound> load(const std::string& file, bool /*stream*/) override {
        auto info = probeMedia(file);
        if (!info || !info->hasAudio) return nullptr;
        auto s = std::make_unique<SimSound>();
        s->durationMs = info->durationMs;
        return s;
    }
    bool start(DeviceSound& sound, int channel, int loops, double, std::function<void(bool)> done) override {
        const double d = static_cast<SimSound&>(sound).durationMs;
        const double end = loops < 0 ? INFINITY : clock_ + d * (loops + 1);
        stop(channel);
        playing_[channel] = {end, std::move(done)};
        return true;
    }
    void stop(int channel) override {
        auto it = playing_.find(channel);
        if (it == playing_.end()) return;
        auto done = std::move(it->second.done);
        playing_.erase(it);
        done(false);
    }
    void setVolume(int, double) override {}
    void rewind(DeviceSound&) override {}
    void update(double nowMs) override {
        for (auto it = playing_.begin(); it != playing_.end();) {
            if (it->second.end <= nowMs) {
                auto done = std::move(it->second.done);
                it = playing_.erase(it);
                done(true);
            } else {
                ++it;
            }
        }
    }

private:
    struct Playing {
        double end;
        std::function<void(bool)> done;
    };
    const double& clock_;
    std::map<int, Playing> playing_;
};

class SimVideoDevice : public VideoDevice {
public:
    explicit SimVideoDevice(const double& clock) : clock_(clock) {}
    bool open(const std::string& file) override {
        auto info = probeMedia(file);
        if (!info || !info->hasVideo) return false;
        durationMs_ = info->durationMs;
        position_ = 0;
        return true;
    }
    void close() override { ended_ = nullptr; }
    void play(std::function<void()> ended) override {
        ended_ = std::move(ended);
        startedAt_ = clock_ - position_;
    }
    void pause() override {
        if (!ended_) return;
        position_ = clock_ - startedAt_;
        ended_ = nullptr;
    }
    void seekToStart() override {
        position_ = 0;
        startedAt_ = clock_;
    }
    void update(double nowMs) override {
        if (ended_ && nowMs - startedAt_ >= durationMs_) {
            auto fn = std::move(ended_);
            ended_ = nullptr;
            position_ = durationMs_;
            fn();
        }
    }

private:
    const double& clock_;
    double durationMs_ = 0, position_ = 0, startedAt_ = 0;
    std::function<void()> ended_;
};

SimBackend::SimBackend(SimConfig config)
    : config_(std::move(config)), screen_(ScreenMetrics::fit(config_.width, config_.height, config_.content)),
      audio_(std::make_unique<SimAudioDevice>(now_)), video_(std::make_unique<SimVideoDevice>(now_)) {}

SimBackend::~SimBackend() = default;

void SimBackend::waitForNextFrame() {
    ++frames_;
    now_ = static_cast<double>(frames_) * 1000.0 / 60.0; // no drift over long runs
}

std::shared_ptr<Bitmap> SimBackend::captureScreen() {
    return std::make_shared<Bitmap>(2, 2, std::vector<std::uint8_t>(16, 128));
}

AudioDevice& SimBackend::audioDevice() {
    return *audio_;
}
VideoDevice& SimBackend::videoDevice() {
    return *video_;
}

} // namespace engine
