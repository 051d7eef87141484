// SPDX-License-Identifier: GPL-3.0-or-later
// The sing-along in a real window: the app on the sdl backend, Danish, the bear's song, with FFmpeg
// decoding and SDL_mixer playing (the dummy driver where there is no sound card). Frames run in real
// time, but nothing is judged by the wall clock:
// - that pictures change and the song is heard is read from the screen and the mixer's output;
// - the pictures' timing is held against the sound: every picture the window takes is compared
//   with how much of the video's sound the mixer has put out at that moment (media time against
//   media time), so a slow or busy machine shows fewer pictures, never wrongly timed ones.
// For the whole-clip check the pack's video is swapped for a clip made here, whose sound is a
// steady tone from its first to its last sample, so that the sound put out can be counted exactly.
#include "app/frame/app.h"
#include "app/frame/navigation.h"
#include "app/games/sing/play_song.h"
#include "app/hud/hud.h"
#include "app/startup/app_root.h"
#include "app/startup/pelko.h"
#include "engine/runtime.h"
#include "engine/sdl/sdl_audio_mixer.h"
#include "engine/sdl/sdl_video.h"
#include "engine/trace.h"
#include "tests/sdl/media/clip_writer.h"
#include "tests/sdl/media/loud_frames.h"
#include "tests/sdl/media/song_pack.h"
#include "tests/sdl/media/video_sound_out.h"
#include "tests/sdl/sdl_window.h"
#include "tests/sdl/window_app.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using sdl_testing::pixelAt;
using sdl_testing::Rgb;

const std::string kVideo = "images_dk/sing/dk-bear.mp4";

// One picture the window took, and the sound put out at that moment.
struct Taken {
    double ptsMs;
    double soundOutMs;
};

class SingWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        av_log_set_level(AV_LOG_ERROR);
        dir_ = testmedia::makeTempDir("nobbelo-sing-window");
        testmedia::ClipOptions clip;
        clip.width = 354;
        clip.height = 162;
        clip.fps = kClipFps;
        clip.frames = kClipPictures;
        clip.busy = true;
        clipError_ = testmedia::writeClip((fs::path(dir_) / "tone.mp4").string(), clip);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static constexpr int kClipFps = 25;
    static constexpr int kClipPictures = 100;

    void open(const std::string& assets) {
        if (!fs::exists(fs::path(NOBBELO_HUD_WINDOW_PACK) / kVideo))
            GTEST_SKIP()
                << "the generated asset pack is missing; make it first (the nobbelo_asset_pack test)";
        SDL_TEST_OPEN_WINDOW(backend, 1136, 640, "");
        video_ = dynamic_cast<engine::SdlVideoDevice*>(&backend->videoDevice());
        ASSERT_TRUE(video_);
        // The window's own clock: the video really plays.
        win_.emplace(std::move(backend),
                     sdl_testing::WindowApp::Options{.assets = assets,
                                                     .language = "dk",
                                                     .seed = 5,
                                                     .name = "sing_window",
                                                     .fixedClock = false,
                                                     .trace = [this](const engine::Json& j) {
                                                         if (j.value("ev", "") == "video")
                                                             videoOps_.push_back(j.value("op", ""));
                                                     }});
        frames(2);
        std::string error;
        mixer_ = engine::SdlMixer::acquire(error);
        ASSERT_TRUE(mixer_) << error;
        app::App& app = win_->app();
        app.currentPackageId() = "bear";
        app::gotoScene(app, "play_song");
        frames(1);
    }

    void TearDown() override {
        if (video_) video_->setTakenListener({});
        win_.reset();
        mixer_.reset();
    }

    void frames(int n) { win_->frames(n); }
    bool until(const std::function<bool()>& condition, int maxFrames = 60 * 90) {
        return win_->until(condition, maxFrames);
    }
    bool videoPlaying() { return win_->rt().video().playing(); }

    std::shared_ptr<engine::Bitmap> shot(const std::string& name) { return win_->shot(name); }
    // Samples of a grid over the video's box.
    std::vector<Rgb> videoPixels(const engine::Bitmap& s) {
        const engine::Bounds b = win_->rt().video().box();
        std::vector<Rgb> out;
        for (int i = 1; i < 12; ++i)
            for (int k = 1; k < 8; ++k)
                out.push_back(pixelAt(s, win_->backend().screen(), b.xMin + b.width() * i / 12,
                                      b.yMin + b.height() * k / 8));
        return out;
    }

    static inline std::string dir_, clipError_;
    engine::SdlVideoDevice* video_ = nullptr; // the window's, owned by the runtime
    std::shared_ptr<engine::SdlMixer> mixer_;
    std::vector<std::string> videoOps_;
    std::optional<sdl_testing::WindowApp> win_;
};

