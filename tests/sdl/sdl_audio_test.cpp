// SPDX-License-Identifier: GPL-3.0-or-later
// The sdl audio device through the real SDL_mixer, on SDL's dummy driver where no sound card
// exists. Durations are never asserted: completions are awaited, samples are counted.
#include "engine/assets.h"
#include "engine/sdl/sdl_audio.h"
#include "engine/sdl/sdl_audio_mixer.h"
#include "engine/sdl/sdl_audio_opening.h"
#include "engine/trace.h"
#include "tests/sdl/media/clip_writer.h"
#include "tests/sdl/media/loud_frames.h"

#include <SDL.h>
#include <SDL_audio.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using engine::AudioDevice;
using engine::DeviceSound;
namespace fs = std::filesystem;

// What `done` reported, in arrival order, from whichever thread.
class Completions {
public:
    // The callback keeps a pointer to this object, so the object must outlive each playback it is
    // given to. Tests with a local `done` declare it before their sounds, which are therefore
    // destroyed first.
    std::function<void(bool)> on(int channel) {
        return [this, channel](bool completed) {
            std::lock_guard lock(mutex_);
            seen_.push_back({channel, completed});
            changed_.notify_all();
        };
    }
    // Waits until `count` completions arrived; the deadline only keeps a broken build from hanging.
    bool waitFor(std::size_t count) {
        // The predicate is checked under the lock before the first wait, so completions that
        // arrived earlier still count. It accepts more than `count` as well, which is why callers
        // compare the whole list afterwards. After 20 seconds the result is false.
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return seen_.size() >= count; });
    }
    struct Done {
        int channel;
        bool completed;
        // Lets EXPECT_EQ compare whole lists, so a wrong order or a wrong flag fails just as a
        // missing entry does.
        bool operator==(const Done&) const = default;
    };
    // Hands out a copy made under the lock, so a late callback cannot change the list while a test
    // compares it.
    std::vector<Done> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Done> seen_;
};

class SdlAudioTest : public ::testing::Test {
protected:
    // Runs once for the suite, so the clips are written a single time and shared through the
    // static `dir_`. The driver variable has to be set before the first SetUp opens a device.
    static void SetUpTestSuite() {
        setenv("SDL_AUDIODRIVER", "dummy", 0); // a real device only when the caller asks for one
        av_log_set_level(AV_LOG_ERROR);
        dir_ = testmedia::makeTempDir("nobbelo-sdl-audio");
        ASSERT_NE(dir_, "");
        // The 0.3 second clips are for playbacks awaited to their end; the 20 second one is for
        // playbacks that a test cuts short.
        for (auto [name, seconds] : {std::pair{"short.mp3", 0.3}, {"short.wav", 0.3}, {"long.mp3", 20.0}}) {
            const std::string error = testmedia::writeTone(file(name), seconds);
            ASSERT_EQ(error, "") << name;
        }
        // 4000 equal bytes: the file exists and has a length, but there is no mp3 frame in it.
        std::ofstream(file("garbage.mp3"), std::ios::binary) << std::string(4000, '\x5a');
        // Opening the temporary stream is enough to create the file, and it closes with nothing
        // written.
        std::ofstream(file("empty.mp3"), std::ios::binary);
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }
    static std::string file(const std::string& name) { return (fs::path(dir_) / name).string(); }

    // Each test gets a device of its own, so channels left busy by one test do not carry over into
    // the next.
    void SetUp() override {
        std::string error;
        device_ = engine::createSdlAudioDevice(error);
        ASSERT_TRUE(device_) << error;
    }

    std::unique_ptr<DeviceSound> load(const std::string& name, bool stream) {
        auto sound = device_->load(file(name), stream);
        EXPECT_TRUE(sound) << name << (stream ? " as stream" : "");
        return sound;
    }

    static inline std::string dir_;
    std::unique_ptr<AudioDevice> device_;
    Completions done_;
};

