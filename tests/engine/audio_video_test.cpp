// SPDX-License-Identifier: GPL-3.0-or-later
// Audio channels and the video view on the sim backend: real durations in virtual time.
#include "engine/media_probe.h"
#include "tests/support/sim_fixture.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace engine;
using testing_support::SimRuntime;

namespace {
// Reads the length from the fixture itself, by the same relative path the tests load, so the times
// below follow the file and no duration is written into a test.
double durationOf(const std::string& path) {
    return probeMedia(testing_support::fixturesDir() + "/" + path).value().durationMs;
}
} // namespace

// The options ask for channel 3 with a loops value of 1, which means one repeat after the first
// pass, so the sound lasts 2 * d. The two advances bracket that moment: at 2 * d - 20 nothing may
// have ended, and at 2 * d + 40 the completion must have arrived exactly once.
TEST(Audio, APlaybackCompletesAfterTheFilesDurationTimesItsPasses) {
    SimRuntime sim;
    SoundHandle beep = sim->audio().loadSound("sounds/beep.mp3");
    ASSERT_TRUE(beep);
    const double d = durationOf("sounds/beep.mp3");
    std::vector<std::pair<double, AudioCompletion>> ends;
    sim->audio().setVolume(3, 0.5);
    const int ch = sim->audio().play(beep, {3, 1, [&](const AudioCompletion& c) {
                                                ends.push_back({sim->now(), c});
                                            }});
    EXPECT_EQ(ch, 3);
    EXPECT_TRUE(sim->audio().isChannelActive(3));
    EXPECT_EQ(sim->audio().findFreeChannel(), 1);
    sim->advance(2 * d - 20);
    EXPECT_TRUE(ends.empty());
    sim->advance(60);
    // Has to stop the test on failure, because the next lines read ends[0].
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].second.channel, 3);
    EXPECT_TRUE(ends[0].second.completed);
    EXPECT_FALSE(sim->audio().isChannelActive(3));

    auto plays = sim.trace("sound");
    ASSERT_GE(plays.size(), 3u);
    EXPECT_EQ(plays[0],
              (Json{{"t", 0}, {"ev", "sound"}, {"op", "load"}, {"path", "sounds/beep.mp3"}, {"ok", true}}));
    // Index 2, not 1: the setVolume call comes between the load and the play.
    EXPECT_EQ(plays[2]["op"], "play");
    EXPECT_EQ(plays[2]["volume"], 0.5);
    EXPECT_EQ(plays[2]["loops"], 1);
    EXPECT_EQ(plays.back()["op"], "end");
}

TEST(Audio, StoppingReportsAnIncompletePlaybackOnceOnTheNextFrame) {
    SimRuntime sim;
    SoundHandle beep = sim->audio().loadSound("sounds/beep.mp3");
    int calls = 0;
    // Starts as true so that the check for false below passes only if the callback really wrote to
    // it.
    bool completed = true;
    // Channel 0 leaves the choice to the audio, which takes channel 1 as nothing else is playing.
    const int ch = sim->audio().play(beep, {0, -1, [&](const AudioCompletion& c) {
                                                ++calls;
                                                completed = c.completed;
                                            }});
    EXPECT_EQ(ch, 1);
    sim->audio().stop(ch);
    EXPECT_FALSE(sim->audio().isChannelActive(ch)); // free at once
    EXPECT_EQ(calls, 0);                            // but reported with the next frame
    sim->advance(100);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(completed);
    // The channel is already free, so neither this second stop nor the dispose may add another
    // report; the count is still 1 at the end.
    sim->audio().stop(ch);
    sim->audio().dispose(beep);
    EXPECT_EQ(sim->audio().play(beep, {}), 0); // a released sound plays nothing
    sim->advance(100);
    EXPECT_EQ(calls, 1);
}

TEST(Audio, MissingOrBrokenFilesGiveNoHandle) {
    const std::string dir = ::testing::TempDir() + "/broken_audio";
    std::filesystem::create_directories(dir + "/sounds");
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // runtime tries to load it.
    std::ofstream(dir + "/sounds/bad.mp3") << "not a sound";
    SimRuntime sim({}, dir);
    EXPECT_FALSE(sim->audio().loadSound("sounds/missing.mp3"));
    EXPECT_FALSE(sim->audio().loadStream("sounds/bad.mp3"));
    EXPECT_EQ(sim->audio().play(nullptr, {}), 0);
    auto loads = sim.trace("sound");
    // Each failed load leaves an entry, while playing a null handle leaves none: three calls, two
    // entries.
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[1]["op"], "stream");
    EXPECT_EQ(loads[1]["ok"], false);
}

TEST(Video, PlaysForTheFilesDurationAndReportsItsEnd) {
    SimRuntime sim;
    VideoView& v = sim->video();
    ASSERT_TRUE(v.load("videos/clip.mp4"));
    int ended = 0;
    v.setOnEnded([&] { ++ended; });
    v.show(240, 160, 236, 108);
    v.play();
    const double d = durationOf("videos/clip.mp4");
    // Stops 50 ms short of the end; the next 100 ms carry the clock to d + 50, past it.
    sim->advance(d - 50);
    EXPECT_EQ(ended, 0);
    sim->advance(100);
    EXPECT_EQ(ended, 1);
    // The second showing needs no new load, and the same callback counts its end.
    v.seekToStart();
    v.play();
    sim->advance(d + 50);
    EXPECT_EQ(ended, 2);
    std::vector<std::string> ops;
    for (const auto& j : sim.trace("video"))
        ops.push_back(j["op"]);
    EXPECT_EQ(ops, (std::vector<std::string>{"load", "show", "play", "end", "seek", "play", "end"}));
}

TEST(Video, PauseHoldsThePlaceAndUnloadEndsTheViewWithoutAnEnd) {
    SimRuntime sim;
    VideoView& v = sim->video();
    ASSERT_TRUE(v.load("videos/clip.mp4"));
    int ended = 0;
    v.setOnEnded([&] { ++ended; });
    v.show(240, 160, 236, 108);
    v.play();
    const double d = durationOf("videos/clip.mp4");
    // Half the film plays here. The 2 * d spent paused must not count, so the later d / 2 - 50
    // brings the playing time to d - 50, still without an end, and the last 100 ms to d + 50.
    sim->advance(d / 2);
    v.pause();
    EXPECT_FALSE(v.playing());
    sim->advance(2 * d);
    EXPECT_EQ(ended, 0) << "a paused video does not end";
    v.play();
    sim->advance(d / 2 - 50);
    EXPECT_EQ(ended, 0);
    sim->advance(100);
    EXPECT_EQ(ended, 1) << "it went on from where it was paused";

    v.seekToStart();
    v.play();
    sim->advance(d / 2);
    v.unload();
    EXPECT_FALSE(v.loaded());
    EXPECT_FALSE(v.playing());
    // Far longer than the half that was left to play, so an end that was still pending would show
    // up.
    sim->advance(2 * d);
    EXPECT_EQ(ended, 1) << "an unloaded video reports no end";
    std::vector<std::string> ops;
    for (const auto& j : sim.trace("video"))
        ops.push_back(j["op"]);
    EXPECT_EQ(ops, (std::vector<std::string>{"load", "show", "play", "pause", "play", "end", "seek", "play",
                                             "unload"}));
}
