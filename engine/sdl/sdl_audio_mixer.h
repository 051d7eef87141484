// SPDX-License-Identifier: GPL-3.0-or-later
// The one SDL_mixer output of a run, shared by the sdl audio device (sounds and the music stream)
// and the sdl video device (the sound track of a video, mixed in after everything else).
//
// SDL_mixer is a process-wide singleton with process-wide callbacks; this wrapper opens it once,
// keeps it open while anybody holds it, and routes its callbacks to whoever registered.
//
// Threads: the callbacks run on SDL's audio thread with the mixer locked, or on the thread that
// called Mix_HaltChannel / Mix_HaltMusic. Lock order is always: mixer lock -> this wrapper's
// lock -> the listener's own lock. So never call a Mix_ function while holding a lock that a
// callback takes.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class SdlMixer {
public:
    static constexpr int kFrequency = 44100;
    // Sample frames per mixer callback: a sound started waits for the next callback, so a tap is
    // heard up to one buffer late (256 frames are 5.8 ms at 44.1 kHz, twice the callbacks of 512
    // and still far from an underrun on a busy machine); 1024 is the most we allow.
    static constexpr int kBufferFrames = 256;
    static constexpr int kMixChannels = 32;

    // Opens the default audio device, or SDL's "dummy" driver when none can be opened (no sound
    // card, CI), so that playbacks still take their real time. Null only when even that fails.
    // Acquire and drop the last holder on one thread (the main thread): a reopen racing a close
    // would share SDL_mixer's process-wide state.
    static std::shared_ptr<SdlMixer> acquire(std::string& error);
    // Begins opening the default device on a thread of its own, for the next acquire to take up:
    // asking the sound servers and drivers in turn, and letting go of one that answered but cannot
    // play, takes longer than making a window, and can go on meanwhile. Call it on the thread that
    // acquires, after SDL's event subsystem is up, and make no other SDL_Init/Quit or hint call
    // until that acquire (SDL counts its subsystems and keeps its hints without a lock).
    static void openAhead();
    // Whether acquire() would now go on without waiting for the output opened ahead: it has
    // opened or failed, or none is under way. For a caller that would rather do something else
    // than wait.
    static bool openedAhead();
    // Closes an output opened ahead that no acquire took up (a window closed before its audio
    // device needed it), once its opening has finished.
    static void dropOpenedAhead();
    ~SdlMixer();
    SdlMixer(const SdlMixer&) = delete;
    SdlMixer& operator=(const SdlMixer&) = delete;

    int frequency() const { return frequency_; }
    int channels() const { return channels_; }
    std::uint16_t format() const { return format_; } // an SDL_AudioFormat
    int bufferFrames() const { return bufferFrames_; }
    double bufferMs() const { return 1000.0 * bufferFrames_ / frequency_; }
    const std::string& driver() const { return driver_; }
    bool isDummy() const { return driver_ == "dummy"; }

    // Mix_ChannelFinished / Mix_HookMusicFinished, one listener each (empty to remove).
    void onChannelFinished(std::function<void(int mixChannel)> fn);
    void onMusicFinished(std::function<void()> fn);

    // Sources mixed into the output after the channels and the music, on the audio thread:
    // fn(stream, bytes) adds its samples to `stream` (the device's format). Once removePostmix
    // has returned, the source is not running and will not run again.
    using Postmix = std::function<void(std::uint8_t* stream, int bytes)>;
    int addPostmix(Postmix fn);
    void removePostmix(int id);

private:
    SdlMixer() = default;

    int frequency_ = kFrequency, channels_ = 2;
    std::uint16_t format_ = 0;
    int bufferFrames_ = kBufferFrames;
    std::string driver_;
};

} // namespace engine
