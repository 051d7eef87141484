// The libraries that not every run needs (SDL's window, mixer and picture codecs, FFmpeg) live in a
// module of our own, libnobbelo-platform.so beside the engine's library, loaded when first needed:
// a headless run that never draws, decodes a picture or opens a video loads none of them. The
// module gives the core one object of this interface.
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
    // How long a sound or video plays, by any decoder FFmpeg has.
    virtual std::optional<MediaInfo> probeMedia(const std::string& file) = 0;
    // A PNG (`png`) or JPEG whose header was checked, into RGBA rows; false when it does not decode.
    virtual bool decodePicture(std::span<const std::uint8_t> bytes, bool png, int& width, int& height,
                               PixelBuffer& rgba) = 0;
    virtual bool savePng(const std::uint8_t* rgba, int width, int height, const std::string& file) = 0;
};

// The module, loaded on the first call; null when it cannot be loaded, which is said once on
// standard error with the file looked for.
PlatformModule* platformModule();

// The module's one exported function, returning its PlatformModule.
#define NOBBELO_PLATFORM_MODULE_ENTRY nobbelo_platform_module

} // namespace engine