TEST_F(SdlAudioTest, SoundsAndStreamsPlayToTheirEndAndReportCompletedOnce) {
    struct Case {
        const char* file;
        bool stream;
        int channel;
    };
    // Channels 1 and 32 are the two ends of the accepted range; 0 and 33 are refused in a later
    // test.
    for (const Case& c :
         {Case{"short.mp3", false, 1}, Case{"short.wav", false, 32}, Case{"short.mp3", true, 7}}) {
        SCOPED_TRACE(std::string(c.file) + (c.stream ? " stream" : " sound"));
        Completions done;
        auto sound = load(c.file, c.stream);
        ASSERT_TRUE(device_->start(*sound, c.channel, 0, 1.0, done.on(c.channel)));
        ASSERT_TRUE(done.waitFor(1));
        // A second, later playback of another sound: nothing more arrives for the first.
        auto marker = load("short.wav", false);
        // If the first playback reported twice, the extra entry would sit before the marker's, and
        // the comparison of the list would fail.
        ASSERT_TRUE(device_->start(*marker, 16, 0, 1.0, done.on(16)));
        ASSERT_TRUE(done.waitFor(2));
        EXPECT_EQ(done.seen(), (std::vector<Completions::Done>{{c.channel, true}, {16, true}}));
    }
}

TEST_F(SdlAudioTest, StoppingReportsNotCompletedExactlyOnce) {
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "sound");
        Completions done;
        auto sound = load("long.mp3", stream);
        // The long clip with -1 loops is still playing when the stop comes, so the `false` can't
        // be mistaken for a natural end.
        ASSERT_TRUE(device_->start(*sound, 4, -1, 1.0, done.on(4)));
        device_->stop(4);
        // The channel is idle by now; this second stop must not add another report ahead of the
        // marker's.
        device_->stop(4);
        auto marker = load("short.wav", false);
        ASSERT_TRUE(device_->start(*marker, 5, 0, 1.0, done.on(5)));
        ASSERT_TRUE(done.waitFor(2));
        EXPECT_EQ(done.seen(), (std::vector<Completions::Done>{{4, false}, {5, true}}));
    }
}

