// SPDX-License-Identifier: GPL-3.0-or-later
// The fixed clock over a real backend: what the app sees of time is the frame count and the files'
// durations, whatever the real backend's clock and devices say, while the real devices still get
// every request. The real backend here is a stand-in that records what reaches it, whose own clock
// runs 100 ms a frame (a machine so busy it draws six frames a second) and whose devices never
// report an end.
#include "engine/media_probe.h"
#include "engine/runtime.h"
#include "engine/sim/fixed_clock_backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

const std::string kFixtures = NOBBELO_FIXTURES;

// One log shared by reference between the window and its two recording devices, so a test reads
// every request in the order it came, audio and video apart. It has to outlive whatever was built
// on it.
struct Requests {
    std::vector<std::string> audio, video;
    int presented = 0;
};

// Each call becomes a line of text in the log. The completion callback given to start() is dropped
// unused, so an end that the app hears of cannot have come from this device.
class RecordingAudio : public AudioDevice {
public:
    explicit RecordingAudio(Requests& r) : r_(r) {}
    std::unique_ptr<DeviceSound> load(const std::string& file, bool) override {
        // Keeps what follows the last slash: "sounds/beep.mp3" is logged as "load beep.mp3". With
        // no slash, npos + 1 wraps to 0 and the whole name stays.
        r_.audio.push_back("load " + file.substr(file.rfind('/') + 1));
        return std::make_unique<DeviceSound>();
    }
    bool start(DeviceSound&, int channel, int loops, double volume, std::function<void(bool)>) override {
        // The volume is cut, not rounded, to a whole percentage: 0.5 gives 50, but 0.29 would give
        // 28, since the product falls just short of 29. Volumes that are exact in binary keep the
        // expected lines plain.
        r_.audio.push_back("start " + std::to_string(channel) + " loops " + std::to_string(loops) +
                           " volume " + std::to_string(int(volume * 100)));
        return true;
    }
    void stop(int channel) override { r_.audio.push_back("stop " + std::to_string(channel)); }
    void setVolume(int channel, double volume) override {
        r_.audio.push_back("volume " + std::to_string(channel) + " " + std::to_string(int(volume * 100)));
    }
    void rewind(DeviceSound&) override { r_.audio.push_back("rewind"); }

private:
    Requests& r_;
};

// Like the audio device, it says yes to every request and logs it; play() drops its callback, so
// the clip is never reported as ended from here.
class RecordingVideo : public VideoDevice {
public:
    explicit RecordingVideo(Requests& r) : r_(r) {}
    bool open(const std::string& file) override {
        r_.video.push_back("open " + file.substr(file.rfind('/') + 1));
        return true;
    }
    void close() override { r_.video.push_back("close"); }
    void play(std::function<void()>) override { r_.video.push_back("play"); }
    void pause() override { r_.video.push_back("pause"); }
    void seekToStart() override { r_.video.push_back("seek"); }

private:
    Requests& r_;
};

// Its clock moves only in waitForNextFrame(), by 100 ms each time. Sixty waits make 6000 ms here
// against the 1000 ms that sixty frames are to the app, so a time taken from the wrong clock
// stands out.
class BusyWindow : public Backend {
public:
    explicit BusyWindow(Requests& r) : r_(r), audio_(r), video_(r) {}
    std::string platformName() const override { return "Linux"; }
    bool isSimulator() const override { return true; }
    ScreenMetrics screen() const override { return ScreenMetrics::fit(480, 320, {480, 320}); }
    double now() const override { return wall_; }
    void waitForNextFrame() override { wall_ += 100; }
    void pollInput(std::vector<InputEvent>&) override {}
    void present(const Group&, const VideoView&) override { ++r_.presented; }
    std::shared_ptr<Bitmap> captureScreen() override { return nullptr; }
    AudioDevice& audioDevice() override { return audio_; }
    VideoDevice& videoDevice() override { return video_; }
    void openURL(const std::string&) override {}

private:
    Requests& r_;
    double wall_ = 0;
    RecordingAudio audio_;
    RecordingVideo video_;
};

// The expected lengths come from the fixture itself, so replacing a file needs no change in the
// tests. value() is taken without a check: the path must name a file that can be probed.
double durationOf(const std::string& path) {
    return probeMedia(kFixtures + "/" + path).value().durationMs;
}

RuntimeConfig fixtures() {
    RuntimeConfig c;
    c.assetDir = kFixtures;
    return c;
}

