// SPDX-License-Identifier: GPL-3.0-or-later
// The page's platform module, linked into the page's program behind the same interface as the
// desktop's (engine/platform_module.h): the page backend, the documents on the browser's storage,
// and pictures through stb as under node (engine/web/stb_pictures.h), so that the pixels, and the
// hit-test masks read from them, are the same everywhere. There is no media module: the pack's
// sounds and videos are timed by the core, and the browser decodes them.
#include "engine/platform_module.h"
#include "engine/web/browser/page_backend.h"
#include "engine/web/stb_pictures.h"

#include <cstdio>
#include <filesystem>
#include <system_error>

extern "C" {
// page_library.js
int nobbelo_storage_root(char* buffer, int size);
}

namespace engine {
namespace {

class PageModule final : public PlatformModule {
public:
    std::unique_ptr<Backend> createWindowBackend(const Options& options, const AppIdentity& identity,
                                                 std::string& error) override {
        return web::createPageBackend(options, identity, error);
    }
    std::shared_ptr<FramePainter> createSurfacePainter() override { return nullptr; }
    // The app's folder on the browser's storage (IndexedDB), read in before the program started.
    // A browser that keeps nothing for the page (a private window may refuse it) gives none, and
    // the run goes on with its settings in memory.
    std::string prefPath(const std::string& appName) override {
        char text[512] = {};
        if (!nobbelo_storage_root(text, sizeof text)) {
            std::fprintf(stderr, "settings: the browser keeps nothing for this page (%s)\n", text);
            return "";
        }
        const std::filesystem::path folder = std::filesystem::path(text) / appName;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            std::fprintf(stderr, "settings: cannot make %s (%s)\n", folder.c_str(), ec.message().c_str());
            return "";
        }
        return (folder / "").string();
    }
    bool decodePicture(std::span<const std::uint8_t> bytes, bool, int& width, int& height,
                       PixelBuffer& rgba) override {
        return web::decodePicture(bytes, width, height, rgba);
    }
    bool savePng(const std::uint8_t* rgba, int width, int height, const std::string& file) override {
        return web::savePng(rgba, width, height, file);
    }
};

} // namespace

PlatformModule* platformModule() {
    static PageModule module;
    return &module;
}

MediaModule* mediaModule() {
    return nullptr;
}

} // namespace engine
