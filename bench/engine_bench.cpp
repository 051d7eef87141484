// Engine speed on the sim backend: the cost of one frame, and how much faster than real time a
// headless run goes.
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

} // namespace

BENCHMARK_MAIN();
