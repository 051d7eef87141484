// Reads a video file with FFmpeg one packet at a time: pictures converted to RGBA, sound
// converted to the mixer's sample format. No threads and no clock of its own: the sdl video
// device runs it on its decoder thread, benchmarks run it flat out.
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
    int bytesPerFrame() const;
};

class MediaDecoder {
public:
    // What a quick look at the file's header finds, without decoding anything (a fraction of a
    // millisecond, where open() takes several): nullopt with `error` set when the file cannot be
    // read or has no picture stream FFmpeg can decode.
    struct Streams {
        bool sound = false; // a sound track with a decoder
    };
    static std::optional<Streams> peek(const std::string& file, std::string& error);

    // `audio` null: the sound track is ignored. Null with `error` set when the file cannot be
    // read or holds no picture FFmpeg can decode.
    static std::unique_ptr<MediaDecoder> open(const std::string& file, const MediaAudioFormat* audio,
                                              std::string& error);
    ~MediaDecoder();
    MediaDecoder(const MediaDecoder&) = delete;
    MediaDecoder& operator=(const MediaDecoder&) = delete;

    bool hasAudio() const;
    int width() const;
    int height() const;
    double frameMs() const; // nominal time between pictures
    double durationMs() const;

    // Decodes the next packet of the file, appending what it yields. False at the end of the
    // file, once the decoders' last pictures and samples have been appended.
    bool step(std::vector<MediaPicture>& pictures, std::vector<MediaSound>& sound);
    // Back to the first picture; the decoders forget what they held.
    bool seekToStart();
    // A picture buffer to reuse for a later picture (saves a large allocation per frame).
    void recycle(std::vector<std::uint8_t>&& buffer);

private:
    MediaDecoder();
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace engine
