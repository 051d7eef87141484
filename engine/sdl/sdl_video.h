// SPDX-License-Identifier: GPL-3.0-or-later
// The sdl backend's video device: an MP4 (H.264 and AAC, or whatever FFmpeg reads) decoded on a
// thread of its own, its sound mixed into the SDL_mixer output, its pictures offered to the
// renderer as RGBA.
//   [X] Decoding: FFmpeg on a decoder thread that stays a few pictures and half a second of
//       sound ahead; open() reads the file's header, nothing on the main thread decodes.
//   [X] Sound: mixed in after the channels and the music (an SdlMixer postmix), at full volume.
//   [X] Sync: the picture shown is the one due at the sound the mixer has taken; without a
//       sound track (or no audio output at all) pictures run on steady time.
//   [X] Seek to the start, pause, an `ended` call once per playback that reaches the end.
//   [ ] Seeking elsewhere, volume, more than one video at a time.
//
// Renderer use, once per frame on the main thread:
//
//     if (video.takeFrame(pixels, w, h, serial))   // a newer picture is due
//         SDL_UpdateTexture(texture, nullptr, pixels.data(), w * 4);
//
// with a streaming texture of SDL_PIXELFORMAT_RGBA32 (bytes R, G, B, A) and w x h pixels
// (recreate it when w or h change), drawn into the video view's box.
#pragma once
#include "engine/video.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class SdlMixer;

struct SdlVideoFrame {
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes, rows top to bottom
    int width = 0, height = 0;
    std::uint64_t serial = 0; // grows with every picture that falls due, across seeks
    double ptsMs = 0;         // where in the file the picture belongs
};

class SdlVideoDevice final : public VideoDevice {
public:
    // `mixer` null: videos play without sound, on steady time.
    explicit SdlVideoDevice(std::shared_ptr<SdlMixer> mixer);
    // Shares the audio output from its first open on (SdlMixer::acquire then), so that a window's
    // start does not wait for an output that is still opening.
    static std::unique_ptr<SdlVideoDevice> sharingTheOutputFromItsFirstVideo();
    ~SdlVideoDevice() override;

    bool open(const std::string& file) override;
    void close() override;
    // Starts or resumes; at the end of the video, starts again from the beginning.
    void play(std::function<void()> ended) override;
    void pause() override;
    void seekToStart() override;
    void update(double nowMs) override;

    // Thread-safe. When the picture due now is newer than `serial` (the caller's last one), swaps
    // it into `rgba` (the caller's old buffer is reused for a later picture), sets the size and
    // `serial`, and returns true. False when nothing newer is due, or nothing is open.
    bool takeFrame(std::vector<std::uint8_t>& rgba, int& width, int& height, std::uint64_t& serial);
    bool takeFrame(SdlVideoFrame& frame); // the same, with the picture's time

    // Called on the thread that took it, for each picture taken: what was put on screen, for the
    // tests and benchmarks that hold it against the sound.
    void setTakenListener(std::function<void(const SdlVideoFrame&)> listener);

    bool isOpen() const;
    bool hasSound() const; // the open file has a sound track that is being played
    std::string lastError() const;

private:
    struct Session;
    std::shared_ptr<SdlMixer> mixer_;
    bool mixerAtFirstOpen_ = false;
    std::unique_ptr<Session> session_;
    std::uint64_t lastSerial_ = 0; // serials keep growing from one file to the next
    std::function<void(const SdlVideoFrame&)> takenListener_;
    std::string lastError_;
};

// Shares the audio output with the sdl audio device (opening it, or the dummy driver, when
// needed). Never null: without any audio output, `error` says so and videos play silently.
std::unique_ptr<SdlVideoDevice> createSdlVideoDevice(std::string& error);

} // namespace engine