bool differs(const Rgb& a, const Rgb& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) > 24;
}

TEST_F(SingWindowTest, ThePackagesVideoPlaysInTheFrameWithItsSongAndGoesWithTheScene) {
    open(NOBBELO_HUD_WINDOW_PACK);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(video_->isOpen()) << video_->lastError();
    EXPECT_TRUE(video_->hasSound());
    sdl_testing::LoudFrames loud(mixer_); // after the video's source, so it hears it

    ASSERT_TRUE(until([&] { return videoPlaying(); })) << "the video never started";
    std::mutex mutex;
    std::vector<double> taken;
    video_->setTakenListener([&](const engine::SdlVideoFrame& f) {
        std::lock_guard lock(mutex);
        taken.push_back(f.ptsMs);
    });
    const long loudBefore = loud.count();
    std::vector<std::vector<Rgb>> shots;
    for (int i = 0; i < 6; ++i) {
        frames(20);
        auto s = shot("playing_" + std::to_string(i));
        ASSERT_TRUE(s);
        shots.push_back(videoPixels(*s));
    }
    ASSERT_TRUE(videoPlaying());
    const long heard = loud.count() - loudBefore;

    // Pictures: never the black of an empty view, and not the same picture throughout.
    const Rgb black{0, 0, 0};
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const auto lit =
            std::count_if(shots[i].begin(), shots[i].end(), [&](const Rgb& p) { return differs(p, black); });
        EXPECT_GT(lit * 2, static_cast<long>(shots[i].size())) << "shot " << i << " shows no picture";
    }
    int changes = 0;
    for (std::size_t i = 1; i < shots.size(); ++i) {
        int changed = 0;
        for (std::size_t k = 0; k < shots[i].size(); ++k)
            changed += differs(shots[i][k], shots[i - 1][k]);
        changes += changed > 3;
    }
    EXPECT_GE(changes, 3) << "the pictures on screen hardly change";
    {
        std::lock_guard lock(mutex);
        ASSERT_GE(taken.size(), 3u);
        EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end())) << "pictures out of order";
    }
    // Sound: the song is loud nearly all the way; over the span watched the mixer put out a good
    // share of the pictures' time as loud sound.
    double watchedMs;
    {
        std::lock_guard lock(mutex);
        watchedMs = taken.back() - taken.front();
    }
    EXPECT_GT(static_cast<double>(heard), 0.5 * watchedMs / 1000 * mixer_->frequency())
        << "the song is not heard";

    // The exit: the view goes, its decoder thread with it, and nothing of it is drawn any more.
    win_->rt().inject(engine::KeyInput{engine::KeyEvent{"back", "up"}});
    frames(1);
    EXPECT_EQ(win_->rt().scenes().currentName(), "package_select");
    EXPECT_FALSE(video_->isOpen());
    EXPECT_FALSE(win_->rt().video().visible());
    frames(3);
    const auto after = shot("left");
    ASSERT_TRUE(after);
    int same = 0;
    const auto now = videoPixels(*after);
    for (std::size_t k = 0; k < now.size(); ++k)
        same += !differs(now[k], shots.back()[k]);
    EXPECT_LT(same * 2, static_cast<int>(now.size())) << "the video is still drawn after leaving";
}

