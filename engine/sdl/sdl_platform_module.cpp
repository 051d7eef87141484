// SPDX-License-Identifier: GPL-3.0-or-later
// The platform module's entry: the window, the headless painter and SDL_image's codecs, given to
// the core behind PlatformModule.
#include "engine/platform_module.h"
#include "engine/sdl/picture_codec.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/sdl/surface_painter.h"

namespace engine {
namespace {

// Passes each virtual call straight to one free function and keeps no state of its own, so the
// caller gets that function's result unchanged.
class SdlPlatformModule : public PlatformModule {
public:
    std::unique_ptr<Backend> createWindowBackend(const Options& options, const AppIdentity& identity,
                                                 std::string& error) override {
        return createSdlBackend(options, identity, error);
    }
    // The engine:: qualifier is needed: the bare name would find this method first and call itself
    // without end.
    std::shared_ptr<FramePainter> createSurfacePainter() override { return engine::createSurfacePainter(); }
    std::string prefPath(const std::string& appName) override { return sdlPrefPath(appName); }
    bool decodePicture(std::span<const std::uint8_t> bytes, bool png, int& width, int& height,
                       PixelBuffer& rgba) override {
        return decodePictureWithSdl(bytes, png, width, height, rgba);
    }
    bool savePng(const std::uint8_t* rgba, int width, int height, const std::string& file) override {
        return savePngWithSdl(rgba, width, height, file);
    }
};

} // namespace
} // namespace engine

extern "C" __attribute__((visibility("default"))) engine::PlatformModule* NOBBELO_PLATFORM_MODULE_ENTRY() {
    // Built on the first call and shared by all later ones. The module keeps ownership, so the
    // caller must not delete the pointer.
    static engine::SdlPlatformModule module;
    return &module;
}
