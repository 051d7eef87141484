// SPDX-License-Identifier: GPL-3.0-or-later
// The sdl backend's audio device: the engine's numbered channels played through SDL_mixer.
//   [X] Loaded sounds: Mix_Chunk, engine channel n on mixer channel n - 1 (any format SDL_mixer
//       decodes; the app's sounds are mp3).
//   [X] One streamed track: Mix_Music, on whichever engine channel it is started on, so that
//       setVolume and stop on that channel reach it like any other.
//   [X] Completions: `done` exactly once per start, on SDL's audio thread when a playback runs
//       out (completed = true), on the caller's thread when it is stopped, replaced by another
//       start on its channel or its sound is released (completed = false).
//   [X] Low latency: 256 sample frames per mixer callback (see SdlMixer).
//   [X] No sound card: SDL's "dummy" driver, which still takes real time.
//   [ ] Positions: rewind only restarts the playing stream; chunks always start at their start.
//
// `done` runs with the mixer locked when it comes from the audio thread: it must be quick and
// must not call back into this device (the engine's front end only queues it).
#pragma once
#include "engine/audio.h"

#include <memory>
#include <string>

namespace engine {

class SdlMixer;

class SdlAudioDevice final : public AudioDevice {
public:
    explicit SdlAudioDevice(std::shared_ptr<SdlMixer> mixer);
    ~SdlAudioDevice() override;

    std::unique_ptr<DeviceSound> load(const std::string& file, bool stream) override;
    bool start(DeviceSound& sound, int channel, int loops, double volume,
               std::function<void(bool completed)> done) override;
    void stop(int channel) override;
    void setVolume(int channel, double volume) override;
    void rewind(DeviceSound& sound) override;

    // "pulseaudio", "alsa", ... or "dummy" when no device could be opened.
    std::string driver() const;
    const SdlMixer& mixer() const;
    // Why the last load failed (SDL_mixer's message).
    std::string lastError() const;

    class Impl;

private:
    std::shared_ptr<Impl> impl_; // shared with the loaded sounds, which stop their channels
};

// Opens the audio output (or the dummy driver); null with `error` set only when even that fails.
std::unique_ptr<AudioDevice> createSdlAudioDevice(std::string& error);

} // namespace engine
