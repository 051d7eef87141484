// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/media_decoder.h"

#include "engine/platform_module.h"

namespace engine {
namespace {

// Both callers put the file's path in front, so a missing module reads "a.mp4: no media module to
// decode it".
constexpr const char* kNoModule = "no media module to decode it";

} // namespace

std::optional<MediaDecoder::Streams> MediaDecoder::peek(const std::string& file, std::string& error) {
    MediaModule* module = mediaModule();
    if (!module) {
        error = file + ": " + kNoModule;
        return std::nullopt;
    }
    Streams streams;
    // A failed look returns nullopt, so a caller can tell it from a readable file without sound,
    // which gives Streams with sound false.
    if (!module->peekVideo(file, streams.sound, error)) return std::nullopt;
    return streams;
}

std::unique_ptr<MediaDecoder> MediaDecoder::open(const std::string& file, const MediaAudioFormat* audio,
                                                 std::string& error) {
    MediaModule* module = mediaModule();
    if (!module) {
        error = file + ": " + kNoModule;
        return nullptr;
    }
    // A null audio or a null result passes through unchanged.
    return module->openVideo(file, audio, error);
}

} // namespace engine
