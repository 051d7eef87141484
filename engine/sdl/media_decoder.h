// SPDX-License-Identifier: GPL-3.0-or-later
// Reads a video file one packet at a time: pictures converted to RGBA, sound converted to the
// mixer's sample format. No threads and no clock of its own: the sdl video device runs it on its
// decoder thread, benchmarks run it flat out. The decoder is FFmpeg's, in the media module
// (engine/platform_module.h), which open() and peek() load the first time a video needs it.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct MediaPicture {
    std::vector<std::uint8_t> rgba; // width * height * 4 bytes, rows top to bottom, R G B A
    int width = 0, height = 0;
    double ptsMs = 0; // from the start of the file
};

struct MediaSound {
    std::vector<std::uint8_t> samples; // interleaved, in the MediaAudioFormat asked for
    double ptsMs = 0;
};

// The sample layout the sound is converted to; sampleFormat is an SDL_AudioFormat
// (AUDIO_S16SYS, AUDIO_S32SYS or AUDIO_F32SYS).
struct MediaAudioFormat {
    int frequency = 44100;
    int channels = 2;
    std::uint16_t sampleFormat = 0;
    // An SDL_AudioFormat keeps its sample's bits in its low byte.
    int bytesPerFrame() const { return channels * ((sampleFormat & 0xFF) / 8); }
};

class MediaDecoder {
public:
    // What a quick look at the file's header finds, without decoding anything (a fraction of a
    // millisecond, where open() takes several): nullopt with `error` set when the file cannot be
    // read, has no picture stream FFmpeg can decode, or the media module is missing.
    struct Streams {
        bool sound = false; // a sound track with a decoder
    };
    static std::optional<Streams> peek(const std::string& file, std::string& error);

    // `audio` null: the sound track is ignored. Null with `error` set when the file cannot be
    // read, holds no picture FFmpeg can decode, or the media module is missing.
    static std::unique_ptr<MediaDecoder> open(const std::string& file, const MediaAudioFormat* audio,
                                              std::string& error);

    virtual ~MediaDecoder() = default;

    virtual bool hasAudio() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual double frameMs() const = 0; // nominal time between pictures
    virtual double durationMs() const = 0;

    // Decodes the next packet of the file, appending what it yields. False at the end of the
    // file, once the decoders' last pictures and samples have been appended.
    virtual bool step(std::vector<MediaPicture>& pictures, std::vector<MediaSound>& sound) = 0;
    // Back to the first picture; the decoders forget what they held.
    virtual bool seekToStart() = 0;
    // A picture buffer to reuse for a later picture (saves a large allocation per frame).
    virtual void recycle(std::vector<std::uint8_t>&& buffer) = 0;
};

} // namespace engine
