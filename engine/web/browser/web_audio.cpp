// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/web/browser/web_audio.h"

#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

extern "C" {
// page_library.js
int nobbelo_audio_create();
int nobbelo_audio_load(const char* path, int stream);
void nobbelo_audio_release(int sound);
void nobbelo_audio_start(int sound, int channel, int loops, double volume, int serial);
void nobbelo_audio_stop(int channel);
void nobbelo_audio_volume(int channel, double volume);
void nobbelo_audio_rewind(int sound);
}

namespace engine::web {

namespace {

// Channels count from 1. Channel 0 is refused, although the playing array has a slot for it.
bool validChannel(int channel) {
    return channel >= 1 && channel <= Audio::kChannels;
}

double clampedVolume(double volume) {
    return std::clamp(volume, 0.0, 1.0);
}

} // namespace

// Which playback each channel holds, by the serial its start was given: an end the browser
// reports for an older playback of the channel is not this one's.
class WebAudioDevice::Impl {
public:
    // An idle channel has an empty done and serial 0, which no start is given, since serials count
    // from 1.
    struct Playback {
        std::function<void(bool)> done;
        const DeviceSound* sound = nullptr;
        int serial = 0;
    };

    // Stops a channel and reports its playback as not completed. The slot is cleared and the page
    // told to stop before done runs, because done may start a new sound on this channel, which a
    // later clearing or stop would wipe out. The channel isn't checked here: callers pass a valid
    // one.
    void halt(int channel) {
        std::function<void(bool)> done = std::move(playing[channel].done);
        playing[channel] = {};
        nobbelo_audio_stop(channel);
        if (done) done(false);
    }

    void ended(int channel, int serial) {
        // The range check comes before the indexing, as the number is the page's. If channel 3 was
        // started with serial 7 and then with 8, a late end for 7 no longer matches and is
        // ignored.
        if (!validChannel(channel) || playing[channel].serial != serial || !playing[channel].done) return;
        std::function<void(bool)> done = std::move(playing[channel].done);
        // Cleared before the callback, as in halt, so that a playback started from within done
        // keeps its slot.
        playing[channel] = {};
        done(true);
    }

    // One sound may be playing on several channels, so the search doesn't stop at the first match.
    void releasing(const DeviceSound* sound) {
        for (int c = 1; c <= Audio::kChannels; ++c)
            if (playing[c].sound == sound) halt(c);
    }

    std::array<Playback, Audio::kChannels + 1> playing; // index: engine channel
    int nextSerial = 1;
};

namespace {

// The page has one device at a time; the browser's ends reach it through here.
WebAudioDevice::Impl* liveDevice = nullptr;

// Shares ownership of the Impl, so a sound that outlives its device can still reach the channel
// table when it is destroyed. Its channels are halted first, and only then is its id released in
// the page.
class WebSound final : public DeviceSound {
public:
    WebSound(std::shared_ptr<WebAudioDevice::Impl> owner, int id) : owner_(std::move(owner)), id_(id) {}
    ~WebSound() override {
        owner_->releasing(this);
        nobbelo_audio_release(id_);
    }
    WebSound(const WebSound&) = delete;
    WebSound& operator=(const WebSound&) = delete;

    int id() const { return id_; }

private:
    std::shared_ptr<WebAudioDevice::Impl> owner_;
    int id_;
};

} // namespace

WebAudioDevice::WebAudioDevice() : impl_(std::make_shared<Impl>()) {
    liveDevice = impl_.get();
}

WebAudioDevice::~WebAudioDevice() {
    // Every playback still running gets done(false) here, even if loaded sounds keep the Impl
    // alive afterwards.
    for (int c = 1; c <= Audio::kChannels; ++c)
        impl_->halt(c);
    // A device made later may have taken the pointer over; then it is left alone.
    if (liveDevice == impl_.get()) liveDevice = nullptr;
}

std::unique_ptr<DeviceSound> WebAudioDevice::load(const std::string& file, bool stream) {
    const int id = nobbelo_audio_load(file.c_str(), stream ? 1 : 0);
    if (id == 0) return nullptr;
    return std::make_unique<WebSound>(impl_, id);
}

bool WebAudioDevice::start(DeviceSound& sound, int channel, int loops, double volume,
                           std::function<void(bool completed)> done) {
    auto* web = dynamic_cast<WebSound*>(&sound);
    // Refused before anything is touched: the channel's current playback goes on and the new done
    // is not called.
    if (!web || !validChannel(channel)) return false;
    // The replaced playback's done(false) runs here, before the new one takes the slot.
    impl_->halt(channel);
    const int serial = impl_->nextSerial++;
    // The slot is filled before the page is asked to play, so that an end carrying this serial
    // finds its callback.
    impl_->playing[channel] = {std::move(done), web, serial};
    nobbelo_audio_start(web->id(), channel, loops, clampedVolume(volume), serial);
    return true;
}

void WebAudioDevice::stop(int channel) {
    if (validChannel(channel)) impl_->halt(channel);
}

void WebAudioDevice::setVolume(int channel, double volume) {
    if (validChannel(channel)) nobbelo_audio_volume(channel, clampedVolume(volume));
}

void WebAudioDevice::rewind(DeviceSound& sound) {
    if (auto* web = dynamic_cast<WebSound*>(&sound)) nobbelo_audio_rewind(web->id());
}

std::unique_ptr<AudioDevice> createWebAudioDevice(std::string& error) {
    if (!nobbelo_audio_create()) {
        error = "this browser has no Web Audio";
        return nullptr;
    }
    return std::make_unique<WebAudioDevice>();
}

} // namespace engine::web

// The browser's end of a playback (page_library.js), between two frames.
extern "C" EMSCRIPTEN_KEEPALIVE void nobbelo_audio_ended(int channel, int serial) {
    // With no live device, the end is dropped.
    if (engine::web::liveDevice) engine::web::liveDevice->ended(channel, serial);
}
