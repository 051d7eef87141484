// SPDX-License-Identifier: GPL-3.0-or-later
// The sdl backend's media: how fast FFmpeg decodes a video of the app's size into RGBA, what
// opening one costs the main thread, and how long a tap sound takes to reach the mixer.
#include "engine/sdl/media_decoder.h"
#include "engine/sdl/sdl_audio.h"
#include "engine/sdl/sdl_audio_mixer.h"
#include "engine/sdl/sdl_video.h"
#include "tests/sdl/media/clip_writer.h"

#include <SDL_audio.h>
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A 10 s clip of the sing-along's shape (640 x 294, 25 pictures a second, with sound), made once
// and removed at exit.
struct SongClip {
    SongClip() {
        av_log_set_level(AV_LOG_ERROR);
        dir = testmedia::makeTempDir("nobbelo-media-bench");
        testmedia::ClipOptions o;
        o.width = 640;
        o.height = 294;
        o.frames = 250;
        o.busy = true;
        const std::string path = (std::filesystem::path(dir) / "song.mp4").string();
        if (!dir.empty() && testmedia::writeClip(path, o).empty()) file = path;
    }
    ~SongClip() {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }
    std::string dir, file;
};

const std::string& songClip() {
    static const SongClip clip;
    return clip.file;
}

void BM_DecodeSongClipToRgba(benchmark::State& state) {
    if (songClip().empty()) return state.SkipWithError("cannot encode the clip");
    const engine::MediaAudioFormat format{44100, 2, AUDIO_S16SYS};
    std::int64_t pictures = 0;
    for (auto _ : state) {
        std::string error;
        auto decoder = engine::MediaDecoder::open(songClip(), &format, error);
        std::vector<engine::MediaPicture> out;
        std::vector<engine::MediaSound> sound;
        bool more = true;
        while (more) {
            more = decoder->step(out, sound);
            pictures += static_cast<std::int64_t>(out.size());
            for (auto& p : out)
                decoder->recycle(std::move(p.rgba));
            out.clear();
            sound.clear();
        }
    }
    state.counters["pictures/s"] =
        benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodeSongClipToRgba)->Unit(benchmark::kMillisecond)->UseRealTime();

// What open() costs the main thread (reading the header; decoding starts on the decoder thread).
void BM_OpenVideoOnTheMainThread(benchmark::State& state) {
    if (songClip().empty()) return state.SkipWithError("cannot encode the clip");
    std::string error;
    auto video = engine::createSdlVideoDevice(error);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!video->open(songClip())) return state.SkipWithError("cannot open the clip");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - t0).count());
        video->close();
    }
}
BENCHMARK(BM_OpenVideoOnTheMainThread)->Unit(benchmark::kMillisecond)->UseManualTime();

// From start() to the first mixer callback whose output carries the sound: the part of a tap's
// latency that is ours (the sound card's own buffer comes on top).
// On a machine without a sound card this is SDL's dummy driver, which paces like a real one.
void BM_SoundStartToMixer(benchmark::State& state) {
    const std::string dir = testmedia::makeTempDir("nobbelo-media-bench-tap");
    const std::string tap = (std::filesystem::path(dir) / "tap.wav").string();
    testmedia::writeTone(tap, 0.05);
    std::string error;
    auto mixer = engine::SdlMixer::acquire(error);
    auto device = engine::createSdlAudioDevice(error);
    if (!mixer || !device) return state.SkipWithError("no audio");
    auto sound = device->load(tap, false);
    std::atomic<bool> armed{false};
    std::atomic<Clock::rep> heard{0};
    const int id = mixer->addPostmix([&](std::uint8_t* stream, int bytes) {
        if (!armed) return;
        const auto* s = reinterpret_cast<const std::int16_t*>(stream);
        for (int i = 0; i < bytes / 2; ++i)
            if (std::abs(s[i]) > 300) {
                heard = Clock::now().time_since_epoch().count();
                armed = false;
                return;
            }
    });
    std::vector<double> times;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        armed = true;
        const auto t0 = Clock::now();
        device->start(*sound, 1, 0, 1.0, [&](bool) { done = true; });
        while (armed)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        const double s =
            std::chrono::duration<double>(Clock::duration(heard.load()) - t0.time_since_epoch()).count();
        times.push_back(s * 1000);
        state.SetIterationTime(s);
        while (!done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    mixer->removePostmix(id);
    std::sort(times.begin(), times.end());
    auto at = [&](double q) {
        return times.empty() ? 0.0 : times[std::size_t(q * double(times.size() - 1) + 0.5)];
    };
    state.counters["median_ms"] = at(0.5);
    state.counters["p90_ms"] = at(0.9);
    state.counters["worst_ms"] = at(1);
    state.counters["buffer_ms"] = mixer->bufferMs();
    state.SetLabel(mixer->driver());
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SoundStartToMixer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(40);

} // namespace

BENCHMARK_MAIN();
