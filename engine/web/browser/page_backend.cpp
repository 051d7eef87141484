// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/web/browser/page_backend.h"

#include "engine/render/gles_renderer.h"
#include "engine/sim/timed_media.h"
#include "engine/web/browser/page_input.h"
#include "engine/web/browser/page_pictures.h"
#include "engine/web/browser/page_system.h"
#include "engine/web/browser/web_audio.h"
#include "engine/web/browser/web_video.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>
#include <cstdio>
#include <vector>

extern "C" {
// page_library.js
int nobbelo_page_platform(char* userAgent, int size);
void nobbelo_page_navigator_platform(char* platform, int size);
void nobbelo_page_open_url(const char* url);
void nobbelo_page_first_picture();
void nobbelo_page_listen(int wantsFullscreen);
void nobbelo_page_unlisten();
void nobbelo_page_canvas_origin(const char* canvas, double* leftTop);
EMSCRIPTEN_WEBGL_CONTEXT_HANDLE nobbelo_page_webgl_context();
}

namespace engine::web {
namespace {

constexpr const char* kCanvas = "#canvas";

bool isMobile(const std::string& platform) {
    return platform == "Android" || platform == "iOS";
}

std::string browserPlatform() {
    char userAgent[512] = {};
    char platform[64] = {};
    const int touchPoints = nobbelo_page_platform(userAgent, sizeof userAgent);
    nobbelo_page_navigator_platform(platform, sizeof platform);
    return platformName(userAgent, platform, touchPoints);
}

class PageBackend;
// The page has one backend; the page's own events (page_library.js) reach it through here.
PageBackend* liveBackend = nullptr;

class PageBackend final : public Backend {
public:
    PageBackend(const Options& options, AppIdentity identity)
        : options_(options), identity_(std::move(identity)), platform_(browserPlatform()) {}
    ~PageBackend() override;

    bool open(std::string& error);

    std::string platformName() const override { return platform_; }
    bool isSimulator() const override {
        if (options_.touchDevice) return !*options_.touchDevice;
        return !isMobile(platform_);
    }
    ScreenMetrics screen() const override { return input_.geometry().metrics; }
    double now() const override { return emscripten_get_now() - startMs_; }
    void waitForNextFrame() override {}
    void pollInput(std::vector<InputEvent>& out) override;
    void present(const Group& stage, const VideoView& video) override;
    std::shared_ptr<Bitmap> captureScreen() override;
    AudioDevice& audioDevice() override { return *audio_; }
    VideoDevice& videoDevice() override { return video_; }
    void openURL(const std::string& url) override;

    // What the page's events say, queued for the next frame.
    PageInput& input() { return input_; }
    std::vector<InputEvent>& queue() { return queue_; }
    // WebGL's context lost and given back: the renderer's objects are made again.
    void contextLost(bool lost) {
        lost_ = lost;
        if (renderer_) renderer_->contextLost();
    }

private:
    void refreshGeometry();

    Options options_;
    AppIdentity identity_;
    std::string platform_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    bool lost_ = false;
    bool pictureShown_ = false; // the page told that a frame drew a picture
    std::unique_ptr<render::GlesRenderer> renderer_;
    double startMs_ = emscripten_get_now();
    double clock_ = 0; // now() as the frame began, for the stand-in sound's ends
    std::unique_ptr<AudioDevice> audio_;
    WebVideoDevice video_;
    PageInput input_;
    std::vector<InputEvent> queue_;
    bool fitted_ = false;
};

PageBackend* self(void* userData) {
    return static_cast<PageBackend*>(userData);
}

EM_BOOL onTouch(int type, const EmscriptenTouchEvent* e, void* userData) {
    TouchPhase phase = TouchPhase::Moved;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) phase = TouchPhase::Began;
    if (type == EMSCRIPTEN_EVENT_TOUCHEND) phase = TouchPhase::Ended;
    if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) phase = TouchPhase::Cancelled;
    PageBackend* backend = self(userData);
    for (int i = 0; i < e->numTouches; ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (t.isChanged)
            backend->input().touch(phase, t.identifier, double(t.targetX), double(t.targetY),
                                   backend->queue());
    }
    return EM_TRUE; // no scrolling, zooming, or mouse events made up from the touch
}

EM_BOOL onMouse(int type, const EmscriptenMouseEvent* e, void* userData) {
    PageBackend* backend = self(userData);
    // Moves and releases are heard on the whole window, so that a drag that leaves the canvas
    // still ends: positions are the canvas's all the same.
    double origin[2] = {0, 0};
    nobbelo_page_canvas_origin(kCanvas, origin);
    const double x = double(e->clientX) - origin[0], y = double(e->clientY) - origin[1];
    if (type == EMSCRIPTEN_EVENT_MOUSEDOWN) backend->input().mouseDown(e->button, x, y, backend->queue());
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) backend->input().mouseMove(x, y, backend->queue());
    if (type == EMSCRIPTEN_EVENT_MOUSEUP) backend->input().mouseUp(e->button, x, y, backend->queue());
    return type == EMSCRIPTEN_EVENT_MOUSEDOWN ? EM_TRUE : EM_FALSE;
}

EM_BOOL onKey(int type, const EmscriptenKeyboardEvent* e, void* userData) {
    PageBackend* backend = self(userData);
    return backend->input().key(e->key, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat, backend->queue())
               ? EM_TRUE
               : EM_FALSE;
}

EM_BOOL onContextLost(int type, const void*, void* userData) {
    self(userData)->contextLost(type == EMSCRIPTEN_EVENT_WEBGLCONTEXTLOST);
    return EM_TRUE; // asks for the context back
}

