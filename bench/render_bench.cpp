// SPDX-License-Identifier: GPL-3.0-or-later
// What one frame of a busy screen costs the real renderer in a 1920 x 1080 window: a 700 x 380
// background, 30 rotating fading particles, 20 rising pictures, two animated 125 x 125 sprites
// and one masked group whose mask grows and shrinks. Vsync is off, so the figures are the work
// of drawing and presenting, not the wait for the screen. Needs a display (xvfb-run will do).
//
// Counters per frame: cpu_median_ms and cpu_p99_ms, the process's CPU time (every thread, so a
// software GL's rasteriser threads count); main_cpu_median_ms, the main thread's alone (the tree
// walk, SDL and the GL driver's front end); wall_median_ms and wall_p99_ms, the elapsed time.
#include "engine/display.h"
#include "engine/options.h"
#include "engine/sdl/sdl_backend.h"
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

std::shared_ptr<Bitmap> picture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b, bool round) {
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
            const double dx = (x + 0.5) / w - 0.5, dy = (y + 0.5) / h - 0.5;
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
    std::vector<std::shared_ptr<Image>> particles, risers;
    std::vector<std::shared_ptr<Sprite>> sprites;
    std::shared_ptr<Group> masked;

    BusyScene() {
        auto background = Image::create(picture(1400, 760, 90, 160, 220, false), 700, 380);
        background->x = 240;
        background->y = 160;
        stage->insert(background);

        auto spark = picture(64, 64, 255, 230, 120, true);
        for (int i = 0; i < 30; ++i) {
            auto p = Image::create(spark, 32, 32);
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
            auto piece = Image::create(picture(160, 160, 120, 255, 120, false), 80, 80);
            piece->x = (i % 2) * 80 - 40;
            piece->y = (i / 2) * 80 - 40;
            masked->insert(piece);
        }
        masked->mask = picture(200, 200, 255, 255, 255, true);
        stage->insert(masked);
    }

    void step(int frame) {
        for (std::size_t i = 0; i < particles.size(); ++i) {
            particles[i]->rotation = frame * 3.0 + i * 12;
            particles[i]->alpha = 0.5 + 0.5 * std::sin(frame * 0.1 + i);
        }
        for (auto& r : risers)
            r->y = r->y < -40 ? 360 : r->y - 1.5;
        for (auto& s : sprites)
            s->setFrame(1 + frame / 4 % 8);
        masked->maskScaleX = masked->maskScaleY = 0.8 + 0.3 * std::sin(frame * 0.05);
    }
};

double cpuMs(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(q * (v.size() - 1) + 0.5))];
}

void BM_BusyFrame(benchmark::State& state, const char* driver) {
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    if (*driver) SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
    Options options;
    options.windowWidth = 1920;
    options.windowHeight = 1080;
    std::string error;
    auto backend = createSdlBackend(options, AppIdentity{"Nobbelo", {480, 320}}, error);
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    if (!backend) {
        state.SkipWithError(error.c_str());
        return;
    }
    BusyScene scene;
    Assets assets{"."};
    Trace trace;
    VideoView video(backend->videoDevice(), assets, trace);
    std::vector<InputEvent> ignored;
    for (int i = 0; i < 10; ++i)
        backend->present(*scene.stage, video); // textures made, caches warm

    std::vector<double> cpu, mainCpu, wall;
    int frame = 0;
    for (auto _ : state) {
        const double c0 = cpuMs(CLOCK_PROCESS_CPUTIME_ID), m0 = cpuMs(CLOCK_THREAD_CPUTIME_ID);
        const auto w0 = std::chrono::steady_clock::now();
        scene.step(frame++);
        backend->pollInput(ignored);
        backend->present(*scene.stage, video);
        cpu.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - c0);
        mainCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - m0);
        wall.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
        ignored.clear();
    }
    state.counters["cpu_median_ms"] = percentile(cpu, 0.5);
    state.counters["cpu_p99_ms"] = percentile(cpu, 0.99);
    state.counters["main_cpu_median_ms"] = percentile(mainCpu, 0.5);
    state.counters["wall_median_ms"] = percentile(wall, 0.5);
    state.counters["wall_p99_ms"] = percentile(wall, 0.99);
    state.SetLabel(driver[0] ? driver : "default");
}

BENCHMARK_CAPTURE(BM_BusyFrame, default_renderer, "")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BusyFrame, software_renderer, "software")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