// Every way a playback can be cut short reports it as not completed, once, before the next one.
TEST_F(SdlAudioTest, APlaybackEndedByAnotherOrByReleaseReportsNotCompleted) {
    struct Case {
        const char* name;
        bool firstStream;
        bool secondStream;
        int secondChannel; // 0: release the first sound instead
    };
    // Two sounds collide only on the same channel, but a stream also ends the stream before it on
    // a different channel: started on 3 and then on 9, the list must read {3, false}, {9, true}.
    const Case cases[] = {
        {"sound replaced on its channel", false, false, 3},
        {"stream replaced by a sound on its channel", true, false, 3},
        {"sound replaced by a stream on its channel", false, true, 3},
        {"stream replaced by a stream on another channel", true, true, 9},
        {"playing sound released", false, false, 0},
        {"playing stream released", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Completions done;
        auto first = load("long.mp3", c.firstStream);
        auto second = load("short.mp3", c.secondStream);
        ASSERT_TRUE(device_->start(*first, 3, -1, 1.0, done.on(3)));
        if (c.secondChannel == 0) {
            // Destroying the sound while it plays has to end the playback and report it. The
            // second sound goes to channel 6, so it is not what cuts the first one off.
            first.reset();
            ASSERT_TRUE(device_->start(*second, 6, 0, 1.0, done.on(6)));
        } else {
            ASSERT_TRUE(device_->start(*second, c.secondChannel, 0, 1.0, done.on(c.secondChannel)));
        }
        ASSERT_TRUE(done.waitFor(2));
        // Maps the release cases to the channel really used: 0 becomes 6, while 3 and 9 stay as
        // they are.
        const int secondChannel = c.secondChannel == 0 ? 6 : c.secondChannel;
        EXPECT_EQ(done.seen(), (std::vector<Completions::Done>{{3, false}, {secondChannel, true}}));
    }
}

// Each bad file is tried both as a sound and as a stream, and both ways must give a null pointer.
TEST_F(SdlAudioTest, MissingOrCorruptFilesLoadAsNothing) {
    for (const char* name : {"missing.mp3", "garbage.mp3", "empty.mp3"})
        for (bool stream : {false, true}) {
            EXPECT_FALSE(device_->load(file(name), stream)) << name << (stream ? " as stream" : "");
        }
}

TEST_F(SdlAudioTest, VolumeStopAndRewindAreHarmlessInAnyState) {
    auto stream = load("long.mp3", true);
    auto sound = load("short.mp3", false);
    // -1, 0 and 33 lie outside the channel range, while 1, 12 and 32 are valid but idle. None of
    // these calls may produce a completion, as the exact list at the end shows.
    for (int channel : {-1, 0, 1, 12, 32, 33}) {
        device_->setVolume(channel, 0.5);
        device_->stop(channel);
    }
    device_->rewind(*stream); // not playing
    // The start volumes 2.0 and -1.0 lie outside 0 to 1, and playback must start all the same.
    ASSERT_TRUE(device_->start(*stream, 12, -1, 2.0, done_.on(12)));
    ASSERT_TRUE(device_->start(*sound, 1, 0, -1.0, done_.on(1)));
    for (double volume : {0.0, 0.25, 1.0, 1.5, -3.0}) {
        device_->setVolume(12, volume);
        device_->setVolume(1, volume);
    }
    device_->rewind(*stream);
    device_->rewind(*sound);
    // A refused start must not call its callback either: neither 0 nor 33 appears in the final
    // list.
    EXPECT_FALSE(device_->start(*sound, 0, 0, 1.0, done_.on(0)));
    EXPECT_FALSE(device_->start(*sound, 33, 0, 1.0, done_.on(33)));
    // The short sound has to end by itself before channel 12 is stopped, or the order of the two
    // entries would be left to chance.
    ASSERT_TRUE(done_.waitFor(1));
    device_->stop(12);
    ASSERT_TRUE(done_.waitFor(2));
    EXPECT_EQ(done_.seen(), (std::vector<Completions::Done>{{1, true}, {12, false}}));
}

// The engine's front end on this device: the completion reaches the main thread with its channel.
TEST_F(SdlAudioTest, ThroughTheEngineACompletionArrivesOnTheMainThreadWithItsChannel) {
    engine::Assets assets(dir_);
    engine::Trace trace;
    engine::Audio audio(*device_, assets, trace);
    auto sound = audio.loadSound("short.wav");
    ASSERT_TRUE(sound);
    // `seen` and `where` have no lock. That holds only because the callback runs inside
    // deliverCompletions on this thread, which the thread id check confirms.
    std::vector<engine::AudioCompletion> seen;
    std::thread::id where;
    engine::PlayRequest request;
    request.channel = 9;
    request.onComplete = [&](const engine::AudioCompletion& c) {
        seen.push_back(c);
        where = std::this_thread::get_id();
    };
    ASSERT_EQ(audio.play(sound, std::move(request)), 9);
    // The mixer ends the clip on its own time, so the loop plays the part of the frame loop and
    // keeps delivering until the callback has run or 20 seconds are over.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (seen.empty() && std::chrono::steady_clock::now() < giveUp) {
        audio.deliverCompletions(); // the start of a frame
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].channel, 9);
    EXPECT_TRUE(seen[0].completed);
    EXPECT_EQ(where, std::this_thread::get_id());
    // Once its completion is delivered, the channel must count as free again.
    EXPECT_FALSE(audio.isChannelActive(9));
}

using sdl_testing::LoudFrames;

