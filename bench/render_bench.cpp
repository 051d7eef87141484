// SPDX-License-Identifier: GPL-3.0-or-later
// What one frame of a busy screen costs each renderer of the window, on the same draw list: a
// 700 x 380 background, 30 rotating fading particles, 20 rising pictures, two animated 125 x 125
// sprites and one masked group whose mask grows and shrinks, in a 1920 x 1080 and a 480 x 320
// window. The renderers: the GL ES runner on an SDL GL ES 3 context (the window's), SDL_Renderer's
// GL driver (the fallback) and its software one. Vsync is off, so the figures are the work of
// drawing and presenting, not the wait for the screen. Needs a display (xvfb-run will do). On a
// shared machine compare the renderers in interleaved runs (--benchmark_filter one at a time).
//
// Counters per frame: cpu_median_ms and cpu_p99_ms, the process's CPU time (every thread, so a
// software GL's rasteriser threads count); main_cpu_median_ms, the main thread's alone (the tree
// walk, SDL and the GL driver's front end); wall_median_ms and wall_p99_ms, the elapsed time;
// draws, the GL ES runner's draw calls.
#include "engine/display.h"
#include "engine/sdl/gles_window.h"
#include "engine/sdl/sdl_renderer.h"
#include "engine/sim/sim_backend.h"
#include "engine/trace.h"
#include "engine/video.h"

#include <SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Fills a tightly packed bitmap of four bytes a pixel, rows from the top. Red rises from 60%
// towards full strength left to right and green does so downwards. With round set, alpha falls
// evenly from the centre to 0 at the rim, so the corners are fully transparent and the picture has
// to be blended.
std::shared_ptr<Bitmap> picture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, bool round) {
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
            // Sampling at pixel centres keeps the disc symmetric: at w = 64, x = 0 gives dx =
            // -0.492 and x = 63 gives +0.492.
            const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
            // The clamp matters in the corners, where the distance times 2 nears 1.41 and the
            // difference goes to about -0.41, which must not reach the cast to an unsigned byte.
            const double edge = round ? std::clamp(1 - std::hypot(dx, dy) * 2, 0.0, 1.0) : 1;
            p[0] = std::uint8_t(r * (0.6 + 0.4 * x / w));
            p[1] = std::uint8_t(g * (0.6 + 0.4 * y / h));
            p[2] = b;
            p[3] = std::uint8_t(255 * edge);
        }
    }
    return std::make_shared<Bitmap>(w, h, std::move(px));
}

// The scene at "@2": pictures hold twice their size in points.
struct BusyScene {
    std::shared_ptr<Group> stage = Group::create();
    // These hold the same objects as the stage, so step() can change them without walking the
    // tree. The background is not kept, since it never changes.
    std::vector<std::shared_ptr<Image>> particles, risers;
    std::vector<std::shared_ptr<Sprite>> sprites;
    std::shared_ptr<Group> masked;

    BusyScene() {
        auto background = Image::create(picture(1400, 760, 90, 160, 220, false), 700, 380);
        background->x = 240;
        background->y = 160;
        stage->insert(background);

        // All thirty particles share this one bitmap, and the risers share theirs in the same way.
        auto spark = picture(64, 64, 255, 230, 120, true);
        for (int i = 0; i < 30; ++i) {
            auto p = Image::create(spark, 32, 32);
            // The strides share no factor with the moduli, so the particles scatter without
            // repeating, and identically in each run: i = 9 gives x = 20 + 477 % 440 = 57.
            p->x = 20 + (i * 53) % 440;
            p->y = 20 + (i * 31) % 280;
            particles.push_back(p);
            stage->insert(p);
        }
        auto bubble = picture(120, 120, 200, 240, 255, true);
        for (int i = 0; i < 20; ++i) {
            auto r = Image::create(bubble, 60, 60);
            r->x = 12 + i * 24;
            r->y = 340 - (i * 47) % 380;
            risers.push_back(r);
            stage->insert(r);
        }

        auto sheet = std::make_shared<ImageSheet>();
        // The sheet has 1000 x 500 pixels for 500 x 250 points, and the frames are cut in points:
        // four columns by two rows of 125, so f = 5 starts at (125, 125).
        sheet->bitmap = picture(1000, 500, 240, 120, 60, false);
        sheet->contentWidth = 500;
        sheet->contentHeight = 250;
        for (int f = 0; f < 8; ++f)
            sheet->frames.push_back(SheetFrame{(f % 4) * 125, (f / 4) * 125, 125, 125});
        for (int i = 0; i < 2; ++i) {
            auto s = Sprite::create(sheet, {SpriteSequence{"run", 1, 8, 800, 0}});
            s->x = 120 + i * 240;
            s->y = 220;
            s->xScale = i ? -1 : 1;
            sprites.push_back(s);
            stage->insert(s);
        }

        masked = Group::create();
        masked->x = 240;
        masked->y = 120;
        for (int i = 0; i < 4; ++i) {
            // Unlike the particles, each piece gets a bitmap of its own. Offsets of -40 and 40
            // with a size of 80 make the four meet edge to edge.
            auto piece = Image::create(picture(160, 160, 120, 255, 120, false), 80, 80);
            piece->x = (i % 2) * 80 - 40;
            piece->y = (i / 2) * 80 - 40;
            masked->insert(piece);
        }
        masked->mask = picture(200, 200, 255, 255, 255, true);
        stage->insert(masked);
    }

