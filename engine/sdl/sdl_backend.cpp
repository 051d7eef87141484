// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/sdl_backend.h"

#include "engine/platform_process.h"
#include "engine/sdl/frame_times.h"
#include "engine/sdl/gles_window.h"
#include "engine/sdl/sdl_audio_mixer.h"
#include "engine/sdl/sdl_audio_opening.h"
#include "engine/sdl/sdl_input.h"
#include "engine/sdl/sdl_renderer.h"
#include "engine/sdl/sdl_video.h"
#include "engine/sdl/x11_window.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#if defined(__linux__) && !defined(__ANDROID__)
#include <pwd.h>
#include <unistd.h>
#endif

namespace engine {
namespace {

// The video device's latest picture in a streaming texture, fitted into the video view's box
// with its proportions kept (black bars where they differ).
class VideoPicture {
public:
    VideoPicture() = default;
    VideoPicture(const VideoPicture&) = delete;
    VideoPicture& operator=(const VideoPicture&) = delete;
    ~VideoPicture() { release(); }
    void release() {
        if (texture_) SDL_DestroyTexture(texture_);
        forget();
    }
    void paint(SDL_Renderer* r, SdlVideoDevice& video, const SDL_FRect& box, bool advance) {
        SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
        SDL_RenderFillRectF(r, &box);
        if (!video.isOpen()) return;
        int w = width_, h = height_;
        if (advance && video.takeFrame(pixels_, w, h, serial_) && w > 0 && h > 0) {
            if (!texture_ || w != width_ || h != height_) {
                if (texture_) SDL_DestroyTexture(texture_);
                texture_ = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
                if (texture_) SDL_SetTextureScaleMode(texture_, SDL_ScaleModeLinear);
                width_ = w;
                height_ = h;
            }
            if (texture_) SDL_UpdateTexture(texture_, nullptr, pixels_.data(), w * 4);
        }
        if (!texture_ || width_ <= 0 || height_ <= 0) return;
        const float s = std::min(box.w / width_, box.h / height_);
        const SDL_FRect dst{box.x + (box.w - width_ * s) / 2, box.y + (box.h - height_ * s) / 2, width_ * s,
                            height_ * s};
        SDL_RenderCopyF(r, texture_, nullptr, &dst);
    }
    // After a device reset the texture is gone with everything else.
    void forget() {
        texture_ = nullptr;
        width_ = height_ = 0;
        serial_ = 0;
    }

private:
    SDL_Texture* texture_ = nullptr;
    int width_ = 0, height_ = 0;
    std::uint64_t serial_ = 0;
    std::vector<std::uint8_t> pixels_;
};

bool isMobile(const std::string& platform) {
    return platform == "Android" || platform == "iOS";
}

constexpr double kFrameMs = 1000.0 / 60.0;

class SdlBackend : public Backend {
public:
    SdlBackend(const Options& options, AppIdentity identity)
        : options_(options), identity_(std::move(identity)) {}
    ~SdlBackend() override;

    bool open(std::string& error);

    std::string platformName() const override { return SDL_GetPlatform(); }
    bool isSimulator() const override {
        if (options_.touchDevice) return !*options_.touchDevice;
        return !isMobile(platformName());
    }
    ScreenMetrics screen() const override { return metrics_; }
    double now() const override { return double(SDL_GetTicks64() - startTicks_); }
    void waitForNextFrame() override;
    void pollInput(std::vector<InputEvent>& out) override;
    void present(const Group& stage, const VideoView& video) override;
    std::shared_ptr<Bitmap> captureScreen() override;
    AudioDevice& audioDevice() override { return *audio_; }
    VideoDevice& videoDevice() override { return *video_; }
    // Ending a process of a graphics driver's threads and memory takes the system 10 ms and more
    // (much more on a busy machine), all that time with the window on the screen, which goes only
    // with the display's connection, at the very end: it is taken off the screen before (a round
    // trip to the display).
    void leaveTheScreen() override { SDL_HideWindow(window_); }
    void openURL(const std::string& url) override {
        if (SDL_OpenURL(url.c_str()) != 0)
            std::fprintf(stderr, "sdl: cannot open %s: %s\n", url.c_str(), SDL_GetError());
    }

private:
    void refreshGeometry();
    void toggleFullscreen();
    void keepKiosk(bool now);
    double preciseMs() const {
        return double(SDL_GetPerformanceCounter()) * 1000.0 / double(SDL_GetPerformanceFrequency());
    }

