// SPDX-License-Identifier: GPL-3.0-or-later
// The libraries that not every run needs live in two modules of our own beside the engine's library,
// each loaded when first needed and given to the core as one object of an interface here:
// - libnobbelo-platform.so: SDL's window, mixer and picture codecs (a window, a picture's pixels,
//   a screenshot);
// - libnobbelo-media.so: FFmpeg (a video opened, the length of a sound the core cannot read itself).
// A headless run that never draws, decodes a picture or opens a video loads neither; a window
// whose first screens play no video loads no FFmpeg (engine/posix/loaded_modules.cpp). In
// WebAssembly, which loads nothing at run time, the program links its own behind the same
// interfaces (engine/web/linked_modules.cpp).
#pragma once
#include "engine/backend.h"
#include "engine/bitmap.h"
#include "engine/media_probe.h"
#include "engine/options.h"
#include "engine/sim/frame_painter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

class PlatformModule {
public:
    virtual ~PlatformModule() = default;

    // A real window; null with a message in `error` when there is no display.
    virtual std::unique_ptr<Backend> createWindowBackend(const Options& options, const AppIdentity& identity,
                                                         std::string& error) = 0;
    // Headless pictures drawn by the window's renderer code in memory.
    virtual std::shared_ptr<FramePainter> createSurfacePainter() = 0;
    // The per-user folder for the named app's files ("" when it cannot be made).
    virtual std::string prefPath(const std::string& appName) = 0;
    // A PNG (`png`) or JPEG whose header was checked, into RGBA rows; false when it does not decode.
    virtual bool decodePicture(std::span<const std::uint8_t> bytes, bool png, int& width, int& height,
                               PixelBuffer& rgba) = 0;
    virtual bool savePng(const std::uint8_t* rgba, int width, int height, const std::string& file) = 0;
};

class MediaDecoder;      // engine/sdl/media_decoder.h
struct MediaAudioFormat; // engine/sdl/media_decoder.h

class MediaModule {
public:
    virtual ~MediaModule() = default;

    // How long a sound or video plays, by any demuxer FFmpeg has.
    virtual std::optional<MediaInfo> probeMedia(const std::string& file) = 0;
    // A quick look at a video's header: false with `error` set when it cannot play; `sound` says
    // whether it has a sound track with a decoder.
    virtual bool peekVideo(const std::string& file, bool& sound, std::string& error) = 0;
    // A decoder for the file, its sound converted to `audio` (null: no sound); null with `error`.
    virtual std::unique_ptr<MediaDecoder> openVideo(const std::string& file, const MediaAudioFormat* audio,
                                                    std::string& error) = 0;
};

// The modules, each loaded on its first call; null when it cannot be loaded, which is said once
// on standard error with the file looked for and what goes without it.
PlatformModule* platformModule();
MediaModule* mediaModule();

// The modules' exported functions, each returning its module's one object.
#define NOBBELO_PLATFORM_MODULE_ENTRY nobbelo_platform_module
#define NOBBELO_MEDIA_MODULE_ENTRY nobbelo_media_module

} // namespace engine
