// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/sdl_audio_opening.h"

#include "engine/sdl/sdl_audio.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace engine {
namespace {

// Used only when no audio output at all can be opened: nothing loads, nothing plays.
class SilentAudioDevice : public AudioDevice {
public:
    std::unique_ptr<DeviceSound> load(const std::string&, bool) override { return nullptr; }
    bool start(DeviceSound&, int, int, double, std::function<void(bool)>) override { return false; }
    void stop(int) override {}
    void setVolume(int, double) override {}
    void rewind(DeviceSound&) override {}
};

class LateSound;

// The output once it has opened, and the sounds still waiting for it. Shared with those sounds,
// so that a sound kept past the device keeps what it was decoded by.
struct Output {
    std::function<bool()> opened;
    std::unique_ptr<AudioDevice> device;
    std::vector<LateSound*> waiting;

    bool isOpen() const { return device || opened(); }
    AudioDevice& take() {
        if (!device) {
            std::string why;
            device = createSdlAudioDevice(why);
            if (!device) {
                std::fprintf(stderr, "sdl: no sound (%s)\n", why.c_str());
                device = std::make_unique<SilentAudioDevice>();
            }
        }
        return *device;
    }
};

class LateSound final : public DeviceSound {
public:
    LateSound(std::shared_ptr<Output> output, std::string file, bool stream)
        : output_(std::move(output)), file_(std::move(file)), stream_(stream) {
        output_->waiting.push_back(this);
    }
    ~LateSound() override { std::erase(output_->waiting, this); }
    LateSound(const LateSound&) = delete;
    LateSound& operator=(const LateSound&) = delete;

    // The output's own sound, decoded at the first call (waiting for the output); null when the
    // file does not decode.
    DeviceSound* decoded() {
        if (std::erase(output_->waiting, this)) decoded_ = output_->take().load(file_, stream_);
        return decoded_.get();
    }
    // Without decoding: null while it waits.
    DeviceSound* decodedSoFar() const { return decoded_.get(); }

private:
    std::shared_ptr<Output> output_; // declared first: the decoded sound goes before its device
    std::string file_;
    bool stream_;
    std::unique_ptr<DeviceSound> decoded_;
};

class OpeningAudioDevice final : public AudioDevice {
public:
    explicit OpeningAudioDevice(std::function<bool()> opened) { output_->opened = std::move(opened); }

    std::unique_ptr<DeviceSound> load(const std::string& file, bool stream) override {
        if (output_->isOpen()) return output_->take().load(file, stream);
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (!f) return nullptr;
        std::fclose(f);
        return std::make_unique<LateSound>(output_, file, stream);
    }

    bool start(DeviceSound& sound, int channel, int loops, double volume,
               std::function<void(bool completed)> done) override {
        DeviceSound* own = &sound;
        if (auto* late = dynamic_cast<LateSound*>(&sound)) own = late->decoded();
        return own && output_->take().start(*own, channel, loops, volume, std::move(done));
    }

    // Before the output is open nothing plays: there is nothing to stop, turn or rewind.
    void stop(int channel) override {
        if (output_->device) output_->device->stop(channel);
    }
    void setVolume(int channel, double volume) override {
        if (output_->device) output_->device->setVolume(channel, volume);
    }
    void rewind(DeviceSound& sound) override {
        DeviceSound* own = &sound;
        if (auto* late = dynamic_cast<LateSound*>(&sound)) own = late->decodedSoFar();
        if (own && output_->device) output_->device->rewind(*own);
    }

    void update(double nowMs) override {
        if (!output_->isOpen()) return;
        AudioDevice& device = output_->take();
        while (!output_->waiting.empty())
            output_->waiting.front()->decoded();
        device.update(nowMs);
    }

private:
    std::shared_ptr<Output> output_ = std::make_shared<Output>();
};

} // namespace

std::unique_ptr<AudioDevice> createOpeningSdlAudioDevice(std::function<bool()> opened) {
    return std::make_unique<OpeningAudioDevice>(std::move(opened));
}

} // namespace engine