// The order of the members matters: the runtime is built from the log and the trace, so both come
// first, and it is destroyed before them, while its devices can still write to the log.
struct FixedClockRun {
    Requests requests;
    Trace trace;
    // The busy window sits inside the fixed clock, which is the only backend the runtime is given,
    // so the runtime's requests pass through the clock before they reach the recorders.
    Runtime rt{std::make_unique<FixedClockBackend>(std::make_unique<BusyWindow>(requests)), fixtures(),
               trace};
};

} // namespace

TEST(FixedClock, TimersAndFramesFollowTheFrameCountNotTheWindowsClock) {
    FixedClockRun run;
    std::vector<double> fired;
    // Due every 500 ms, twice. A frame is 1000 / 60 ms, so the 30th ends at 500 ms and the 60th at
    // 1000 ms.
    run.rt.startTimer(
        500, [&] { fired.push_back(run.rt.now()); }, 2);
    run.rt.advance(1000);
    // The tolerance covers only the rounding of adding up frame times; being a whole frame out
    // would miss by more than 16 ms.
    EXPECT_NEAR(run.rt.now(), 60 * 1000.0 / 60, 1e-9);
    EXPECT_EQ(run.requests.presented, 60);
    ASSERT_EQ(fired.size(), 2u);
    EXPECT_NEAR(fired[0], 30 * 1000.0 / 60, 1e-9); // the first frame at or past 500 ms
    EXPECT_NEAR(fired[1], 60 * 1000.0 / 60, 1e-9);
}

TEST(FixedClock, ASoundEndsAfterItsFilesDurationAndStillReachesTheRealMixer) {
    FixedClockRun run;
    const double d = durationOf("sounds/beep.mp3");
    // Three frames at least. With a length near zero, a sound that ended at once would also fall
    // within the bounds checked below.
    ASSERT_GT(d, 50);
    SoundHandle beep = run.rt.audio().loadSound("sounds/beep.mp3");
    ASSERT_TRUE(beep);
    std::vector<std::pair<double, bool>> ends;
    const double start = run.rt.now();
    run.rt.audio().play(beep,
                        PlayRequest{.channel = 3, .loops = 1, .onComplete = [&](const AudioCompletion& c) {
                                        ends.emplace_back(run.rt.now(), c.completed);
                                    }});
    run.rt.audio().setVolume(3, 0.5);
    // The 100 ms on top are six more frames: enough for the end to be delivered, and for a second,
    // mistaken one to show in the count.
    run.rt.advance(2 * d + 100);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_TRUE(ends[0].second);
    // Two passes: delivered at the start of the first frame after the clock passed their end.
    EXPECT_GE(ends[0].first - start, 2 * d);
    EXPECT_LE(ends[0].first - start, 2 * d + 2 * 1000.0 / 60);
    // The whole list is compared, so it also shows that a natural end sends the mixer no stop.
    EXPECT_EQ(run.requests.audio,
              (std::vector<std::string>{"load beep.mp3", "start 3 loops 1 volume 100", "volume 3 50"}));

    // A stop reaches the mixer and ends the playback at once, as stopped.
    run.rt.audio().play(beep, PlayRequest{.channel = 3, .onComplete = [&](const AudioCompletion& c) {
                                              ends.emplace_back(run.rt.now(), c.completed);
                                          }});
    run.rt.audio().stop(3);
    // One frame is run before looking, so the check does not depend on whether the callback runs
    // inside stop() or at the next frame.
    run.rt.advance(1000.0 / 60);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_FALSE(ends[1].second);
    // Only the last line is compared, because the second play has added its own before it.
    EXPECT_EQ(run.requests.audio.back(), "stop 3");
}

TEST(FixedClock, AVideoEndsAfterItsFilesDurationAndStillReachesTheRealPlayer) {
    FixedClockRun run;
    const double d = durationOf("videos/clip.mp4");
    ASSERT_TRUE(run.rt.video().load("videos/clip.mp4"));
    // No time of the run is negative, so below zero means that the clip has not ended yet.
    double endedAt = -1;
    run.rt.video().setOnEnded([&] { endedAt = run.rt.now(); });
    const double start = run.rt.now();
    run.rt.video().play();
    // Stopping half way catches an end that comes too early; the second advance goes 100 ms past
    // the length, to leave room for its delivery.
    run.rt.advance(d / 2);
    EXPECT_LT(endedAt, 0);
    run.rt.advance(d / 2 + 100);
    EXPECT_GE(endedAt - start, d);
    EXPECT_LE(endedAt - start, d + 2 * 1000.0 / 60);
    // Nothing follows "play": reaching the end sends the real player no pause, close or seek.
    EXPECT_EQ(run.requests.video, (std::vector<std::string>{"open clip.mp4", "play"}));
}
