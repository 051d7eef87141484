// SPDX-License-Identifier: GPL-3.0-or-later
// The sdl video device through the real FFmpeg and SDL_mixer (dummy driver where no sound card
// exists), on clips encoded at test time whose pictures carry their number as a colour.
// Durations are never asserted: the tests wait for events and look at what was shown.
#include "engine/assets.h"
#include "engine/sdl/media_clock.h"
#include "engine/sdl/media_decoder.h"
#include "engine/sdl/sdl_audio_mixer.h"
#include "engine/sdl/sdl_video.h"
#include "engine/trace.h"
#include "engine/video.h"
#include "tests/sdl/media/clip_writer.h"
#include "tests/sdl/media/loud_frames.h"

#include <SDL_audio.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace {

using engine::SdlVideoDevice;
using engine::SdlVideoFrame;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The pictures are numbered 0 to 24, so kPictures - 1 is the number of the last one. The sound
// test's 1.0 seconds and the decoder test's 40 ms steps rest on the same figures.
constexpr int kPictures = 25; // one second at 25 pictures a second

// One entry per picture taken, in the order taken. Tests remember an index into the list and judge
// the part after it.
struct Shown {
    std::uint64_t serial;
    int number; // read back from the picture's colour
    double ptsMs;
    int width, height;
    bool colourMatches; // all three channels near the colour of its number
};

// What a frame loop would put on screen: update, then take the picture due.
class Screen {
public:
    explicit Screen(SdlVideoDevice& video) : video_(video) {}

    // Adds at most one entry per call. When no picture is due, takeFrame returns false and the
    // list stays as it was.
    void step() {
        video_.update(0);
        if (!video_.takeFrame(frame_)) return;
        // Byte offset of the middle pixel, four bytes to a pixel and rows without padding. For a
        // 64 by 36 picture that is (18 * 64 + 32) * 4 = 4736.
        const std::size_t centre =
            (static_cast<std::size_t>(frame_.height / 2) * frame_.width + frame_.width / 2) * 4;
        const std::uint8_t* p = &frame_.rgba[centre];
        // The number comes from the red channel alone. The colour that belongs to that number is
        // then compared on all three channels, so a picture with wrong green or blue still fails.
        // The margin of 6 allows for small colour changes from encoding and conversion.
        const int n = testmedia::pictureNumber(p[0]);
        const testmedia::Rgb want = testmedia::pictureColour(n);
        const bool matches =
            std::abs(p[0] - want.r) <= 6 && std::abs(p[1] - want.g) <= 6 && std::abs(p[2] - want.b) <= 6;
        shown.push_back({frame_.serial, n, frame_.ptsMs, frame_.width, frame_.height, matches});
    }
    // The deadline only keeps a broken build from hanging.
    template <class Done> bool runUntil(Done done) {
        const auto giveUp = Clock::now() + std::chrono::seconds(20);
        while (!done()) {
            if (Clock::now() > giveUp) return false;
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The condition can come true after the last step has looked for a picture. One more step
        // records a picture that is still waiting, which matters where the last number is checked.
        step();
        return true;
    }
    // Steps for a fixed span without waiting for an event. Tests use it to give an unwanted
    // picture or a second end time to turn up.
    void runFor(std::chrono::milliseconds span) {
        const auto until = Clock::now() + span;
        while (Clock::now() < until) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Gives -1 before the first picture, so a wait such as lastNumber() >= 3 does not end early on
    // an empty list.
    int lastNumber() const { return shown.empty() ? -1 : shown.back().number; }

    std::vector<Shown> shown;

private:
    // Not owned, so the device must outlive the Screen. The device may be closed and opened again
    // meanwhile, and the list then carries on across both files.
    SdlVideoDevice& video_;
    SdlVideoFrame frame_;
};

// Pictures shown from `from` on: numbered, sized and ordered as the clip has them.
void expectInOrder(const std::vector<Shown>& shown, std::size_t from, int firstNumber, int lastNumber) {
    // Guards the indexing below. A fatal failure here leaves only this helper, and the calling
    // test goes on.
    ASSERT_LT(from, shown.size());
    EXPECT_EQ(shown[from].number, firstNumber);
    EXPECT_EQ(shown.back().number, lastNumber);
    // Numbers must rise but need not be consecutive: 0, 1, 3 passes, so a slow machine may skip
    // pictures. The first and last are checked above and may not be skipped.
    for (std::size_t i = from; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].width, 64);
        EXPECT_EQ(shown[i].height, 36);
        EXPECT_TRUE(shown[i].colourMatches) << "picture " << shown[i].number;
        // The entry before `from` may belong to an earlier run with a higher number, say 10 before
        // a seek and 0 after it, so it is not compared.
        if (i > from) {
            EXPECT_GT(shown[i].serial, shown[i - 1].serial);
            EXPECT_GT(shown[i].number, shown[i - 1].number);
            EXPECT_GT(shown[i].ptsMs, shown[i - 1].ptsMs);
        }
    }
}

