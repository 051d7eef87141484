// SPDX-License-Identifier: GPL-3.0-or-later
// How much of a video's sound the mixer has put out, counted on the output itself: a postmix that
// runs after the video's own source. The video writes its samples from the start of each buffer,
// so the part of a buffer up to its last sample that is not silent is the video's. Exact for a
// video whose sound never falls silent (a steady tone), and only while nothing else sounds.
#pragma once
#include "engine/sdl/sdl_audio_mixer.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace sdl_testing {

class VideoSoundOut {
public:
    explicit VideoSoundOut(std::shared_ptr<engine::SdlMixer> mixer) : mixer_(std::move(mixer)) {
        id_ = mixer_->addPostmix([this](std::uint8_t* stream, int bytes) {
            const auto* samples = reinterpret_cast<const std::int16_t*>(stream);
            const int channels = mixer_->channels();
            for (int i = bytes / 2 - 1; i >= 0; --i) {
                if (samples[i] != 0) {
                    frames_ += i / channels + 1;
                    return;
                }
            }
        });
    }
    ~VideoSoundOut() { mixer_->removePostmix(id_); }
    VideoSoundOut(const VideoSoundOut&) = delete;
    VideoSoundOut& operator=(const VideoSoundOut&) = delete;

    double ms() const { return 1000.0 * static_cast<double>(frames_.load()) / mixer_->frequency(); }

private:
    std::shared_ptr<engine::SdlMixer> mixer_;
    int id_ = 0;
    std::atomic<long> frames_{0};
};

// Where the sound being heard lies when `outMs` of it have been put out: the buffer just filled
// waits behind the one playing, and the mixer may have filled one more by the time anybody looks.
struct HeardSpan {
    double fromMs, toMs;
    double middleMs() const { return (fromMs + toMs) / 2; }
};
inline HeardSpan heardSpan(double outMs, double bufferMs) {
    return {outMs - 3 * bufferMs, outMs - bufferMs};
}

// How far a picture shown while the sound heard lies in `heard` is from its own time: 0 when its
// span on screen (from its time to the next picture's) meets the sound heard.
inline double pictureDrift(double ptsMs, double frameMs, const HeardSpan& heard) {
    const double late = heard.fromMs - (ptsMs + frameMs), early = ptsMs - heard.toMs;
    return late > 0 ? late : early > 0 ? early : 0;
}

} // namespace sdl_testing
