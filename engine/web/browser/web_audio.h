// SPDX-License-Identifier: GPL-3.0-or-later
// The page's audio device: the engine's numbered channels played through Web Audio
// (page_library.js, "Sound").
//   [X] Loaded sounds: decoded by the browser (decodeAudioData) after the load returns; a start
//       before the decode is done waits for it; a file that does not decode ends at once.
//   [X] Streamed tracks: an <audio> element per track, through its channel's gain, so that
//       setVolume and stop on that channel reach it like any other; several may play at once.
//   [X] Loops: forever, or n extra passes, without a gap for loaded sounds.
//   [X] Completions: `done` exactly once per start, between two frames: from the browser's
//       `ended` (completed = true), or at once when stopped, replaced by another start on its
//       channel or its sound released (completed = false).
//   [X] The first touch: the browser starts no sound before it. What is asked for before is held
//       and starts at the unlock from its beginning, in the order asked; what was stopped before
//       it never plays (and was reported stopped). The page hidden suspends the sound.
//   [ ] Positions: rewind only restarts a playing stream, as natively.
#pragma once
#include "engine/audio.h"

#include <memory>
#include <string>

namespace engine::web {

class WebAudioDevice final : public AudioDevice {
public:
    WebAudioDevice();
    ~WebAudioDevice() override;

    std::unique_ptr<DeviceSound> load(const std::string& file, bool stream) override;
    bool start(DeviceSound& sound, int channel, int loops, double volume,
               std::function<void(bool completed)> done) override;
    void stop(int channel) override;
    void setVolume(int channel, double volume) override;
    void rewind(DeviceSound& sound) override;

    class Impl;

private:
    std::shared_ptr<Impl> impl_; // shared with the loaded sounds, which stop their channels
};

// The page's sound, or null with `error` set when the browser has no Web Audio.
std::unique_ptr<AudioDevice> createWebAudioDevice(std::string& error);

} // namespace engine::web