// The clips are written once for the whole suite, while each test gets a device of its own.
class SdlVideoTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The final 0 keeps a driver already set in the environment; the dummy is used only when
        // none is set.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        av_log_set_level(AV_LOG_ERROR);
        dir_ = testmedia::makeTempDir("nobbelo-sdl-video");
        ASSERT_NE(dir_, "");
        testmedia::ClipOptions clip;
        clip.frames = kPictures;
        // An empty string means the clip was written; otherwise it is the reason, and SetUp skips
        // the tests with it.
        skip_ = testmedia::writeClip(file("clip.mp4"), clip);
        clip.sound = false;
        // Tried only if the first clip succeeded, so the first reason is not overwritten.
        if (skip_.empty()) skip_ = testmedia::writeClip(file("silent.mp4"), clip);
        // A file with sound but no pictures, which the device must refuse to open.
        ASSERT_EQ(testmedia::writeTone(file("tone.mp3"), 0.2), "");
        std::ofstream(file("garbage.mp4"), std::ios::binary) << std::string(3000, '\x33');
        // Constructing the stream is enough to create the file, and it stays at zero bytes.
        std::ofstream(file("empty.mp4"), std::ios::binary);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static std::string file(const std::string& name) { return (fs::path(dir_) / name).string(); }

    void SetUp() override {
        // Skipping in SetUp also keeps the test body from running, so the tests below can use
        // device_ without checking it.
        if (!skip_.empty()) GTEST_SKIP() << "cannot encode a test clip with this FFmpeg: " << skip_;
        std::string error;
        device_ = engine::createSdlVideoDevice(error);
        ASSERT_TRUE(device_);
        ASSERT_EQ(error, "");
    }

    // The callback holds a reference, so n must still exist whenever it is called. The count is
    // atomic because the call may come from a thread other than the test's.
    std::function<void()> counter(std::atomic<int>& n) {
        return [&n] { ++n; };
    }

    static inline std::string dir_, skip_;
    std::unique_ptr<SdlVideoDevice> device_;
};

