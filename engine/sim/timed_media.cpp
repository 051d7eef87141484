// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sim/timed_media.h"

#include "engine/media_probe.h"

#include <cmath>

namespace engine {

namespace {
// What load() hands out. start() and rewind() cast back to it unchecked, so they may only be given
// sounds that this device loaded.
struct TimedSound : DeviceSound {
    double durationMs = 0;
    std::unique_ptr<DeviceSound> output; // null when nothing is heard
};
} // namespace

std::unique_ptr<DeviceSound> TimedAudioDevice::load(const std::string& file, bool stream) {
    auto info = probeMedia(file);
    if (!info || !info->hasAudio) return nullptr;
    auto s = std::make_unique<TimedSound>();
    s->durationMs = info->durationMs;
    // Where the output fails to load the file, the sound still has its duration and runs silently.
    if (output_) s->output = output_->load(file, stream);
    return s;
}

bool TimedAudioDevice::start(DeviceSound& sound, int channel, int loops, double volume,
                             std::function<void(bool)> done) {
    auto& s = static_cast<TimedSound&>(sound);
    // loops counts the extra passes: a 1000 ms sound with loops 2, started at 500, ends at 3500. A
    // negative count never ends by the clock.
    const double end = loops < 0 ? INFINITY : clock_ + s.durationMs * (loops + 1);
    // The old playback's done(false) has to run before the new entry is stored, or the assignment
    // below would drop it uncalled.
    endPlayback(channel); // the output replaces its own playback on the channel
    // The output's own end is not awaited: the clock decides.
    if (output_ && s.output) output_->start(*s.output, channel, loops, volume, [](bool) {});
    playing_[channel] = {end, std::move(done)};
    return true;
}

void TimedAudioDevice::stop(int channel) {
    if (output_) output_->stop(channel);
    endPlayback(channel);
}

void TimedAudioDevice::endPlayback(int channel) {
    auto it = playing_.find(channel);
    if (it == playing_.end()) return;
    // The entry is gone before the call, so a callback that starts the channel again finds it free
    // and its new entry stays.
    auto done = std::move(it->second.done);
    playing_.erase(it);
    done(false);
}

void TimedAudioDevice::setVolume(int channel, double volume) {
    if (output_) output_->setVolume(channel, volume);
}

void TimedAudioDevice::rewind(DeviceSound& sound) {
    auto& s = static_cast<TimedSound&>(sound);
    if (output_ && s.output) output_->rewind(*s.output);
}

void TimedAudioDevice::update(double nowMs) {
    if (output_) output_->update(nowMs);
    for (auto it = playing_.begin(); it != playing_.end();) {
        if (it->second.end <= nowMs) {
            // Taken out first here too: a callback that restarts this channel would otherwise have
            // endPlayback() report the finished sound as stopped.
            auto done = std::move(it->second.done);
            it = playing_.erase(it);
            done(true);
        } else {
            ++it;
        }
    }
}

bool TimedVideoDevice::open(const std::string& file) {
    auto info = probeMedia(file);
    if (!info || !info->hasVideo) return false;
    // A video the window cannot play is not there for the fixed clock either, however long its
    // header says it is.
    if (output_ && !output_->open(file)) return false;
    durationMs_ = info->durationMs;
    position_ = 0;
    return true;
}

void TimedVideoDevice::close() {
    if (output_) output_->close();
    ended_ = nullptr;
}

void TimedVideoDevice::play(std::function<void()> ended) {
    if (output_) output_->play([] {});
    ended_ = std::move(ended);
    // Back-dates the start by what has already played: paused at position 400 and resumed at 1000,
    // the start is 600, and a 1000 ms video ends at 1600.
    startedAt_ = clock_ - position_;
}

void TimedVideoDevice::pause() {
    if (output_) output_->pause();
    // ended_ doubles as the mark of a running video. Without this test a second pause would count
    // the paused time as played.
    if (!ended_) return;
    position_ = clock_ - startedAt_;
    ended_ = nullptr;
}

void TimedVideoDevice::seekToStart() {
    if (output_) output_->seekToStart();
    position_ = 0;
    // Restarts the count for a running video; for a paused one play() works it out again from
    // position_.
    startedAt_ = clock_;
}

void TimedVideoDevice::update(double nowMs) {
    if (output_) output_->update(nowMs);
    if (ended_ && nowMs - startedAt_ >= durationMs_) {
        // Moved out and cleared before the call, so that a callback which plays again keeps the
        // new ended_ it sets.
        auto fn = std::move(ended_);
        ended_ = nullptr;
        position_ = durationMs_;
        fn();
    }
}

} // namespace engine
