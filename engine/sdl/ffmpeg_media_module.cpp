// SPDX-License-Identifier: GPL-3.0-or-later
// The media module's entry: FFmpeg's probe and video decoder, given to the core behind MediaModule.
#include "engine/platform_module.h"
#include "engine/sdl/ffmpeg_decoder.h"
#include "engine/sdl/ffmpeg_probe.h"

namespace engine {
namespace {

// Passes each request of the media module interface straight to the FFmpeg functions and keeps no
// state of its own.
class FfmpegMediaModule : public MediaModule {
public:
    std::optional<MediaInfo> probeMedia(const std::string& file) override {
        return probeMediaWithFfmpeg(file);
    }
    bool peekVideo(const std::string& file, bool& sound, std::string& error) override {
        const auto streams = peekWithFfmpeg(file, error);
        // `sound` is written only on success; after a failure the caller finds the reason in
        // `error`.
        if (streams) sound = streams->sound;
        return streams.has_value();
    }
    std::unique_ptr<MediaDecoder> openVideo(const std::string& file, const MediaAudioFormat* audio,
                                            std::string& error) override {
        return openWithFfmpeg(file, audio, error);
    }
};

} // namespace
} // namespace engine

extern "C" __attribute__((visibility("default"))) engine::MediaModule* NOBBELO_MEDIA_MODULE_ENTRY() {
    // Made on the first call and shared by later ones. The module keeps ownership, so the caller
    // must not delete the pointer.
    static engine::FfmpegMediaModule module;
    return &module;
}
