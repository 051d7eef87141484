// SPDX-License-Identifier: GPL-3.0-or-later
// Counts the sample frames of the mixer's output that carry sound, to check what was really heard.
#pragma once
#include "engine/sdl/sdl_audio_mixer.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace sdl_testing {

class LoudFrames {
public:
    explicit LoudFrames(std::shared_ptr<engine::SdlMixer> mixer) : mixer_(std::move(mixer)) {
        id_ = mixer_->addPostmix([this](std::uint8_t* stream, int bytes) {
            const auto* samples = reinterpret_cast<const std::int16_t*>(stream);
            for (int i = 0; i + 1 < bytes / 2; i += 2)
                if (std::abs(samples[i]) > 300) ++count_;
        });
    }
    ~LoudFrames() { mixer_->removePostmix(id_); }
    LoudFrames(const LoudFrames&) = delete;
    LoudFrames& operator=(const LoudFrames&) = delete;
    long count() const { return count_; }

private:
    std::shared_ptr<engine::SdlMixer> mixer_;
    int id_;
    std::atomic<long> count_{0};
};

} // namespace sdl_testing
