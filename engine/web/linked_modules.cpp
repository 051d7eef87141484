// SPDX-License-Identifier: GPL-3.0-or-later
// In WebAssembly nothing is loaded at run time: the modules a run may ask for are linked into the
// program, behind the same interfaces (engine/platform_module.h). This build is headless: pictures
// decode with stb_image, so that hit-test masks are read from the same pixels as natively; there
// is no window, no screenshot and no video decoder yet.
#include "engine/platform_module.h"

#include <climits>
#include <cstdlib>

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#endif
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace engine {
namespace {

class LinkedPictureModule final : public PlatformModule {
public:
    std::unique_ptr<Backend> createWindowBackend(const Options&, const AppIdentity&,
                                                 std::string& error) override {
        error = "no window in this build (--headless runs without one)";
        return nullptr;
    }
    std::shared_ptr<FramePainter> createSurfacePainter() override { return nullptr; }
    std::string prefPath(const std::string&) override { return {}; }
    bool decodePicture(std::span<const std::uint8_t> bytes, bool, int& width, int& height,
                       PixelBuffer& rgba) override {
        if (bytes.size() > INT_MAX) return false;
        int channels = 0;
        stbi_uc* pixels = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height,
                                                &channels, 4);
        if (!pixels) return false;
        const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
        rgba = PixelBuffer(pixels, size, std::shared_ptr<void>(pixels, [](void* p) { stbi_image_free(p); }));
        return true;
    }
    bool savePng(const std::uint8_t*, int, int, const std::string&) override { return false; }
};

} // namespace

PlatformModule* platformModule() {
    static LinkedPictureModule module;
    return &module;
}

MediaModule* mediaModule() {
    return nullptr;
}

} // namespace engine