PageBackend::~PageBackend() {
    if (liveBackend == this) liveBackend = nullptr;
    emscripten_html5_remove_all_event_listeners();
    nobbelo_page_unlisten();
    audio_.reset();
    video_.close();
    // The renderer's textures are the context's: it goes with the context current, before it.
    if (context_) emscripten_webgl_make_context_current(context_);
    renderer_.reset();
    if (context_) emscripten_webgl_destroy_context(context_);
}

bool PageBackend::open(std::string& error) {
    // Made while the program was still on its way (page_library.js, "Ahead"), with the renderer's
    // attributes.
    context_ = nobbelo_page_webgl_context();
    if (context_ <= 0) {
        error = "no WebGL 2 on the page's canvas (" + std::string(kCanvas) + ")";
        context_ = 0;
        return false;
    }
    emscripten_webgl_make_context_current(context_);
    // No thread decodes ahead: the page's program has none. The browser decodes hidden pictures
    // instead.
    renderer_ = std::make_unique<render::GlesRenderer>(false);
    renderer_->setTextureDecoder(createPagePictureDecoder());
    renderer_->setVideoPainter([this](render::VideoTexture& texture, bool advance) {
        if (!video_.isOpen()) return false;
        int width = 0, height = 0;
        if (advance && video_.upload(texture.name(), width, height)) texture.setSize(width, height);
        return texture.width() > 0 && texture.height() > 0;
    });
    emscripten_set_webglcontextlost_callback(kCanvas, this, EM_FALSE, onContextLost);
    emscripten_set_webglcontextrestored_callback(kCanvas, this, EM_FALSE, onContextLost);

    std::string why;
    audio_ = createWebAudioDevice(why);
    if (!audio_) {
        // The app's lines still take their time, so that what waits for their ends goes on.
        std::fprintf(stderr, "page: no sound (%s)\n", why.c_str());
        audio_ = std::make_unique<TimedAudioDevice>(clock_);
    }

    emscripten_set_touchstart_callback(kCanvas, this, EM_FALSE, onTouch);
    emscripten_set_touchmove_callback(kCanvas, this, EM_FALSE, onTouch);
    emscripten_set_touchend_callback(kCanvas, this, EM_FALSE, onTouch);
    emscripten_set_touchcancel_callback(kCanvas, this, EM_FALSE, onTouch);
    emscripten_set_mousedown_callback(kCanvas, this, EM_FALSE, onMouse);
    emscripten_set_mousemove_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onMouse);
    emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onMouse);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onKey);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, EM_FALSE, onKey);
    liveBackend = this;
    nobbelo_page_listen(options_.fullscreen || options_.kiosk ? 1 : 0);
    refreshGeometry();
    return true;
}

// The drawing buffer follows the canvas's laid-out size at the device's pixel ratio.
void PageBackend::refreshGeometry() {
    double cssWidth = 0, cssHeight = 0;
    emscripten_get_element_css_size(kCanvas, &cssWidth, &cssHeight);
    if (cssWidth <= 0 || cssHeight <= 0) return; // not laid out (hidden): keep the last good metrics
    const double ratio = emscripten_get_device_pixel_ratio();
    const int width = std::max(1, int(std::lround(cssWidth * ratio)));
    const int height = std::max(1, int(std::lround(cssHeight * ratio)));
    CanvasGeometry g = input_.geometry();
    if (fitted_ && width == g.metrics.pixelWidth && height == g.metrics.pixelHeight &&
        cssWidth == g.cssWidth && cssHeight == g.cssHeight)
        return;
    int bufferWidth = 0, bufferHeight = 0;
    emscripten_get_canvas_element_size(kCanvas, &bufferWidth, &bufferHeight);
    if (bufferWidth != width || bufferHeight != height)
        emscripten_set_canvas_element_size(kCanvas, width, height);
    g.cssWidth = cssWidth;
    g.cssHeight = cssHeight;
    g.metrics = ScreenMetrics::fit(width, height, identity_.content);
    input_.setGeometry(g);
    fitted_ = true;
}

void PageBackend::pollInput(std::vector<InputEvent>& out) {
    clock_ = now();
    refreshGeometry();
    out.insert(out.end(), std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.end()));
    queue_.clear();
}

// Drawn into the canvas's buffer, which the browser shows when the frame callback returns.
void PageBackend::present(const Group& stage, const VideoView& video) {
    if (lost_) return;
    renderer_->draw(stage, video, input_.geometry().metrics);
    if (!pictureShown_ && renderer_->pictureQuads() > 0) {
        pictureShown_ = true;
        nobbelo_page_first_picture();
    }
}

std::shared_ptr<Bitmap> PageBackend::captureScreen() {
    const ScreenMetrics& m = input_.geometry().metrics;
    return renderer_->capture(m.pixelWidth, m.pixelHeight);
}

void PageBackend::openURL(const std::string& url) {
    if (openableAddress(url))
        nobbelo_page_open_url(url.c_str());
    else
        std::fprintf(stderr, "page: %s is not a web address: not opened\n", url.c_str());
}

} // namespace

std::unique_ptr<Backend> createPageBackend(const Options& options, const AppIdentity& identity,
                                           std::string& error) {
    auto backend = std::make_unique<PageBackend>(options, identity);
    if (!backend->open(error)) return nullptr;
    return backend;
}

} // namespace engine::web

// The page's own events (page_library.js), between two frames.
extern "C" EMSCRIPTEN_KEEPALIVE void nobbelo_page_back() {
    if (auto* backend = engine::web::liveBackend) backend->input().historyBack(backend->queue());
}

extern "C" EMSCRIPTEN_KEEPALIVE void nobbelo_page_hidden(int hidden) {
    if (auto* backend = engine::web::liveBackend) backend->input().pageHidden(hidden != 0, backend->queue());
}
