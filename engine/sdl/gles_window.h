// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop window drawn with OpenGL ES 3: an SDL GL ES 3.0 context on the window, the GL ES
// runner of the frame's draw list (engine/render/gles_renderer.h) and the video device's decoded
// pictures uploaded into its video texture. The backend falls back to SDL_Renderer when none can
// be had.
#pragma once
#include "engine/render/gles_renderer.h"
#include "engine/sdl/sdl_video.h"

#include <SDL.h>

#include <memory>
#include <string>
#include <vector>

namespace engine::sdl {

class GlesWindow {
public:
    // Sizes software GL's thread pool for the screen (SDL's video up): once, before any GL context
    // and before the process starts a thread of its own, since it sets the environment.
    static void sizeSoftwareThreads();
    // Asks SDL for what a window made next must have for a GL ES 3.0 context; reset() takes it back.
    static void requestContext();
    // The rasteriser threads software GL is given for a screen of this many pixels on a machine
    // of this many cores; 0: leave its own choice (a thread per core).
    static int softwareThreads(long screenPixels, unsigned cores);
    static void reset();
    // A context on a window made after requestContext(); null, with the reason, when none can be had.
    static std::unique_ptr<GlesWindow> open(SDL_Window* window, bool vsync, std::string& why);
    ~GlesWindow();
    GlesWindow(const GlesWindow&) = delete;
    GlesWindow& operator=(const GlesWindow&) = delete;

    void showVideo(SdlVideoDevice& video);
    void draw(const Group& stage, const VideoView& video, const ScreenMetrics& metrics);
    void present();
    std::shared_ptr<Bitmap> capture(int width, int height);
    void drawableSize(int& width, int& height) const;
    bool vsync() const { return vsync_; }
    const render::DrawStats& lastFrame() const { return renderer_->lastFrame(); }
    std::size_t pictureQuads() const { return renderer_->pictureQuads(); }

private:
    GlesWindow(SDL_Window* window, SDL_GLContext context);
    void makeCurrent();

    SDL_Window* window_;
    SDL_GLContext context_;
    bool vsync_ = false;
    std::unique_ptr<render::GlesRenderer> renderer_;
    std::vector<std::uint8_t> picture_;
    std::uint64_t serial_ = 0;
};

} // namespace engine::sdl
