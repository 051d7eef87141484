// SPDX-License-Identifier: GPL-3.0-or-later
// The sing-along's video in a 1920 x 1080 window, the whole app drawing (frame, instruments, the
// HUD) and the song playing through SDL_mixer (the dummy driver where there is no sound card):
// how many of the clip's pictures reach the screen, how many are dropped, and how far the pictures
// shown stand from the sound. Needs a display (scripts/with-display.sh) and the generated pack.
//
// BM_PackSongVideo: the pack's bear video in Danish, from the first picture to the end.
//   pictures_in_clip, pictures_shown, dropped (never on screen), repeated (taken twice; the
//   frame rate alone makes each picture stay on screen for several frames, which is not counted),
//   frame_median_ms and frame_p99_ms (the window's frames while the video plays).
// BM_ToneClipSync: the same scene with a 25 pictures a second clip whose sound is a steady tone, so
//   that the sound put out can be counted exactly: worst_drift_ms (how far the sound heard when a
//   picture was taken stands outside that picture's span on screen) and mean_late_ms (how long
//   after its time in the sound a picture was taken), besides the picture counts.
#include "app/frame/app.h"
#include "app/frame/app_config.h"
#include "app/frame/navigation.h"
#include "app/hud/hud.h"
#include "app/startup/app_root.h"
#include "app/startup/pelko.h"
#include "engine/options.h"
#include "engine/runtime.h"
#include "engine/sdl/media_decoder.h"
#include "engine/sdl/sdl_audio_mixer.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/sdl/sdl_video.h"
#include "engine/trace.h"
#include "tests/sdl/media/clip_writer.h"
#include "tests/sdl/media/song_pack.h"
#include "tests/sdl/media/video_sound_out.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kPack = NOBBELO_BENCH_PACK;
const std::string kVideo = "images_dk/sing/dk-bear.mp4";

struct Taken {
    double ptsMs;
    double soundOutMs;
};

// The app in a window of its own, on the sing-along with the bear's song.
class SongWindow {
public:
    SongWindow(const std::string& assets, std::string& error) {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::Options options;
        options.windowWidth = 1920;
        options.windowHeight = 1080;
        auto backend = engine::createSdlBackend(options, app::appIdentity(), error);
        if (!backend) return;
        backend_ = backend.get();
        video_ = dynamic_cast<engine::SdlVideoDevice*>(&backend_->videoDevice());
        engine::RuntimeConfig rc;
        rc.assetDir = assets;
        rc.documentsDir = (fs::temp_directory_path() / "nobbelo-sing-bench-documents").string();
        rt_ = std::make_unique<engine::Runtime>(std::move(backend), rc, trace_);
        app::AppConfig config;
        config.language = "dk";
        config.seed = 3;
        root_ = std::make_unique<app::AppRoot>(*rt_, config);
        frames(2);
        mixer_ = engine::SdlMixer::acquire(error);
        app::App& app = root_->app();
        app.currentPackageId() = "bear";
        app::gotoScene(app, "play_song");
        frames(1);
    }
    ~SongWindow() {
        if (video_) video_->setTakenListener({});
        root_.reset();
        rt_.reset();
    }
    bool ok() const { return root_ && video_ && mixer_; }

    void frames(int n) {
        for (int i = 0; i < n && !rt_->quitting(); ++i) {
            backend_->waitForNextFrame();
            rt_->step();
        }
    }
    bool until(const std::function<bool()>& condition, int maxFrames = 60 * 120) {
        for (int i = 0; i < maxFrames && !condition() && !rt_->quitting(); ++i)
            frames(1);
        return condition();
    }
    bool playing() { return rt_->video().playing(); }
    bool speaking() { return root_->app().pelko().HUD->getCurrentSpeakSound().has_value(); }

    engine::SdlVideoDevice& video() { return *video_; }
    const std::shared_ptr<engine::SdlMixer>& mixer() const { return mixer_; }

private:
    engine::Backend* backend_ = nullptr;
    engine::SdlVideoDevice* video_ = nullptr;
    std::shared_ptr<engine::SdlMixer> mixer_;
    engine::Trace trace_;
    std::unique_ptr<engine::Runtime> rt_;
    std::unique_ptr<app::AppRoot> root_;
};

struct Playthrough {
    std::vector<Taken> taken;
    std::vector<double> frameMs; // the window's frames while the video played
    double lineOutMs = 0;        // sound put out before the video (the intro line)
};