TEST_F(SdlVideoTest, PlaysToTheEndShowingItsPicturesInOrderAndEndsOnce) {
    // Runs with and without a sound track, since the end has to be found in both cases.
    for (auto [name, sound] : {std::pair{"clip.mp4", true}, {"silent.mp4", false}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(device_->open(file(name)));
        EXPECT_EQ(device_->hasSound(), sound);
        Screen screen(*device_);
        std::atomic<int> ended{0};
        device_->play(counter(ended));
        ASSERT_TRUE(screen.runUntil([&] { return ended > 0; }));
        expectInOrder(screen.shown, 0, 0, kPictures - 1);
        // A repeated end would arrive after the first one, so the count is checked only after some
        // further steps.
        screen.runFor(std::chrono::milliseconds(200));
        EXPECT_EQ(ended, 1);
    }
}

TEST_F(SdlVideoTest, SeekToStartGoesBackToTheFirstPictureAndPlaysOn) {
    ASSERT_TRUE(device_->open(file("clip.mp4")));
    Screen screen(*device_);
    std::atomic<int> ended{0};
    device_->play(counter(ended));
    // Playing up to picture 10 makes the seek visible: without it the next picture would be 11 or
    // later, not 0.
    ASSERT_TRUE(screen.runUntil([&] { return screen.lastNumber() >= 10; }));
    device_->seekToStart();
    // No step lies between the seek and this line, so each entry from here on was taken after the
    // seek. A leftover picture from before it would fail the check for number 0.
    const std::size_t mark = screen.shown.size();
    ASSERT_TRUE(screen.runUntil([&] { return ended > 0; }));
    expectInOrder(screen.shown, mark, 0, kPictures - 1);
    // The callback given to play before the seek stays in force, and going back does not count as
    // an end.
    EXPECT_EQ(ended, 1);
}

TEST_F(SdlVideoTest, PlayingAgainAfterTheEndStartsOverAndEndsAgain) {
    for (bool seekFirst : {true, false}) {
        SCOPED_TRACE(seekFirst ? "seek, then play" : "play only");
        ASSERT_TRUE(device_->open(file("clip.mp4")));
        Screen screen(*device_);
        std::atomic<int> first{0}, second{0};
        device_->play(counter(first));
        ASSERT_TRUE(screen.runUntil([&] { return first > 0; }));
        if (seekFirst) device_->seekToStart();
        // Taken before the second play, so the list from here must hold a whole run from 0 to 24.
        const std::size_t mark = screen.shown.size();
        device_->play(counter(second));
        ASSERT_TRUE(screen.runUntil([&] { return second > 0; }));
        expectInOrder(screen.shown, mark, 0, kPictures - 1);
        // The second run reports to its own callback only; the first count must not rise again.
        EXPECT_EQ(first, 1);
        EXPECT_EQ(second, 1);
    }
}

TEST_F(SdlVideoTest, PauseHoldsThePictureAndPlayGoesOnFromThere) {
    ASSERT_TRUE(device_->open(file("clip.mp4")));
    Screen screen(*device_);
    std::atomic<int> ended{0};
    device_->play(counter(ended));
    ASSERT_TRUE(screen.runUntil([&] { return screen.lastNumber() >= 5; }));
    device_->pause();
    const int held = screen.lastNumber();
    screen.runFor(std::chrono::milliseconds(300));
    EXPECT_LE(screen.lastNumber(), held + 1); // the picture due at the moment of the pause
    EXPECT_EQ(ended, 0);
    // The same counter is passed again, so the runs before and after the pause together must give
    // one end.
    device_->play(counter(ended));
    ASSERT_TRUE(screen.runUntil([&] { return ended > 0; }));
    // Checked from the very first entry: had play started over after the pause, the numbers would
    // fall back to 0 and break the rising order.
    expectInOrder(screen.shown, 0, 0, kPictures - 1);
}

TEST_F(SdlVideoTest, ClosingWhilePlayingEndsNothingAndTheNextFileStartsFresh) {
    ASSERT_TRUE(device_->open(file("clip.mp4")));
    Screen screen(*device_);
    std::atomic<int> first{0}, second{0};
    device_->play(counter(first));
    ASSERT_TRUE(screen.runUntil([&] { return screen.lastNumber() >= 3; }));
    device_->close();
    EXPECT_FALSE(device_->isOpen());
    // The size after closing is the baseline for the still period, and also the index where the
    // next file's pictures begin.
    const std::size_t mark = screen.shown.size();
    screen.runFor(std::chrono::milliseconds(200));
    EXPECT_EQ(screen.shown.size(), mark);
    EXPECT_EQ(first, 0);

    ASSERT_TRUE(device_->open(file("silent.mp4")));
    device_->play(counter(second));
    ASSERT_TRUE(screen.runUntil([&] { return second > 0; }));
    expectInOrder(screen.shown, mark, 0, kPictures - 1);
    // Entry mark - 1 exists because the wait above saw at least one picture. Serials must keep
    // rising across files, although numbers and times start again; expectInOrder does not compare
    // across this boundary.
    EXPECT_GT(screen.shown[mark].serial, screen.shown[mark - 1].serial); // no confusion with the old file
    EXPECT_EQ(first, 0);
}

TEST_F(SdlVideoTest, FilesWithoutPicturesDoNotOpenAndTheDeviceStaysUsable) {
    // A path that does not exist, bytes that are no clip, an empty file, and sound without
    // pictures.
    for (const char* name : {"missing.mp4", "garbage.mp4", "empty.mp4", "tone.mp3"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(device_->open(file(name)));
        EXPECT_FALSE(device_->isOpen());
        EXPECT_NE(device_->lastError(), "");
        std::atomic<int> ended{0};
        // After a failed open these calls must have no effect: no picture is handed out and no end
        // is reported.
        device_->play(counter(ended));
        device_->pause();
        device_->seekToStart();
        device_->update(0);
        SdlVideoFrame frame;
        EXPECT_FALSE(device_->takeFrame(frame));
        EXPECT_EQ(ended, 0);
    }
    EXPECT_TRUE(device_->open(file("clip.mp4")));
}

using sdl_testing::LoudFrames;

TEST_F(SdlVideoTest, TheSoundTrackIsMixedIntoTheOutputOnce) {
    std::string error;
    auto mixer = engine::SdlMixer::acquire(error);
    ASSERT_TRUE(mixer) << error;
    // Signed 16-bit samples in the machine's byte order, asserted before anything is counted.
    ASSERT_EQ(mixer->format(), AUDIO_S16SYS);
    for (auto [name, seconds] : {std::pair{"clip.mp4", 1.0}, {"silent.mp4", 0.0}}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(device_->open(file(name)));
        LoudFrames loud(mixer); // after the video's source, so it hears it
        Screen screen(*device_);
        std::atomic<int> ended{0};
        device_->play(counter(ended));
        ASSERT_TRUE(screen.runUntil([&] { return ended > 0; }));
        // Expected loud sample frames: at 44100 Hz the clip with sound should give 44100, give or
        // take 4410. For the silent clip the same margin applies around zero.
        const double expected = seconds * mixer->frequency();
        EXPECT_NEAR(loud.count(), expected, 0.1 * mixer->frequency());
    }
}

// The engine's front end on this device: the end reaches the main thread once.
TEST_F(SdlVideoTest, ThroughTheEngineTheEndArrivesOnTheMainThreadOnce) {
    engine::Assets assets(dir_);
    engine::Trace trace;
    engine::VideoView view(*device_, assets, trace);
    ASSERT_TRUE(view.load("clip.mp4"));
    // A plain int, unlike the atomics above, because the callback is expected on this thread, from
    // within deliverEnd.
    int ends = 0;
    std::thread::id where;
    view.setOnEnded([&] {
        ++ends;
        where = std::this_thread::get_id();
    });
    view.play();
    Screen screen(*device_);
    ASSERT_TRUE(screen.runUntil([&] {
        view.deliverEnd(); // the start of a frame
        return ends > 0;
    }));
    screen.runFor(std::chrono::milliseconds(100));
    // A further delivery after the end has been handed over must not call the callback again.
    view.deliverEnd();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(where, std::this_thread::get_id());
    EXPECT_FALSE(view.playing());
}

TEST(MediaDecoderTest, DecodesEveryPictureAndTheWholeSoundAgainAfterASeek) {
    // This test does not use the fixture above, so it makes its own settings and its own clip.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    av_log_set_level(AV_LOG_ERROR);
    const std::string dir = testmedia::makeTempDir("nobbelo-media-decoder");
    const std::string file = (fs::path(dir) / "clip.mp4").string();
    testmedia::ClipOptions options;
    options.frames = kPictures;
    if (const std::string error = testmedia::writeClip(file, options); !error.empty())
        GTEST_SKIP() << "cannot encode a test clip with this FFmpeg: " << error;
    const engine::MediaAudioFormat format{48000, 2, AUDIO_S16SYS};
    std::string error;
    auto decoder = engine::MediaDecoder::open(file, &format, error);
    ASSERT_TRUE(decoder) << error;
    EXPECT_TRUE(decoder->hasAudio());
    EXPECT_EQ(decoder->width(), 64);
    EXPECT_EQ(decoder->height(), 36);
    // 1000 ms divided by 25 pictures a second.
    EXPECT_DOUBLE_EQ(decoder->frameMs(), 40);
    // Both passes make the same checks on fresh lists, so anything the decoder kept from the first
    // pass would show up in the second.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "first pass" : "after seekToStart");
        std::vector<engine::MediaPicture> pictures;
        std::vector<engine::MediaSound> sound;
        // Each step may add pictures, sound or both; the loop runs until step returns false, when
        // the file is used up.
        while (decoder->step(pictures, sound)) {
        }
        // Fatal, because the loop below indexes all 25 entries.
        ASSERT_EQ(pictures.size(), static_cast<std::size_t>(kPictures));
        for (int n = 0; n < kPictures; ++n) {
            EXPECT_EQ(testmedia::pictureNumber(pictures[n].rgba[0]), n);
            EXPECT_NEAR(pictures[n].ptsMs, 40.0 * n, 1);
        }
        // Two channels of two bytes make 4 bytes a frame, and 48000 Hz makes 48 frames a
        // millisecond, so 192000 bytes come to 1000 ms.
        std::size_t bytes = 0;
        for (const auto& chunk : sound)
            bytes += chunk.samples.size();
        // Converted to the rate asked for; the encoder may pad the last packet.
        EXPECT_NEAR(bytes / 4.0 / 48.0, 1000, 40);
        ASSERT_TRUE(decoder->seekToStart());
    }
    fs::remove_all(dir);
}

// The clock on made-up times: what position it reports after each event.
TEST(MediaClockTest, FollowsTheSoundTakenAndSteadyTimeOtherwise) {
    enum Op { Start, Stop, Reset, Taken, Finished, Position };
    // Fields are given in order, and those left out stay 0: {Start, 100} needs only a time, while
    // {Position, 600, 0, 0, 500} fills a and b to reach the expected value.
    struct Step {
        Op op;
        double now;
        double a = 0, b = 0; // Taken: pts, duration; Reset: position
        double expected = 0; // Position only
    };
    struct Case {
        const char* name;
        bool followsSound;
        std::vector<Step> steps;
    };
    // In the first case the clock starts at 100 and reads 500 at 600; it holds that while stopped,
    // and 100 ms after resuming it reads 600. With sound, a 20 ms chunk taken at 500 gives 10 at
    // 510 but still 20 at 600, until the next chunk carries it on. After Finished that limit is
    // gone, so 210 is reached.
    const Case cases[] = {
        {"steady time without sound",
         false,
         {{Position, 50, 0, 0, 0},
          {Start, 100},
          {Position, 600, 0, 0, 500},
          {Stop, 600},
          {Position, 2000, 0, 0, 500},
          {Start, 2000},
          {Position, 2100, 0, 0, 600},
          {Reset, 2100, 0},
          {Position, 2150, 0, 0, 50}}},
        {"waits for the first sound, then runs with it",
         true,
         {{Start, 0},
          {Position, 500, 0, 0, 0},
          {Taken, 500, 0, 20},
          {Position, 510, 0, 0, 10},
          {Position, 600, 0, 0, 20}, // no further than the sound taken
          {Taken, 600, 20, 20},
          {Position, 615, 0, 0, 35}}},
        {"pauses and waits for the sound again on resume",
         true,
         {{Start, 0},
          {Taken, 0, 0, 100},
          {Stop, 40},
          {Position, 900, 0, 0, 40},
          {Start, 1000},
          {Position, 1050, 0, 0, 40},
          {Taken, 1060, 40, 20},
          {Position, 1070, 0, 0, 50}}},
        {"steady time once the sound has run out",
         true,
         {{Start, 0}, {Taken, 0, 0, 20}, {Finished, 10}, {Position, 210, 0, 0, 210}}},
        {"a seek waits for the sound of the new place",
         true,
         {{Start, 0},
          {Taken, 0, 500, 20},
          {Reset, 10, 0},
          {Position, 100, 0, 0, 0},
          {Taken, 100, 0, 20},
          {Position, 105, 0, 0, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new clock for each case; within a case the steps build on each other and must run in
        // order.
        engine::MediaClock clock(c.followsSound);
        for (const Step& s : c.steps) {
            switch (s.op) {
            case Start:
                clock.start(s.now);
                break;
            case Stop:
                clock.stop(s.now);
                break;
            case Reset:
                // The position comes first and the time second, the reverse of their order in
                // Step.
                clock.reset(s.a, s.now);
                break;
            case Taken:
                clock.soundTaken(s.a, s.b, s.now);
                break;
            case Finished:
                clock.soundFinished(s.now);
                break;
            case Position:
                EXPECT_DOUBLE_EQ(clock.position(s.now), s.expected) << "at " << s.now;
                break;
            }
        }
    }
}

} // namespace