TEST_F(SingWindowTest, OverAWholeClipEveryPictureShownMatchesTheSoundPutOutThenTheReplayPlaysItAgain) {
    if (!clipError_.empty()) GTEST_SKIP() << "cannot encode a test clip with this FFmpeg: " << clipError_;
    const std::string pack =
        sdl_testing::packWithSongVideo(NOBBELO_HUD_WINDOW_PACK, (fs::path(dir_) / "pack").string(), "dk",
                                       "bear", (fs::path(dir_) / "tone.mp4").string());
    ASSERT_NE(pack, "");
    open(pack);
    if (HasFatalFailure() || IsSkipped()) return;
    ASSERT_TRUE(video_->hasSound());

    sdl_testing::VideoSoundOut soundOut(mixer_);
    std::mutex mutex;
    std::vector<Taken> taken;
    video_->setTakenListener([&](const engine::SdlVideoFrame& f) {
        std::lock_guard lock(mutex);
        taken.push_back({f.ptsMs, soundOut.ms()});
    });
    // The intro line sounds before the video and must not count as the video's sound; in the
    // half second after it nothing sounds.
    auto speaking = [&] { return win_->app().pelko().HUD->getCurrentSpeakSound().has_value(); };
    ASSERT_TRUE(until(speaking));
    ASSERT_TRUE(until([&] { return !speaking(); }));
    ASSERT_FALSE(videoPlaying());
    const double lineOut = soundOut.ms();
    ASSERT_TRUE(until([&] { return videoPlaying(); }));
    ASSERT_TRUE(until([&] { return !videoPlaying(); })) << "the clip never ended";

    // Judged in media time: a picture belongs on screen from its time to the next picture's, and
    // when the window takes it the sound heard must meet that span (within 40 ms). A window that
    // falls behind takes fewer pictures, never pictures of another moment.
    const double frameMs = 1000.0 / kClipFps, bufferMs = mixer_->bufferMs();
    struct Judged {
        double worstMs = 0, meanLateMs = 0;
    };
    auto judge = [&](const std::vector<Taken>& shown, double soundBeforeMs) {
        Judged j;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            const double out = shown[i].soundOutMs - soundBeforeMs;
            const sdl_testing::HeardSpan heard = sdl_testing::heardSpan(out, bufferMs);
            const double drift = sdl_testing::pictureDrift(shown[i].ptsMs, frameMs, heard);
            j.worstMs = std::max(j.worstMs, drift);
            EXPECT_LT(drift, 40) << "picture at " << shown[i].ptsMs << " ms shown when " << out
                                 << " ms of its sound were out";
            j.meanLateMs += (heard.middleMs() - shown[i].ptsMs) / static_cast<double>(shown.size());
            if (i > 0) {
                EXPECT_GT(shown[i].ptsMs, shown[i - 1].ptsMs) << "a picture twice, or out of order";
            }
        }
        return j;
    };
    auto takenSoFar = [&] {
        std::lock_guard lock(mutex);
        return taken;
    };
    const std::vector<Taken> firstRun = takenSoFar();
    ASSERT_GE(firstRun.size(), 10u);
    const Judged j = judge(firstRun, lineOut);
    std::cout << "[ measured ] " << firstRun.size() << " of " << kClipPictures
              << " pictures shown; worst distance from the sound " << j.worstMs
              << " ms; a picture appeared on average " << j.meanLateMs << " ms after its time in the sound\n";

    // Then the replay button and the dolphin's invitation; once it has been said, a tap on the
    // button plays the clip again from its start, again in step with its sound.
    ASSERT_TRUE(until([&] {
        const auto* s = dynamic_cast<app::sing::PlaySong*>(win_->rt().scenes().current());
        return s && s->replayButton() && s->replayButton()->xScale == 1;
    }));
    ASSERT_TRUE(until([&] { return speaking(); }));
    ASSERT_TRUE(until([&] { return !speaking(); }));
    const double beforeReplay = soundOut.ms();
    {
        std::lock_guard lock(mutex);
        taken.clear();
    }
    win_->rt().inject(engine::TouchInput{engine::TouchPhase::Began, 1, 240, 160});
    frames(1);
    win_->rt().inject(engine::TouchInput{engine::TouchPhase::Ended, 1, 240, 160});
    frames(1);
    ASSERT_TRUE(videoPlaying());
    ASSERT_TRUE(until([&] { return !videoPlaying(); })) << "the replay never ended";
    const std::vector<Taken> replay = takenSoFar();
    ASSERT_GE(replay.size(), 10u);
    EXPECT_LT(replay.front().ptsMs, firstRun.back().ptsMs) << "the replay did not go back to the start";
    judge(replay, beforeReplay);
}

} // namespace
