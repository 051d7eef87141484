// SPDX-License-Identifier: GPL-3.0-or-later
// Engine speed on the sim backend: the cost of one frame, how much faster than real time a
// headless run goes, and the cost of the script's screen dump.
#include "engine/drawn_tree.h"
#include "engine/runtime.h"
#include "engine/sim/sim_backend.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>

using namespace engine;

namespace {

struct Bench {
    Trace trace;
    std::unique_ptr<Runtime> rt;
    Bench() { rt = std::make_unique<Runtime>(std::make_unique<SimBackend>(), RuntimeConfig{}, trace); }
};

// A transition that starts over whenever it ends, so that a fixed number keep running.
void keepMoving(Runtime& rt, const DisplayPtr& o, int i) {
    TransitionParams p;
    p.to = {{Prop::X, double((i * 37) % 480)}, {Prop::Rotation, double(i * 11 % 360)}, {Prop::Alpha, 0.5}};
    p.time = 500 + (i % 7) * 100;
    p.easing = easing::inOutQuad;
    p.onComplete = [&rt, w = std::weak_ptr(o), i] {
        if (auto obj = w.lock()) keepMoving(rt, obj, i + 1);
    };
    rt.transitionTo(o, p);
}

void populate(Runtime& rt, int objects, int transitions, int timers) {
    auto g = rt.newGroup();
    std::vector<DisplayPtr> all;
    for (int i = 0; i < objects; ++i) {
        auto r = rt.newRect(i % 480, (i * 7) % 320, 20, 20, g.get());
        r->addTouchListener([](TouchEvent&) { return false; });
        all.push_back(r);
    }
    for (int i = 0; i < transitions; ++i)
        keepMoving(rt, all[i % all.size()], i);
    for (int i = 0; i < timers; ++i)
        rt.startTimer(
            100 + i * 10, [] {}, 0);
}

void BM_EngineFrame(benchmark::State& state) {
    Bench b;
    populate(*b.rt, 200, 100, 30);
    for (auto _ : state) {
        b.rt->advance(SimBackend::kFrameMs);
    }
    state.SetLabel("200 objects, 100 transitions, 30 timers");
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

// Virtual seconds per wall second for a scene of a few dozen moving objects.
void BM_HeadlessSpeed(benchmark::State& state) {
    double virtualMs = 0, wallMs = 0;
    for (auto _ : state) {
        Bench b;
        populate(*b.rt, 40, 40, 5);
        const auto start = std::chrono::steady_clock::now();
        b.rt->advance(60000);
        wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        virtualMs += 60000;
    }
    state.counters["x_real_time"] = virtualMs / wallMs;
}
BENCHMARK(BM_HeadlessSpeed)->Unit(benchmark::kMillisecond)->Iterations(3);

// The busiest frame of the home screen draws 20 objects: two full-screen backgrounds, four fish
// and the two characters on sprite sheets, four buttons of the menu and the HUD, eight rising
// bubbles; a dozen more are hidden. This builds that tree `range(0)` times over (1: the home
// screen; 10: a screen ten times as busy), the HUD's part under a mask, and times one dump: the
// list of what is drawn, formatted and written as one trace line, as a run writes it.
void BM_DumpBusyFrame(benchmark::State& state) {
    const int times = static_cast<int>(state.range(0));
    Bench b;
    Runtime& rt = *b.rt;
    auto picture = std::make_shared<Bitmap>(16, 16, std::vector<std::uint8_t>(16 * 16 * 4, 255));
    picture->path = "images/menu/menu-front-bubble.png";
    auto sheet = std::make_shared<ImageSheet>();
    sheet->bitmap = std::make_shared<Bitmap>(64, 64, std::vector<std::uint8_t>(64 * 64 * 4, 255));
    sheet->contentWidth = sheet->contentHeight = 64;
    for (int i = 0; i < 16; ++i)
        sheet->frames.push_back({(i % 4) * 16, (i / 4) * 16, 16, 16});
    auto image = [&](Group& parent, double x, double y, double size) {
        auto img = Image::create(picture, size, size);
        img->x = x;
        img->y = y;
        parent.insert(img);
        return img;
    };
    auto scene = rt.newGroup(&rt.sceneLayer());
    auto hud = rt.newGroup();
    hud->mask = picture;
    auto bubbles = rt.newGroup(hud.get());
    for (int k = 0; k < times; ++k) {
        image(*scene, 240, 160, 700);
        auto fish = rt.newGroup(scene.get());
        for (int i = 0; i < 6; ++i) {
            auto sp = rt.newSprite(sheet, {{"swim", 1, 16, 1000, 0}}, fish.get());
            sp->x = i * 70 + k;
            sp->y = 80 + i % 3 * 10;
            sp->xScale = i % 2 ? -1 : 1;
            sp->name = "fish_" + std::to_string(i);
        }
        image(*scene, 240, 160, 700);
        for (int i = 0; i < 4; ++i)
            image(*hud, i * 120, 25, 41)->rotation = i * 5;
        for (int i = 0; i < 20; ++i)
            image(*bubbles, (i * 37) % 480, (i * 53) % 320, 10 + i % 10)->isVisible = i < 8;
    }
    Trace file;
    file.open("/dev/null");
    file.setClock([&rt] { return rt.now(); });
    std::size_t drawn = 0;
    for (auto _ : state) {
        Json objects = drawnObjects(rt.stage(), rt.video());
        drawn = objects.size();
        file.write("tree", {{"objects", std::move(objects)}});
    }
    state.SetLabel(std::to_string(drawn) + " objects drawn, " + std::to_string(12 * times) + " hidden");
}
BENCHMARK(BM_DumpBusyFrame)->Arg(1)->Arg(10)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