    // Call once per frame: the risers move on from where they stand, while everything else is
    // worked out from the frame number alone.
    void step(int frame) {
        for (std::size_t i = 0; i < particles.size(); ++i) {
            particles[i]->rotation = frame * 3.0 + i * 12;
            particles[i]->alpha = 0.5 + 0.5 * std::sin(frame * 0.1 + i);
        }
        // A riser climbs 1.5 a frame and goes back to 360 once it has passed -40, a round of about
        // 268 frames.
        for (auto& r : risers)
            r->y = r->y < -40 ? 360 : r->y - 1.5;
        // Evaluated left to right, this holds each picture for four frames and stays within 1 to
        // 8: frame 31 gives 8, frame 32 gives 1 again.
        for (auto& s : sprites)
            s->setFrame(1 + frame / 4 % 8);
        // The scale swings between 0.5 and 1.1, so the mask changes size on nearly every frame.
        masked->maskScaleX = masked->maskScaleY = 0.8 + 0.3 * std::sin(frame * 0.05);
    }
};

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// Takes the nearest rank, on a copy so the caller's samples keep their order. With 600 samples, q
// = 0.99 gives index 593 and q = 0.5 gives index 300.
double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * (v.size() - 1) + 0.5))];
}

// A window drawn by one renderer, as the backend draws it: the frame, then its present.
class Screen {
public:
    Screen(const char* driver, int width, int height) {
        const bool gles = std::string(driver) == "gles";
        if (gles) sdl::GlesWindow::requestContext();
        window_ = SDL_CreateWindow("bench", 0, 0, width, height, gles ? SDL_WINDOW_OPENGL : 0);
        if (!window_) {
            error = SDL_GetError();
        } else if (gles) {
            gl_ = sdl::GlesWindow::open(window_, false, error);
        } else {
            SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_TARGETTEXTURE);
            SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
            if (renderer_)
                tree_ = std::make_unique<sdl::TreeRenderer>(renderer_);
            else
                error = SDL_GetError();
        }
        sdl::GlesWindow::reset();
        int w = 0, h = 0;
        if (gl_) gl_->drawableSize(w, h);
        if (renderer_) SDL_GetRendererOutputSize(renderer_, &w, &h);
        metrics = ScreenMetrics::fit(w, h, {480, 320});
    }
    ~Screen() {
        gl_.reset();
        tree_.reset();
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    bool open() const { return gl_ || tree_; }
    void frame(const Group& stage, const VideoView& video) {
        SDL_PumpEvents();
        if (gl_) {
            gl_->draw(stage, video, metrics);
            gl_->present();
        } else {
            tree_->draw(stage, video, metrics);
            tree_->present();
        }
    }
    int draws() const { return gl_ ? gl_->lastFrame().draws : 0; }

    std::string error;
    ScreenMetrics metrics;

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<sdl::TreeRenderer> tree_;
    std::unique_ptr<sdl::GlesWindow> gl_;
};

void BM_BusyFrame(benchmark::State& state, const char* driver) {
    SDL_InitSubSystem(SDL_INIT_VIDEO);
    Screen screen(driver, int(state.range(0)), int(state.range(1)));
    if (!screen.open()) {
        state.SkipWithError(screen.error.c_str());
        return;
    }
    BusyScene scene;
    SimBackend sim;
    Assets assets{"."};
    Trace trace;
    VideoView video(sim.videoDevice(), assets, trace);
    for (int i = 0; i < 10; ++i)
        screen.frame(*scene.stage, video); // textures made, caches warm

    std::vector<double> cpu, mainCpu, wall;
    int frame = 0;
    for (auto _ : state) {
        const double c0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID), m0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const auto w0 = std::chrono::steady_clock::now();
        scene.step(frame++);
        screen.frame(*scene.stage, video);
        cpu.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - c0);
        mainCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - m0);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
    }
    state.counters["cpu_median_ms"] = percentile(cpu, 0.5);
    state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
    state.counters["main_cpu_median_ms"] = percentile(mainCpu, 0.5);
    state.counters["wall_median_ms"] = percentile(wall, 0.5);
    state.counters["wall_p99_ms"] = percentile(wall, 0.99);
    if (screen.draws() > 0) state.counters["draws"] = screen.draws();
    state.SetLabel(driver);
}

// The GPU renderers at both window sizes, 600 frames each.
void atBothSizes(benchmark::internal::Benchmark* b) {
    b->Args({1920, 1080})
        ->Args({480, 320})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(600)
        ->MeasureProcessCPUTime()
        ->UseRealTime();
}

BENCHMARK_CAPTURE(BM_BusyFrame, gles, "gles")->Apply(atBothSizes);
BENCHMARK_CAPTURE(BM_BusyFrame, sdl_opengl, "opengl")->Apply(atBothSizes);
BENCHMARK_CAPTURE(BM_BusyFrame, sdl_software, "software")
    ->Args({1920, 1080})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
