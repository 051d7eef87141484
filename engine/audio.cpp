// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/audio.h"

#include "engine/trace.h"

#include <algorithm>

namespace engine {

Audio::Audio(AudioDevice& device, const Assets& assets, Trace& trace)
    : device_(device), assets_(assets), trace_(trace), channels_(kChannels + 1) {}

SoundHandle Audio::load(const std::string& path, bool stream) {
    auto dev = device_.load(assets_.resolve(path), stream);
    if (trace_.enabled())
        trace_.write("sound", {{"op", stream ? "stream" : "load"}, {"path", path}, {"ok", dev != nullptr}});
    if (!dev) return nullptr;
    auto s = std::make_shared<Sound>();
    s->path = path;
    s->stream = stream;
    s->device = std::move(dev);
    return s;
}

int Audio::play(const SoundHandle& sound, PlayRequest request) {
    if (!sound || !sound->device) return 0;
    int channel = request.channel;
    if (channel == 0) channel = findFreeChannel();
    if (!valid(channel)) return 0;
    // The end of the sound replaced here may be reported later, but it carries the older playback
    // number.
    if (channels_[channel].active) stop(channel);

    Channel& ch = channels_[channel];
    const std::uint64_t playback = ++nextPlayback_;
    // The completion callback only queues the end under the lock and captures no Audio state but
    // the queue; channels and callbacks change later, in deliverCompletions().
    const bool started = device_.start(*sound->device, channel, request.loops, ch.volume,

                                       [queue = queue_, channel, playback](bool completed) {
                                           std::lock_guard lock(queue->mutex);
                                           queue->items.push_back({channel, playback, completed});
                                       });
    if (!started) return 0;
    // Marked only after the device has started, so a failed start leaves the channel free and
    // registers no callback.
    ch.active = true;
    ch.playback = playback;
    // A bare pointer, used to find the channels playing a sound; it does not keep the Sound alive.
    ch.sound = sound.get();
    if (request.onComplete) callbacks_[playback] = std::move(request.onComplete);
    if (trace_.enabled())
        trace_.write("sound", {{"op", "play"},
                               {"path", sound->path},
                               {"channel", channel},
                               {"volume", ch.volume},
                               {"loops", request.loops}});
    return channel;
}

void Audio::stop(int channel) {
    if (channel == 0) {
        for (int c = 1; c <= kChannels; ++c)
            if (channels_[c].active) stop(c);
        return;
    }
    if (!valid(channel)) return;
    if (trace_.enabled()) trace_.write("sound", {{"op", "stop"}, {"channel", channel}});
    Channel& ch = channels_[channel];
    if (!ch.active) return;
    // The playback's entry in callbacks_ stays: its callback runs only once the device's report of
    // the end is delivered.
    ch.active = false;
    ch.sound = nullptr;
    device_.stop(channel);
}

void Audio::setVolume(int channel, double volume) {
    if (!valid(channel)) return;
    volume = std::clamp(volume, 0.0, 1.0);
    // Kept per channel, so the next play() there starts at this volume.
    channels_[channel].volume = volume;
    device_.setVolume(channel, volume);
    if (trace_.enabled()) trace_.write("sound", {{"op", "volume"}, {"channel", channel}, {"volume", volume}});
}

double Audio::volume(int channel) const {
    return valid(channel) ? channels_[channel].volume : 0;
}

void Audio::rewind(const SoundHandle& sound) {
    if (!sound || !sound->device) return;
    int channel = 0;
    // Only the trace uses this channel: the highest one playing the sound, or 0 if none is.
    for (int c = 1; c <= kChannels; ++c)
        if (channels_[c].active && channels_[c].sound == sound.get()) channel = c;
    device_.rewind(*sound->device);
    if (trace_.enabled())
        trace_.write("sound", {{"op", "rewind"}, {"channel", channel}, {"path", sound->path}});
}

void Audio::dispose(const SoundHandle& sound) {
    if (!sound || !sound->device) return;
    // Channels still playing the sound are stopped before its device sound is released. Other
    // holders of the handle keep a Sound without a device, which play() answers with 0.
    for (int c = 1; c <= kChannels; ++c)
        if (channels_[c].active && channels_[c].sound == sound.get()) stop(c);
    sound->device.reset();
}

int Audio::findFreeChannel() const {
    for (int c = 1; c <= kChannels; ++c)
        if (!channels_[c].active) return c;
    return 0;
}

bool Audio::isChannelActive(int channel) const {
    return valid(channel) && channels_[channel].active;
}

void Audio::deliverCompletions() {
    std::vector<Done> done;
    {
        // The lock covers only the swap, so callbacks run without it and may start or stop sounds.
        // Ends queued meanwhile wait for the next call.
        std::lock_guard lock(queue_->mutex);
        done.swap(queue_->items);
    }
    for (const Done& d : done) {
        Channel& ch = channels_[d.channel];
        // If playback 7 on channel 2 was replaced by 8, the late end of 7 must not free the
        // channel; the callback of 7 still runs below.
        if (ch.active && ch.playback == d.playback) {
            ch.active = false;
            ch.sound = nullptr;
        }
        if (trace_.enabled())
            trace_.write("sound", {{"op", "end"}, {"channel", d.channel}, {"completed", d.completed}});
        auto cb = callbacks_.find(d.playback);
        if (cb == callbacks_.end()) continue;
        auto fn = std::move(cb->second);
        // Erased before the call, so it runs at most once and may itself call play(), which can
        // add to callbacks_.
        callbacks_.erase(cb);
        fn(AudioCompletion{d.channel, d.completed});
    }
}

} // namespace engine