// `loops` counts extra passes for sounds and streams alike (SDL_mixer counts them differently).
TEST_F(SdlAudioTest, LoopsAddWholePasses) {
    std::string error;
    auto mixer = engine::SdlMixer::acquire(error);
    ASSERT_TRUE(mixer) << error;
    ASSERT_EQ(mixer->format(), AUDIO_S16SYS);
    for (bool stream : {false, true}) {
        SCOPED_TRACE(stream ? "stream" : "sound");
        auto sound = load("short.mp3", stream);
        long passes[2];
        for (int loops : {0, 1}) {
            Completions done;
            // The counter is made before the start, so the first frames are not missed, and anew
            // for each run, so the passes do not add up.
            LoudFrames loud(mixer);
            ASSERT_TRUE(device_->start(*sound, 2, loops, 1.0, done.on(2)));
            ASSERT_TRUE(done.waitFor(1));
            passes[loops] = loud.count();
        }
        // At 44100 Hz one pass would be 13230 frames. Two passes are then 26460 give or take 3969,
        // so neither one pass nor three (39690) could slip through.
        const double onePass = 0.3 * mixer->frequency();
        EXPECT_NEAR(passes[0], onePass, onePass * 0.15);
        EXPECT_NEAR(passes[1], 2 * onePass, onePass * 0.3);
    }
}

// The output opened ahead, while a window is made, is the one the next acquire hands out, and it
// plays; asked for again while it is open, nothing more opens; and with its last holder it closes
// as one opened in place does.
TEST_F(SdlAudioTest, TheOutputOpenedAheadIsTheOneAcquiredAndClosesWithItsLastHolder) {
    device_.reset(); // the fixture's device held the output
    ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    engine::SdlMixer::openAhead();
    std::string error;
    auto mixer = engine::SdlMixer::acquire(error);
    ASSERT_TRUE(mixer) << error;
    engine::SdlMixer::openAhead();
    EXPECT_EQ(engine::SdlMixer::acquire(error), mixer);

    device_ = engine::createSdlAudioDevice(error);
    ASSERT_TRUE(device_) << error;
    auto sound = load("short.mp3", false);
    ASSERT_TRUE(device_->start(*sound, 3, 0, 1.0, done_.on(3)));
    ASSERT_TRUE(done_.waitFor(1));
    EXPECT_EQ(done_.seen(), (std::vector<Completions::Done>{{3, true}}));

    sound.reset();
    device_.reset();
    mixer.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the output opened twice and stayed open once";
}

// The window's device while its output is still opening: loading neither opens the output nor
// waits for it; what was loaded plays once it has opened, decoded at the first frame that finds it
// open or at its start; a missing file is nothing at once, an undecodable one never starts, and a
// sound let go before the output opened is forgotten with it.
TEST_F(SdlAudioTest, SoundsLoadedWhileTheOutputOpensPlayOnceItHasOpened) {
    device_.reset(); // the fixture's device held the output
    struct Case {
        bool stream, frameFirst;
    };
    for (const Case c : {Case{false, false}, {false, true}, {true, false}, {true, true}}) {
        SCOPED_TRACE(std::string(c.stream ? "stream" : "sound") + (c.frameFirst ? ", a frame first" : ""));
        bool open = false;
        auto opening = engine::createOpeningSdlAudioDevice([&] { return open; });
        EXPECT_FALSE(opening->load(file("missing.mp3"), c.stream));
        auto sound = opening->load(file("short.mp3"), c.stream);
        auto garbage = opening->load(file("garbage.mp3"), c.stream);
        auto dropped = opening->load(file("short.wav"), c.stream);
        ASSERT_TRUE(sound && garbage && dropped);
        opening->update(0);
        opening->stop(4);
        opening->setVolume(4, 0.5);
        opening->rewind(*sound);
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "the output was opened before it was ready";
        dropped.reset();

        open = true;
        if (c.frameFirst) opening->update(0);
        Completions done;
        EXPECT_FALSE(opening->start(*garbage, 5, 0, 1.0, done.on(5)));
        ASSERT_TRUE(opening->start(*sound, 4, 0, 1.0, done.on(4)));
        ASSERT_TRUE(done.waitFor(1));
        EXPECT_EQ(done.seen(), (std::vector<Completions::Done>{{4, true}}));
    }
}

} // namespace