// From the end of the intro line to the end of the video.
bool playThrough(SongWindow& w, const sdl_testing::VideoSoundOut* soundOut, Playthrough& p) {
    std::mutex mutex;
    w.video().setTakenListener([&](const engine::SdlVideoFrame& f) {
        std::lock_guard lock(mutex);
        p.taken.push_back({f.ptsMs, soundOut ? soundOut->ms() : 0});
    });
    if (!w.until([&] { return w.speaking(); }) || !w.until([&] { return !w.speaking(); })) return false;
    if (soundOut) p.lineOutMs = soundOut->ms();
    if (!w.until([&] { return w.playing(); })) return false;
    while (w.playing()) {
        const auto t0 = Clock::now();
        w.frames(1);
        p.frameMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    w.video().setTakenListener({});
    return true;
}

double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(std::min<double>(v.size() - 1, std::floor(q * v.size())))];
}

void countPictures(benchmark::State& state, const Playthrough& p, double clipFrameMs, double clipMs) {
    const double inClip = std::round(clipMs / clipFrameMs);
    double dropped = 0, repeated = 0;
    double previous = -clipFrameMs;
    for (const Taken& t : p.taken) {
        if (t.ptsMs <= previous) {
            ++repeated;
            continue;
        }
        dropped += std::max(0.0, std::round((t.ptsMs - previous) / clipFrameMs) - 1);
        previous = t.ptsMs;
    }
    dropped += std::max(0.0, std::round((clipMs - previous) / clipFrameMs) - 1);
    state.counters["pictures_in_clip"] = inClip;
    state.counters["pictures_shown"] = static_cast<double>(p.taken.size()) - repeated;
    state.counters["dropped"] = dropped;
    state.counters["repeated"] = repeated;
    state.counters["frame_median_ms"] = percentile(p.frameMs, 0.5);
    state.counters["frame_p99_ms"] = percentile(p.frameMs, 0.99);
}

struct ClipTiming {
    double frameMs = 0, durationMs = 0;
};
ClipTiming clipTiming(const std::string& file) {
    std::string error;
    auto decoder = engine::MediaDecoder::open(file, nullptr, error);
    if (!decoder) return {};
    return {decoder->frameMs(), decoder->durationMs()};
}

void BM_PackSongVideo(benchmark::State& state) {
    av_log_set_level(AV_LOG_ERROR);
    const ClipTiming clip = clipTiming((fs::path(kPack) / kVideo).string());
    if (clip.frameMs <= 0) return state.SkipWithError("the pack's video is missing; make the pack first");
    for (auto _ : state) {
        std::string error;
        SongWindow w(kPack, error);
        if (!w.ok()) return state.SkipWithError(("no window: " + error).c_str());
        Playthrough p;
        if (!playThrough(w, nullptr, p)) return state.SkipWithError("the video never played to its end");
        countPictures(state, p, clip.frameMs, clip.durationMs);
    }
}
BENCHMARK(BM_PackSongVideo)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_ToneClipSync(benchmark::State& state) {
    av_log_set_level(AV_LOG_ERROR);
    const std::string dir = testmedia::makeTempDir("nobbelo-sing-bench");
    testmedia::ClipOptions options;
    options.width = 354;
    options.height = 162;
    options.fps = 25;
    options.frames = 250;
    options.busy = true;
    const std::string file = (fs::path(dir) / "tone.mp4").string();
    if (const std::string e = testmedia::writeClip(file, options); !e.empty())
        return state.SkipWithError(("cannot encode the clip: " + e).c_str());
    const std::string pack =
        sdl_testing::packWithSongVideo(kPack, (fs::path(dir) / "pack").string(), "dk", "bear", file);
    const ClipTiming clip = clipTiming(file);
    for (auto _ : state) {
        std::string error;
        SongWindow w(pack, error);
        if (!w.ok()) return state.SkipWithError(("no window: " + error).c_str());
        sdl_testing::VideoSoundOut soundOut(w.mixer());
        Playthrough p;
        if (!playThrough(w, &soundOut, p)) return state.SkipWithError("the video never played to its end");
        countPictures(state, p, clip.frameMs, clip.durationMs);
        double worst = 0, late = 0;
        const double bufferMs = w.mixer()->bufferMs();
        for (const Taken& t : p.taken) {
            const double out = t.soundOutMs - p.lineOutMs;
            const sdl_testing::HeardSpan heard = sdl_testing::heardSpan(out, bufferMs);
            worst = std::max(worst, sdl_testing::pictureDrift(t.ptsMs, clip.frameMs, heard));
            late += heard.middleMs() - t.ptsMs;
        }
        state.counters["worst_drift_ms"] = worst;
        state.counters["mean_late_ms"] = p.taken.empty() ? 0 : late / static_cast<double>(p.taken.size());
    }
    fs::remove_all(dir);
}
BENCHMARK(BM_ToneClipSync)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
