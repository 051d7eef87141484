// SPDX-License-Identifier: GPL-3.0-or-later
// In WebAssembly nothing is loaded at run time: the modules a run may ask for are linked into the
// program, behind the same interfaces (engine/platform_module.h). This is the node program's:
// headless, pictures decoded with stb_image (engine/web/stb_pictures.h), so that hit-test masks are
// read from the same pixels as natively; no window, no screenshot and no video decoder. The page's
// is engine/web/browser/.
#include "engine/platform_module.h"
#include "engine/web/stb_pictures.h"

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
        return web::decodePicture(bytes, width, height, rgba);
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