    Options options_;
    AppIdentity identity_;
    bool subsystems_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<sdl::TreeRenderer> tree_;
    std::unique_ptr<sdl::GlesWindow> gles_; // in place of renderer_ and tree_ where GL ES 3 can be had
    std::unique_ptr<AudioDevice> audio_;
    std::unique_ptr<SdlVideoDevice> video_;
    VideoPicture picture_;
    sdl::FrameTimes frameTimes_;
    sdl::InputMapper input_;
    ScreenMetrics metrics_;
    bool fitted_ = false;
    bool vsync_ = false;
    int windowedWidth_ = 0, windowedHeight_ = 0; // the size to return to from full screen
    Uint64 startTicks_ = 0;
    double lastFrame_ = 0;
    Uint64 lastKept_ = 0; // when the kiosk last took its window back
};

SdlBackend::~SdlBackend() {
    // The devices may hold textures or audio of SDL's, so they go before the renderer and SDL.
    video_.reset();
    audio_.reset();
    SdlMixer::dropOpenedAhead();
    gles_.reset();
    tree_.reset();
    picture_.release();
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    // Quitting would close the X display, and Mesa would unload its driver with it: the driver's
    // process-wide allocations would then be reported as leaks of an unnamed module, which no
    // suppression can match. In leak-checked builds the video stays up until exit.
    if (subsystems_ && !process::kLeakCheckedAtExit) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

bool SdlBackend::open(std::string& error) {
    const char* howToRun = "; run with --headless to use the app without a window";
#if defined(__linux__) && !defined(__ANDROID__)
    // Without these SDL would fail later with a less helpful message (or pick a dummy driver).
    if (!std::getenv("SDL_VIDEODRIVER") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        error = std::string("no display found (neither DISPLAY nor WAYLAND_DISPLAY is set)") + howToRun;
        return false;
    }
#endif
    // One pointer per finger: SDL's own touch-to-mouse and mouse-to-touch copies would double them.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A child's first tap on a window without focus should count.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    // We only draw through SDL_Render, so batching is safe even when a driver is forced.
    SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
    // SDL turns SIGINT and SIGTERM into a close request, which a kiosk holds until an adult agrees:
    // there they keep their usual meaning, so that an administrator's kill and logging out still
    // end the app.
    if (options_.kiosk) SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // A kiosk takes the whole keyboard while it has the focus, the window manager's shortcuts too
    // (show the desktop, another desktop, minimise) where the system lets an app take them.
    if (options_.kiosk) SDL_SetHint(SDL_HINT_GRAB_KEYBOARD, "1");

    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError() + howToRun;
        return false;
    }
    subsystems_ = true;
    if (!options_.frameTimesFile.empty() && !frameTimes_.open(options_.frameTimesFile)) {
        error = "cannot write the frame times to " + options_.frameTimesFile;
        return false;
    }
    // GL ES 3 unless a render driver of SDL's is named (SDL_RENDER_DRIVER): then, and where no such
    // context can be had, SDL_Renderer.
    const char* driver = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    const bool wantsGles = !driver || !*driver;
    if (wantsGles) sdl::GlesWindow::sizeSoftwareThreads(); // before the thread below
    // The sound output opens while the window and its renderer are made and the first frames
    // are drawn (the audio device below takes it up when it is open); SDL may not be inited nor a
    // hint set until then (the sound output's own dummy fallback aside).
    SdlMixer::openAhead();

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    auto createWindow = [&](Uint32 more) {
        window_ = SDL_CreateWindow(identity_.name.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   std::max(1, options_.windowWidth), std::max(1, options_.windowHeight),
                                   flags | more);
    };
    const bool vsyncWanted = SDL_GetHintBoolean(SDL_HINT_RENDER_VSYNC, SDL_TRUE);
    if (wantsGles) {
        sdl::GlesWindow::requestContext();
        createWindow(SDL_WINDOW_OPENGL);
        std::string why;
        if (window_) gles_ = sdl::GlesWindow::open(window_, vsyncWanted, why);
        if (window_ && !gles_) {
            std::fprintf(stderr, "sdl: no GL ES 3 context (%s), drawing with SDL_Renderer\n", why.c_str());
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        if (!gles_) sdl::GlesWindow::reset();
    }
    if (!gles_) createWindow(0);
    if (!window_) {
        error = std::string("cannot open a window: ") + SDL_GetError() + howToRun;
        return false;
    }
    if (gles_) {
        vsync_ = gles_->vsync();
    } else {
        renderer_ = SDL_CreateRenderer(
            window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer_) {
            std::fprintf(stderr, "sdl: no hardware renderer (%s), drawing in software\n", SDL_GetError());
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
        }
        SDL_RendererInfo info{};
        if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 ||
            !(info.flags & SDL_RENDERER_TARGETTEXTURE)) {
            error = std::string("cannot create a renderer with render targets: ") + SDL_GetError();
            return false;
        }
        vsync_ = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        tree_ = std::make_unique<sdl::TreeRenderer>(renderer_);
    }
    // Neither device waits here for the sound output that is still opening: the first frame
    // need not have it.
    audio_ = createOpeningSdlAudioDevice(SdlMixer::openedAhead);
    video_ = SdlVideoDevice::sharingTheOutputFromItsFirstVideo();
    if (gles_)
        gles_->showVideo(*video_);
    else
        tree_->setVideoPainter([this](SDL_Renderer* r, const SDL_FRect& box, bool advance) {
            picture_.paint(r, *video_, box, advance);
        });

    refreshGeometry();
    if (options_.kiosk) SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
    startTicks_ = SDL_GetTicks64();
    lastFrame_ = preciseMs();
    return true;
}

// Whatever took the kiosk's window away (minimised, on another desktop, out of full screen, behind
// another window, without the focus), it is taken back: shown, full screen again, in front, with
// the keyboard. Not more than a few times a second, so that a window manager that keeps refusing
// is not flooded.
void SdlBackend::keepKiosk(bool now) {
    constexpr Uint64 kEveryMs = 250;
    const Uint64 ticks = SDL_GetTicks64();
    if (!now && ticks - lastKept_ < kEveryMs) return;
    const Uint32 flags = SDL_GetWindowFlags(window_);
    SDL_Rect display{};
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    const bool coversDisplay = SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) != 0 ||
                               (ww == display.w && wh == display.h);
    const bool fullscreen = (flags & SDL_WINDOW_FULLSCREEN) && coversDisplay;
    const bool shown = !(flags & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
    if (fullscreen && shown && (flags & SDL_WINDOW_INPUT_FOCUS)) return;
    lastKept_ = ticks;
    // SDL's show call would wait for a map that a window manager keeping the window hidden never
    // makes; the window manager is asked instead, where the platform lets the app ask.
    const bool asked = sdl::askX11WindowManagerForKiosk(window_);
    if (!shown && !asked) {
        SDL_ShowWindow(window_);
        SDL_RestoreWindow(window_);
    }
    if (shown && !fullscreen) {
        // SDL keeps its own note of full screen, which a window manager's change may have left
        // behind: leaving it first makes the next call ask again.
        SDL_SetWindowFullscreen(window_, 0);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    SDL_RaiseWindow(window_);
    SDL_SetWindowKeyboardGrab(window_, SDL_TRUE);
    refreshGeometry();
}

void SdlBackend::refreshGeometry() {
    int dw = 0, dh = 0, ww = 0, wh = 0;
    if (gles_)
        gles_->drawableSize(dw, dh);
    else
        SDL_GetRendererOutputSize(renderer_, &dw, &dh);
    SDL_GetWindowSize(window_, &ww, &wh);
    if (dw <= 0 || dh <= 0) return; // minimised: keep the last good metrics
    if (!fitted_ || dw != metrics_.pixelWidth || dh != metrics_.pixelHeight)
        metrics_ = ScreenMetrics::fit(dw, dh, identity_.content);
    fitted_ = true;
    input_.setGeometry(sdl::PointerGeometry{ww, wh, metrics_});
}

void SdlBackend::toggleFullscreen() {
    const Uint32 flags = SDL_GetWindowFlags(window_);
    if (flags & SDL_WINDOW_FULLSCREEN) {
        SDL_SetWindowFullscreen(window_, 0);
        // Without a window manager (a bare X server, a kiosk) nothing gives the old size back.
        if (windowedWidth_ > 0) SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
    } else {
        windowedWidth_ = windowedHeight_ = 0;
        if (!(flags & SDL_WINDOW_MAXIMIZED)) SDL_GetWindowSize(window_, &windowedWidth_, &windowedHeight_);
        SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    refreshGeometry();
}

void SdlBackend::waitForNextFrame() {
    // With vsync the present already waited for the screen; the delay only holds back screens
    // faster than 60 Hz, and leaves 2 ms so that the next vblank is not missed.
    const double due = lastFrame_ + kFrameMs - (vsync_ ? 2.0 : 0.0);
    double now = preciseMs();
    if (now < due) {
        SDL_Delay(Uint32(due - now));
        now = preciseMs();
    }
    // Without vsync keep an even beat; after a long stall start afresh rather than rush.
    lastFrame_ = (vsync_ || now - due > kFrameMs) ? now : due;
}

void SdlBackend::pollInput(std::vector<InputEvent>& out) {
    refreshGeometry();
    if (options_.kiosk) keepKiosk(false);
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_RESIZED)
                refreshGeometry();
            if (options_.kiosk &&
                (e.window.event == SDL_WINDOWEVENT_MINIMIZED || e.window.event == SDL_WINDOWEVENT_HIDDEN ||
                 e.window.event == SDL_WINDOWEVENT_FOCUS_LOST)) {
                keepKiosk(true);
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (e.key.keysym.sym == SDLK_F11) { // a kiosk stays full screen
                if (e.type == SDL_KEYDOWN && !e.key.repeat && !options_.kiosk) toggleFullscreen();
                continue;
            }
            break;
        case SDL_RENDER_DEVICE_RESET:
            if (!tree_) continue;
            tree_->deviceReset();
            picture_.forget();
            continue;
        default:
            break;
        }
        input_.translate(e, out);
    }
}

void SdlBackend::present(const Group& stage, const VideoView& video) {
    refreshGeometry();
    if (gles_) {
        gles_->draw(stage, video, metrics_);
        gles_->present();
        frameTimes_.presented(gles_->pictureQuads());
        return;
    }
    tree_->draw(stage, video, metrics_);
    tree_->present();
    frameTimes_.presented(tree_->pictureQuads());
}

std::shared_ptr<Bitmap> SdlBackend::captureScreen() {
    if (gles_) return gles_->capture(metrics_.pixelWidth, metrics_.pixelHeight);
    return tree_->capture(metrics_.pixelWidth, metrics_.pixelHeight);
}

} // namespace

std::unique_ptr<Backend> createSdlBackend(const Options& options, const AppIdentity& identity,
                                          std::string& error) {
    auto backend = std::make_unique<SdlBackend>(options, identity);
    if (!backend->open(error)) return nullptr;
    return backend;
}

namespace {

// A folder the app can keep its files in: made when missing, and a file can be written in it.
bool usable(const std::filesystem::path& folder, std::string& reason) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) {
        reason = ec.message();
        return false;
    }
    const std::filesystem::path probe = folder / ".write-test";
    if (!(std::ofstream(probe, std::ios::binary) << "ok").flush()) {
        reason = "cannot write in it";
        return false;
    }
    std::filesystem::remove(probe, ec);
    return true;
}

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The places a desktop's user expects an app's data, in the order of the XDG base directories:
// the data folder and its default, then the configuration folder and its default. Relative paths
// are ignored, as XDG says; without HOME the account's home folder stands in.
std::vector<std::filesystem::path> dataFolders(const std::string& appName) {
    std::string home = variable("HOME");
    if (home.empty())
        if (const passwd* account = ::getpwuid(::getuid()); account && account->pw_dir)
            home = account->pw_dir;
    std::vector<std::filesystem::path> folders;
    auto add = [&](const std::string& base, const char* under) {
        if (base.empty() || base[0] != '/') return;
        folders.push_back(std::filesystem::path(base) / under / appName);
    };
    add(variable("XDG_DATA_HOME"), "");
    add(home, ".local/share");
    add(variable("XDG_CONFIG_HOME"), "");
    add(home, ".config");
    return folders;
}

} // namespace

std::string sdlPrefPath(const std::string& appName) {
#if defined(__linux__) && !defined(__ANDROID__)
    const std::vector<std::filesystem::path> folders = dataFolders(appName);
    std::string tried;
    for (const auto& folder : folders) {
        std::string reason;
        if (usable(folder, reason)) {
            // Said once, at the start: where settings go is not where they were looked for first.
            if (!tried.empty())
                std::fprintf(stderr, "settings: %s; they are kept in %s instead\n", tried.c_str(),
                             folder.lexically_normal().c_str());
            return (folder.lexically_normal() / "").string();
        }
        tried += (tried.empty() ? "cannot use " : ", nor ") + folder.lexically_normal().string() + " (" +
                 reason + ")";
    }
    std::fprintf(stderr, "settings: no data folder can be written (%s)\n",
                 tried.empty() ? "neither HOME nor XDG_DATA_HOME names one" : tried.c_str());
    return "";
#else
    char* path = SDL_GetPrefPath("", appName.c_str());
    if (!path) return "";
    std::string out = path;
    SDL_free(path);
    return out;
#endif
}

} // namespace engine
