// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/gles_window.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace engine::sdl {

// Software GL (Mesa's llvmpipe) wakes every thread of its pool for each frame, and by default it
// has one per core: on a machine of many cores most of them find little to do, and waking them is
// most of what the drawing thread spends on a frame besides its own work. A thread per half a
// million pixels of the screen (four for 1920 x 1080) still draws a full-screen busy frame within
// a few milliseconds. It takes the count when its first context is made; a count set in the
// environment stays, and other drivers ignore it.
int GlesWindow::softwareThreads(long screenPixels, unsigned cores) {
    const long wanted = std::max(2L, (screenPixels + (1L << 19) - 1) >> 19);
    return wanted < long(cores) ? int(wanted) : 0;
}

void GlesWindow::sizeSoftwareThreads() {
    SDL_DisplayMode screen{};
    if (!std::getenv("LP_NUM_THREADS") && SDL_GetDesktopDisplayMode(0, &screen) == 0) {
        if (const int n = softwareThreads(long(screen.w) * screen.h, std::thread::hardware_concurrency()))
            setenv("LP_NUM_THREADS", std::to_string(n).c_str(), 0);
    }
}

void GlesWindow::requestContext() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    // The frame needs colour alone: no depth or stencil buffer to clear or keep.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

void GlesWindow::reset() {
    SDL_GL_ResetAttributes();
}

std::unique_ptr<GlesWindow> GlesWindow::open(SDL_Window* window, bool vsync, std::string& why) {
    SDL_GLContext context = SDL_GL_CreateContext(window);
    if (!context) {
        why = SDL_GetError();
        return nullptr;
    }
    int major = 0, profile = 0;
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, &major);
    SDL_GL_GetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, &profile);
    const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    if (profile != SDL_GL_CONTEXT_PROFILE_ES || major < 3 || !version ||
        std::strncmp(version, "OpenGL ES 3", 11)) {
        why = std::string("the context is ") + (version ? version : "of no known version");
        SDL_GL_DeleteContext(context);
        return nullptr;
    }
    std::unique_ptr<GlesWindow> w(new GlesWindow(window, context));
    // Vsync as the SDL_Renderer path has it: on unless asked off.
    w->vsync_ = vsync && SDL_GL_SetSwapInterval(1) == 0;
    if (!vsync) SDL_GL_SetSwapInterval(0);
    w->renderer_ = std::make_unique<render::GlesRenderer>();
    return w;
}

GlesWindow::GlesWindow(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}

GlesWindow::~GlesWindow() {
    makeCurrent();
    renderer_.reset(); // its GL objects go before the context
    SDL_GL_DeleteContext(context_);
}

// Another context (a second window's) may have been made current since.
void GlesWindow::makeCurrent() {
    if (SDL_GL_GetCurrentContext() != context_) SDL_GL_MakeCurrent(window_, context_);
}

void GlesWindow::showVideo(SdlVideoDevice& video) {
    renderer_->setVideoPainter([this, &video](render::VideoTexture& texture, bool advance) {
        if (!video.isOpen()) return false;
        int w = texture.width(), h = texture.height();
        if (advance && video.takeFrame(picture_, w, h, serial_) && w > 0 && h > 0)
            texture.upload(w, h, picture_.data());
        return texture.width() > 0 && texture.height() > 0;
    });
}

void GlesWindow::draw(const Group& stage, const VideoView& video, const ScreenMetrics& metrics) {
    makeCurrent();
    renderer_->draw(stage, video, metrics);
}

void GlesWindow::present() {
    SDL_GL_SwapWindow(window_);
}

std::shared_ptr<Bitmap> GlesWindow::capture(int width, int height) {
    makeCurrent();
    return renderer_->capture(width, height);
}

void GlesWindow::drawableSize(int& width, int& height) const {
    SDL_GL_GetDrawableSize(window_, &width, &height);
}

} // namespace engine::sdl
