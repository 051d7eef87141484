// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/surface_painter.h"

#include "engine/sdl/sdl_renderer.h"

#include <SDL.h>

#include <cstdio>

namespace engine {
namespace {

// Keeps a software renderer and its surface at the screen's pixel size and turns recorded frames
// into bitmaps. record() gets both ready through open(), then only walks the tree into a list. The
// drawing waits for paint(), so frames nobody looks at cost no pixels. A change of size or a
// failed open() drops the recording, and paint() gives null until a record() succeeds.
class SurfacePainter : public FramePainter {
public:
    SurfacePainter() = default;
    SurfacePainter(const SurfacePainter&) = delete;
    SurfacePainter& operator=(const SurfacePainter&) = delete;
    ~SurfacePainter() override { close(); }

    void record(const Group& stage, const VideoView& video, const ScreenMetrics& m) override {
        if (!open(m.pixelWidth, m.pixelHeight)) return;
        tree_->record(stage, video, m);
        recorded_ = true;
    }

    std::shared_ptr<Bitmap> paint() override {
        if (!recorded_) return nullptr;
        return tree_->capture(surface_->w, surface_->h);
    }

private:
    // A surface of the screen's size, made again when the size changes.
    bool open(int width, int height) {
        // An unchanged size keeps the renderer, and with it the textures made for earlier frames.
        if (surface_ && surface_->w == width && surface_->h == height) return true;
        if (failed_) return false;
        close();
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
        renderer_ = surface_ ? SDL_CreateSoftwareRenderer(surface_) : nullptr;
        if (!renderer_) {
            // The error text is read before close(), whose SDL calls could replace it.
            std::fprintf(stderr, "sdl: no software renderer for screenshots: %s\n", SDL_GetError());
            failed_ = true;
            // Frees the surface when only the renderer could not be made.
            close();
            return false;
        }
        tree_ = std::make_unique<sdl::TreeRenderer>(renderer_);
        return true;
    }
    void close() {
        tree_.reset(); // its textures go before the renderer
        // The renderer draws into the surface and does not own it, so it goes first and the
        // surface is freed separately.
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (surface_) SDL_FreeSurface(surface_);
        renderer_ = nullptr;
        surface_ = nullptr;
        recorded_ = false;
    }

    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<sdl::TreeRenderer> tree_;
    bool recorded_ = false;
    bool failed_ = false; // reported once, not retried every frame
};

} // namespace

std::shared_ptr<FramePainter> createSurfacePainter() {
    return std::make_shared<SurfacePainter>();
}

} // namespace engine
