// SPDX-License-Identifier: GPL-3.0-or-later
// The sing-along on the sim backend over the generated asset pack: the layout, the intro line and
// the half-second pause before the video, the replay button after every end, the instruments at
// any time, the way back to the game selection (what stops, what goes, what plays again), the
// video per language and package, and the app going into the background mid-video.
#include "app/games/sing/play_song.h"
#include "app/games/sing/sing_layout.h"
#include "app/hud/hud.h"
#include "app/menu/package_select.h"
#include "app/services/soundmanager.h"
#include "engine/media_probe.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using app::sing::PlaySong;
using app_testing::AppOptions;
using app_testing::AppRun;
namespace sing = app::sing;

// The length of one simulated frame. Things happen on whole frames, so time limits below are given
// a slack in multiples of it.
constexpr double kFrame = engine::SimBackend::kFrameMs;

// What differs from run to run before the song screen is entered. The default screen is the one
// the layout test calls 16:9.
struct Start {
    std::string language = "dk";
    std::string packageId = "bear";
    bool musicMuted = false;
    engine::SimConfig screen = {};
};

// The app as the game selection leaves it: the package chosen and its song playing at half volume
// (or muted by the parent), then the music button.
std::unique_ptr<AppRun> startSong(const Start& s = {}) {
    AppOptions o;
    o.language = s.language;
    o.assetDir = testing_support::packDir();
    o.screen = s.screen;
    auto run = std::make_unique<AppRun>(o);
    run->frames(2);
    run->app().currentPackageId() = s.packageId;
    auto& sounds = *run->app().pelko().soundmanager;
    // The volume of 0.5 comes back in the test of leaving, which expects the song to return at
    // this same level.
    sounds.playBackgroundMusic(s.packageId + "_mastered.mp3", app::services::PlayOptions{.volume = 0.5});
    run->advance(1200); // past the fade from the home screen's theme
    // Muted after the song has started, so the sing-along finds a package song that exists but is
    // silenced.
    if (s.musicMuted) sounds.muteBackgroundMusic();
    // The trace begins just before the scene is entered, so it holds the video and sound loads
    // made by its creation but not the music started above.
    run->clearTrace();
    app::gotoScene(run->app(), "play_song");
    // One frame is enough to create the scene and too short for the intro line to begin, so tests
    // can start from the earliest moment.
    run->frames(1);
    return run;
}

// Valid until the next scene change. Tests that leave or enter again have to ask anew.
PlaySong& song(AppRun& run) {
    auto* p = dynamic_cast<PlaySong*>(run.rt().scenes().current());
    if (!p) throw std::runtime_error("not in the sing-along but in " + run.rt().scenes().currentName());
    return *p;
}

// Gives the operations in the order they happened. Comparing the whole list shows both that the
// expected ones came and that no others did.
std::vector<std::string> videoOps(const AppRun& run) {
    std::vector<std::string> out;
    for (const auto& j : run.trace("video"))
        out.push_back(j["op"]);
    return out;
}

// The trace time of the first video event with this op, if any.
std::optional<double> videoTime(const AppRun& run, const std::string& op) {
    for (const auto& j : run.trace("video"))
        if (j["op"] == op) return j["t"].get<double>();
    return std::nullopt;
}

double videoDurationMs(const std::string& path) {
    return engine::probeMedia(testing_support::packDir() + "/" + path).value().durationMs;
}

// Runs frames until the condition holds; false when it never did within the bound.
bool until(AppRun& run, const std::function<bool()>& condition, double maxMs = 120000) {
    // The condition is tried before each frame, so no time passes when it already holds. It is
    // evaluated once more at the end and must therefore have no side effects. The bound counts
    // simulated milliseconds, not real ones.
    for (double t = 0; t < maxMs && !condition(); t += kFrame)
        run.frames(1);
    return condition();
}

bool videoPlaying(AppRun& run) {
    return run.rt().video().playing();
}

// Channels of the trace's sound plays whose path contains `name`.
std::vector<int> channelsOf(const AppRun& run, const std::string& name) {
    // One entry per play and in order, so the size is the number of plays and a channel may appear
    // twice. A missing path is read as empty and does not match a name.
    std::vector<int> out;
    for (const auto& j : run.trace("sound"))
        if (j["op"] == "play" && j.value("path", "").find(name) != std::string::npos)
            out.push_back(j["channel"]);
    return out;
}

engine::Point centre(const engine::DisplayObject& object) {
    const engine::Bounds b = object.contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// The index is the position in sing::kInstruments, which the scene's own list follows. The tap
// goes through the touch input at the picture's centre.
void tapInstrument(AppRun& run, std::size_t index) {
    const engine::Point p = centre(*song(run).instruments()[index].image);
    run.tap(p.x, p.y);
}

// Releases the back key the way the platform reports it. The injected event is handled during the
// following frame, after which the game selection is the current scene.
void leave(AppRun& run) {
    run.rt().inject(engine::KeyInput{engine::KeyEvent{"back", "up"}});
    run.frames(1);
}

class SingTest : public testing_support::PackTest {};

// [SECTION] The screen

TEST_F(SingTest, TheInstrumentsLieInTwoRowsAlongTheVisibleEdges) {
    // Checks two screen shapes, because the rows hang on the visible edges and not on fixed
    // heights.
    struct Case {
        const char* name;
        engine::SimConfig screen;
    };
    for (const Case& c : {Case{"16:9", {}}, Case{"4:3", {1024, 768}}}) {
        SCOPED_TRACE(c.name);
        auto run = startSong({.screen = c.screen});
        const app::ScreenBounds& b = run->app().pelko().SCREEN_BOUNDS;
        // Four instruments stand in the upper row and three in the lower, each of the three midway
        // between two of the upper ones: 160 lies between 120 and 200. Both rows keep 27.5 from
        // their edge.
        const double expected[][2] = {{120, b.yMin + 27.5}, {200, b.yMin + 27.5}, {280, b.yMin + 27.5},
                                      {360, b.yMin + 27.5}, {160, b.yMax - 27.5}, {240, b.yMax - 27.5},
                                      {320, b.yMax - 27.5}};
        const auto& instruments = song(*run).instruments();
        for (std::size_t i = 0; i < instruments.size(); ++i) {
            SCOPED_TRACE(instruments[i].instrument->image);
            // Stops before the picture is used, as a missing one would end in a null access.
            ASSERT_TRUE(instruments[i].image);
            EXPECT_DOUBLE_EQ(instruments[i].image->x, expected[i][0]);
            EXPECT_DOUBLE_EQ(instruments[i].image->y, expected[i][1]);
            EXPECT_EQ(instruments[i].image->xScale, 1);
        }
    }
}

TEST_F(SingTest, CreateShowsTheFrameLoadsTheVideoHiddenAndTheSevenSoundsOnceAndSilencesTheMusic) {
    auto run = startSong();
    PlaySong& s = song(*run);
    ASSERT_TRUE(s.tvFrame());
    EXPECT_EQ(s.tvFrame()->x, 240);
    EXPECT_EQ(s.tvFrame()->y, 160);
    EXPECT_EQ(s.tvFrame()->width(), 360);
    EXPECT_EQ(s.tvFrame()->height(), 200);

    const engine::VideoView& video = run->rt().video();
    EXPECT_TRUE(video.loaded());
    // The video is made ready in advance but must neither show nor play until the intro line is
    // over.
    EXPECT_FALSE(video.visible());
    EXPECT_FALSE(video.playing());
    EXPECT_EQ(video.path(), "images_dk/sing/dk-bear.mp4");
    EXPECT_EQ(videoOps(*run), (std::vector<std::string>{"load"}));

    std::vector<std::string> loaded;
    for (const auto& j : run->trace("sound"))
        if (j["op"] == "load") loaded.push_back(j["path"]);
    // Comparing the full list covers the order as well, and that no sound is loaded twice.
    EXPECT_EQ(loaded,
              (std::vector<std::string>{"sounds/sfx_cowbell.mp3", "sounds/sfx_tambourine.mp3",
                                        "sounds/sfx_fart.mp3", "sounds/sfx_drum.mp3", "sounds/sfx_kazoo.mp3",
                                        "sounds/sfx_bicyclebell.mp3", "sounds/sfx_trumpet.mp3"}));
    EXPECT_TRUE(s.instrumentChannels().empty());

    EXPECT_TRUE(run->logged("stopBackgroundMusic"));
    // Channels are numbered from 1 up to and including kChannels. At this moment the intro line
    // has not begun either, so complete silence is right.
    for (int c = 1; c <= engine::Audio::kChannels; ++c)
        EXPECT_FALSE(run->rt().audio().isChannelActive(c)) << "channel " << c;
    EXPECT_FALSE(s.musicWasMuted());
}

TEST_F(SingTest, TheVideoPlaysInTheTvFrameHalfASecondAfterTheIntroLine) {
    auto run = startSong();
    const auto lines = channelsOf(*run, "dolphin_video_intro_0");
    EXPECT_TRUE(lines.empty()) << "the line waits for both characters to come in";
    ASSERT_TRUE(until(*run, [&] { return videoPlaying(*run); }));
    ASSERT_EQ(channelsOf(*run, "dolphin_video_intro_0").size(), 1u);

    // The line's end, then 500 ms, then the video (timers fire on the first frame at or after).
    std::optional<double> lineEnd;
    const int lineChannel = channelsOf(*run, "dolphin_video_intro_0")[0];
    // Picks the end on the line's own channel, so that another sound ending meanwhile is not
    // mistaken for it.
    for (const auto& j : run->trace("sound"))
        if (j["op"] == "end" && j["channel"] == lineChannel) lineEnd = j["t"].get<double>();
    ASSERT_TRUE(lineEnd);
    const double start = *videoTime(*run, "play");
    EXPECT_GE(start - *lineEnd, 500);
    // The pause may come out longer than 500 ms by less than two frames, since both the line's end
    // and the timer are noticed on frame boundaries.
    EXPECT_LT(start - *lineEnd, 500 + 2 * kFrame);
    EXPECT_EQ(videoOps(*run), (std::vector<std::string>{"load", "show", "play"}));

    const engine::Bounds box = run->rt().video().box();
    // The video's centre is (241, 157), a little off the frame's centre at (240, 160), so the two
    // must not be derived from each other.
    EXPECT_DOUBLE_EQ((box.xMin + box.xMax) / 2, 241);
    EXPECT_DOUBLE_EQ((box.yMin + box.yMax) / 2, 157);
    EXPECT_DOUBLE_EQ(box.height(), 146);
    // The height is given and the width follows from the ratio 59 to 27: 146 * 59 / 27 is about
    // 319, which fits into the frame's 360. The 146.0 keeps the division from being done in
    // integers.
    EXPECT_DOUBLE_EQ(box.width(), 146.0 * 59 / 27);
}

// The visits take place within one run, because the turn has to outlast the scene, which is left
// and entered anew each time.
TEST_F(SingTest, TheTwoIntroLinesTakeTurnsFromOneVisitToTheNext) {
    auto run = startSong();
    std::vector<std::string> lines;
    for (int visit = 0; visit < 4; ++visit) {
        ASSERT_TRUE(until(*run, [&] { return videoPlaying(*run); }));
        for (const auto& j : run->trace("sound"))
            if (j["op"] == "play" &&
                j["path"].get<std::string>().find("dolphin_video_intro") != std::string::npos)
                lines.push_back(j["path"]);
        leave(*run);
        ASSERT_EQ(run->rt().scenes().currentName(), "package_select");
        run->advance(500);
        // Cleared between visits so that the loop above collects a visit's line once and not those
        // of the earlier visits again.
        run->clearTrace();
        app::gotoScene(run->app(), "play_song");
        run->frames(1);
    }
    ASSERT_EQ(lines.size(), 4u);
    // Only two files are possible, as checked below, so neighbours that differ mean strict
    // alternation.
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_NE(lines[i], lines[i - 1]);
    for (const auto& l : lines)
        EXPECT_TRUE(l == "sounds_dk/dk_dolphin_video_intro_01.mp3" ||
                    l == "sounds_dk/dk_dolphin_video_intro_02.mp3")
            << l;
}

TEST_F(SingTest, EveryEndHidesTheVideoPopsTheReplayButtonAndTheDolphinInvitesAgain) {
    auto run = startSong();
    ASSERT_TRUE(until(*run, [&] { return videoPlaying(*run); }));
    const double duration = videoDurationMs("images_dk/sing/dk-bear.mp4");
    // The first end follows the automatic start and the later two follow a replay by tap, so both
    // ways of starting are covered.
    for (int end = 1; end <= 3; ++end) {
        SCOPED_TRACE("end " + std::to_string(end));
        run->clearTrace();
        // The end is closed in from both sides: still playing 100 ms before the probed duration,
        // and over within the 300 ms after that.
        run->advance(duration - 100);
        EXPECT_TRUE(videoPlaying(*run));
        ASSERT_TRUE(until(
            *run, [&] { return !videoPlaying(*run); }, 300));
        EXPECT_EQ(videoOps(*run), (std::vector<std::string>{"end", "hide"}));
        EXPECT_FALSE(run->rt().video().visible());

        const auto& button = song(*run).replayButton();
        ASSERT_TRUE(button);
        EXPECT_EQ(button->x, 240);
        EXPECT_EQ(button->y, 160);
        // The button exists at once but is tiny. It counts as shown only when it has grown.
        EXPECT_EQ(button->xScale, 0.01);
        run->advance(490);
        EXPECT_EQ(button->xScale, 0.01) << "the button waits 500 ms";
        // 650 ms after the end the button is near its peak of 1.2, and 160 ms later it has settled
        // at exactly 1.
        run->advance(160);
        EXPECT_NEAR(button->xScale, 1.2, 0.05);
        run->advance(160);
        EXPECT_EQ(button->xScale, 1);
        EXPECT_EQ(button->yScale, 1);
        EXPECT_EQ(channelsOf(*run, "sounds_dk/dk_dolphin_video_replay.mp3").size(), 1u);

        run->advance(3000); // the line ends; the button stays
        EXPECT_EQ(button->xScale, 1);
        run->tap(240, 160);
        // The video stays loaded after its end, so a replay has no second load. The seek must come
        // before the play, as the video stands at its end.
        EXPECT_EQ(videoOps(*run), (std::vector<std::string>{"end", "hide", "show", "seek", "play"}));
        EXPECT_TRUE(run->rt().video().visible());
        EXPECT_TRUE(videoPlaying(*run));
    }
}

TEST_F(SingTest, ReplayingCutsTheDolphinShortAndATapOnThePlayingVideoChangesNothing) {
    auto run = startSong();
    ASSERT_TRUE(until(*run, [&] { return videoPlaying(*run); }));
    ASSERT_TRUE(until(*run, [&] { return !videoPlaying(*run); }));
    run->advance(1200); // the button is up and the replay line plays
    ASSERT_TRUE(run->app().pelko().HUD->getCurrentSpeakSound());
    // Noted before the trace is cleared. The channel is needed later to show that this very line
    // was cut off.
    const int lineChannel = channelsOf(*run, "dolphin_video_replay").at(0);
    run->clearTrace();
    run->tap(240, 160);
    EXPECT_TRUE(videoPlaying(*run));
    // The stop takes effect on the tap, but the sound's end is reported one frame later, and until
    // then the HUD may still name the line.
    run->frames(1); // the stopped line's end
    EXPECT_FALSE(run->app().pelko().HUD->getCurrentSpeakSound()) << "the dolphin talks over the song";
    EXPECT_FALSE(run->rt().audio().isChannelActive(lineChannel));

    run->advance(5000);
    run->clearTrace();
    // The taps land where the replay button was, which the video now covers.
    for (int i = 0; i < 3; ++i)
        run->tap(240, 160);
    EXPECT_TRUE(videoOps(*run).empty()) << "the video view takes the taps that land on it";
    EXPECT_TRUE(videoPlaying(*run));
}

// [SECTION] The instruments

TEST_F(SingTest, InstrumentsPlayDuringTheLinesAndTheVideoTheirSoundsOverlapping) {
    auto run = startSong();
    auto& hud = *run->app().pelko().HUD;
    // True while exactly this line is spoken. When nothing is spoken, the first half of the
    // condition keeps the empty value from being read.
    auto speaking = [&](const std::string& line) {
        const auto sound = hud.getCurrentSpeakSound();
        return sound && std::get<std::string>(*sound) == line;
    };
    // The same condition is used twice: first to wait for the moment to begin, then to show that
    // playing the instruments has not ended it.
    struct Moment {
        const char* name;
        std::function<bool()> lasts;
    };
    const Moment moments[] = {
        {"the intro line",
         [&] { return speaking("dolphin_video_intro_01") || speaking("dolphin_video_intro_02"); }},
        {"the video", [&] { return videoPlaying(*run); }},
        {"the replay line", [&] { return speaking("dolphin_video_replay"); }},
    };
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.name);
        ASSERT_TRUE(until(*run, m.lasts));
        run->clearTrace();
        std::vector<int> channels;
        for (std::size_t i = 0; i < sing::kInstruments.size(); ++i) {
            const std::string file = std::string("sounds/") + sing::kInstruments[i].sound + ".mp3";
            SCOPED_TRACE(file);
            tapInstrument(*run, i);
            const auto played = channelsOf(*run, file);
            ASSERT_EQ(played.size(), 1u);
            // Full volume is required in all three moments, also while the dolphin speaks.
            EXPECT_DOUBLE_EQ(run->rt().audio().volume(played[0]), 1);
            channels.push_back(played[0]);
        }
        EXPECT_TRUE(m.lasts()) << "the instruments stop nothing";
        // The scene lists the channels in the order of the taps. Equality also shows that sounds
        // left over from the moment before are no longer in the list.
        EXPECT_EQ(song(*run).instrumentChannels(), channels);
        for (int c : channels)
            EXPECT_TRUE(run->rt().audio().isChannelActive(c)) << "all seven sound at once";
    }

    // Three quick taps on the drum: three drums at once, on three channels.
    run->clearTrace();
    // Index 3 is the drum, fourth in the list of instruments. Each tap must get a channel of its
    // own instead of restarting the drum that is sounding.
    for (int i = 0; i < 3; ++i)
        tapInstrument(*run, 3);
    const auto drums = channelsOf(*run, "sfx_drum");
    ASSERT_EQ(drums.size(), 3u);
    for (int c : drums)
        EXPECT_TRUE(run->rt().audio().isChannelActive(c));
    EXPECT_NE(drums[0], drums[1]);
    EXPECT_NE(drums[1], drums[2]);
    run->advance(2000);
    // Channels of ended sounds must leave the list, since leaving the scene stops what is in it
    // and a channel may be carrying another sound by then.
    EXPECT_TRUE(song(*run).instrumentChannels().empty()) << "ended sounds are forgotten";
}

TEST_F(SingTest, APressedInstrumentShrinksAtOnceAndGrowsBackOverSixHundredMs) {
    auto run = startSong();
    for (std::size_t i = 0; i < sing::kInstruments.size(); ++i) {
        SCOPED_TRACE(sing::kInstruments[i].image);
        const auto& image = song(*run).instruments()[i].image;
        tapInstrument(*run, i);
        std::vector<double> scales{image->xScale};
        // Samples a little longer than the 600 ms of growing, to take in the short way down as
        // well. The first sample was taken before a frame had passed.
        for (double t = 0; t < 640; t += kFrame) {
            run->frames(1);
            scales.push_back(image->xScale);
            EXPECT_EQ(image->yScale, image->xScale);
        }
        const auto lowest = std::min_element(scales.begin(), scales.end());
        EXPECT_NEAR(*lowest, 0.85, 0.01);
        EXPECT_LE(lowest - scales.begin(), 2) << "20 ms down";
        // From the lowest point on the scale may not fall again, which rules out a bounce.
        EXPECT_TRUE(std::is_sorted(lowest, scales.end())) << "then only back up";
        // 18 frames after the low point is about half the way in time. Out-cubic gives 1 - 0.5^3 =
        // 0.875 of the distance, so about 0.98. Even growth would have reached only 0.925 and
        // would fail.
        EXPECT_GT(scales[lowest - scales.begin() + 18], 0.95) << "out-cubic: most of the way back by 300 ms";
        EXPECT_LT(scales[lowest - scales.begin() + 18], 1);
        EXPECT_EQ(scales.back(), 1);
    }
    // A second press during the first starts again from the top.
    tapInstrument(*run, 0);
    run->advance(200);
    // After 200 ms the picture has regrown to roughly 0.95. One frame into the second press it
    // must be smaller than that, so the press was not ignored while the first was still running.
    const double before = song(*run).instruments()[0].image->xScale;
    tapInstrument(*run, 0);
    run->frames(1);
    EXPECT_LT(song(*run).instruments()[0].image->xScale, before);
}

// [SECTION] Leaving

TEST_F(SingTest, LeavingBeforeTheVideoStartsItNeverStarts) {
    // The moment says when to leave. It is asked before each frame, so the run stops at the first
    // one that fits.
    struct Case {
        const char* name;
        std::function<bool(AppRun&)> moment;
    };
    const Case cases[] = {
        {"while the characters come in", [](AppRun&) { return true; }},
        {"during the intro line",
         [](AppRun& r) { return r.app().pelko().HUD->getCurrentSpeakSound().has_value(); }},
        {"in the half second after the line",
         [](AppRun& r) {
             // Silence alone would also fit the time before the line, so the line must have been
             // played already. That makes this the pause between the line and the video.
             return !channelsOf(r, "dolphin_video_intro").empty() &&
                    !r.app().pelko().HUD->getCurrentSpeakSound();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = startSong();
        run->frames(2);
        ASSERT_TRUE(until(*run, [&] { return c.moment(*run); }));
        ASSERT_FALSE(videoPlaying(*run));
        leave(*run);
        EXPECT_EQ(run->rt().scenes().currentName(), "package_select");
        // The cast to a reference throws if another scene is current. The mode matters too: the
        // way back leads to the choice of games.
        EXPECT_EQ(dynamic_cast<app::PackageSelect&>(*run->rt().scenes().current()).mode(),
                  app::PackageSelect::Mode::GameSelect);
        // Much longer than what was left of the line and the half second, so a timer that outlived
        // the scene would have started the video by now.
        run->advance(10000);
        // A load and an unload with nothing between them: the video was released without having
        // been shown.
        EXPECT_EQ(videoOps(*run), (std::vector<std::string>{"load", "unload"}));
        EXPECT_FALSE(run->rt().video().loaded());
        EXPECT_EQ(run->plays("dolphin_video_replay"), 0);
    }
}

TEST_F(SingTest, LeavingDuringTheVideoTakesTheVideoAwayWithTheScene) {
    auto run = startSong();
    ASSERT_TRUE(until(*run, [&] { return videoPlaying(*run); }));
    run->advance(5000);
    run->clearTrace();
    leave(*run);
    EXPECT_EQ(run->rt().scenes().currentName(), "package_select");
    // Hidden first and then unloaded. There is no end among them, so leaving is not taken for the
    // song being over and brings no invitation to replay.
    EXPECT_EQ(videoOps(*run), (std::vector<std::string>{"hide", "unload"}));
    const engine::VideoView& video = run->rt().video();
    EXPECT_FALSE(video.loaded());
    EXPECT_FALSE(video.visible());
    EXPECT_FALSE(video.playing());
    run->advance(60000);
    EXPECT_EQ(videoOps(*run), (std::vector<std::string>{"hide", "unload"})) << "no end after leaving";
    EXPECT_EQ(run->plays("dolphin_video_replay"), 0);
}

TEST_F(SingTest, LeavingStopsEveryInstrumentStillSoundingAndReleasesTheSevenSounds) {
    auto run = startSong();
    ASSERT_TRUE(until(*run, [&] { return videoPlaying(*run); }));
    // Index 4 comes twice on purpose: one sound is then on two channels, and both have to be
    // stopped, not just the latest.
    for (std::size_t i : {4, 6, 0, 4})
        tapInstrument(*run, i);
    // Copied, because the scene that holds the list is gone after leaving.
    const std::vector<int> channels = song(*run).instrumentChannels();
    ASSERT_EQ(channels.size(), 4u);
    // The handles are kept so that the sounds can still be looked at after the scene is gone.
    // Holding them must not keep the device's data loaded.
    std::vector<engine::SoundHandle> sounds;
    for (const auto& v : song(*run).instruments())
        sounds.push_back(v.sound);
    run->clearTrace();
    leave(*run);
    // The ends of the stopped sounds arrive one frame after the stop.
    run->frames(1);
    // Each was stopped and ended unfinished (its channel may carry the song again by now).
    std::vector<int> stopped, cutShort;
    for (const auto& j : run->trace("sound")) {
        if (j["op"] == "stop") stopped.push_back(j["channel"]);
        if (j["op"] == "end" && j["completed"] == false) cutShort.push_back(j["channel"]);
    }
    // Looks for the four channels among those stopped and does not compare the lists, since other
    // sounds may stop on leaving as well.
    for (int c : channels) {
        EXPECT_NE(std::find(stopped.begin(), stopped.end(), c), stopped.end()) << "channel " << c;
        EXPECT_NE(std::find(cutShort.begin(), cutShort.end(), c), cutShort.end()) << "channel " << c;
    }
    for (const auto& s : sounds) {
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->device) << s->path << " is still loaded";
    }
}

TEST_F(SingTest, LeavingBringsThePackagesSongBackUnlessTheParentHadMutedIt) {
    for (bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "muted" : "playing");
        auto run = startSong({.packageId = "spider", .musicMuted = muted});
        // The scene notes on entering whether the music was muted, before it stops the music
        // itself. Leaving depends on that note.
        EXPECT_EQ(song(*run).musicWasMuted(), muted);
        ASSERT_TRUE(until(*run, [&] { return videoPlaying(*run); }));
        run->clearTrace();
        leave(*run);
        run->advance(3000);
        const auto songs = channelsOf(*run, "sounds_dk/dk_spider_mastered.mp3");
        if (muted) {
            // Muted means that the song is not started at all, not that it plays at volume zero.
            EXPECT_TRUE(songs.empty());
            EXPECT_TRUE(run->app().pelko().soundmanager->isBackgroundMusicMuted());
        } else {
            ASSERT_EQ(songs.size(), 1u);
            EXPECT_TRUE(run->rt().audio().isChannelActive(songs[0]));
            // The wait of three seconds before this leaves time for a fade, so the volume compared
            // is the final one.
            EXPECT_DOUBLE_EQ(run->rt().audio().volume(songs[0]), 0.5) << "at the volume it had";
        }
    }
}

// [SECTION] Languages and packages

TEST_F(SingTest, TheVideoAndTheLinesAreThoseOfTheLanguageAndThePackage) {
    // Sixteen full runs, one per pair. For nl and star the path is images_nl/sing/nl-star.mp4.
    for (const std::string language : {"dk", "no", "se", "nl"}) {
        for (const std::string packageId : {"bear", "forest", "spider", "star"}) {
            SCOPED_TRACE(language + " " + packageId);
            auto run = startSong({.language = language, .packageId = packageId});
            const std::string path = "images_" + language + "/sing/" + language + "-" + packageId + ".mp4";
            EXPECT_EQ(sing::songVideoPath(language, packageId), path);
            const auto loads = run->trace("video");
            ASSERT_FALSE(loads.empty());
            EXPECT_EQ(loads[0]["path"], path);
            EXPECT_EQ(loads[0]["ok"], true);
            ASSERT_TRUE(until(*run, [&] { return videoPlaying(*run); }));
            const std::string folder = "sounds_" + language + "/" + language + "_";
            EXPECT_EQ(channelsOf(*run, folder + "dolphin_video_intro_0").size(), 1u);
            // The song is played to its end in each pair, because the replay line of that language
            // is heard only then.
            ASSERT_TRUE(until(*run, [&] { return !videoPlaying(*run); }));
            // Covers the 500 ms that the button waits and leaves time for the line to begin.
            run->advance(1000);
            EXPECT_EQ(channelsOf(*run, folder + "dolphin_video_replay.mp3").size(), 1u);
        }
    }
}

TEST_F(SingTest, WithoutItsVideoTheScreenShowsNoEmptyBoxAndTheInstrumentsStillPlay) {
    for (const char* packageId : {"", "unicorn"}) {
        SCOPED_TRACE(packageId);
        auto run = startSong({.packageId = packageId});
        // In one case the id is removed altogether, so that the scene entered next starts with no
        // package chosen.
        if (std::string(packageId).empty()) run->app().currentPackageId().reset();
        app::gotoScene(run->app(), "play_song");
        run->frames(1);
        run->advance(6000);
        EXPECT_FALSE(run->rt().video().visible());
        EXPECT_FALSE(run->rt().video().loaded());
        // The scene was entered twice, but the first visit lasted a single frame, too short for
        // its line to begin. Exactly one line is therefore right, also without a video.
        EXPECT_EQ(run->plays("dolphin_video_intro"), 1);
        run->clearTrace();
        tapInstrument(*run, 2);
        EXPECT_EQ(run->plays("sfx_fart"), 1);
        leave(*run);
        EXPECT_EQ(run->rt().scenes().currentName(), "package_select");
    }
}

// [SECTION] The app in the background

TEST_F(SingTest, TheVideoHoldsStillWhileTheAppIsInTheBackgroundAndPlaysOnAfter) {
    const double duration = videoDurationMs("images_dk/sing/dk-bear.mp4");
    // Both events are queued as system input and handled in the frame that follows, so the state
    // can be checked right after the call.
    auto suspend = [](AppRun& r) {
        r.rt().inject(engine::SystemInput{engine::SystemEvent{"applicationSuspend"}});
        r.frames(1);
    };
    auto resume = [](AppRun& r) {
        r.rt().inject(engine::SystemInput{engine::SystemEvent{"applicationResume"}});
        r.frames(1);
    };

    {
        SCOPED_TRACE("mid-video");
        auto run = startSong();
        ASSERT_TRUE(until(*run, [&] { return videoPlaying(*run); }));
        run->advance(10000);
        suspend(*run);
        EXPECT_FALSE(videoPlaying(*run));
        EXPECT_TRUE(run->rt().video().visible()) << "the picture stays";
        const double pausedAt = *videoTime(*run, "pause");
        // Longer than the whole video, so it would have ended here if its clock had gone on
        // running in the background.
        run->advance(duration + 5000);
        EXPECT_FALSE(videoTime(*run, "end")) << "no end while in the background";
        resume(*run);
        EXPECT_TRUE(videoPlaying(*run));
        ASSERT_TRUE(until(*run, [&] { return !videoPlaying(*run); }));
        std::vector<double> plays;
        for (const auto& j : run->trace("video"))
            if (j["op"] == "play") plays.push_back(j["t"]);
        ASSERT_EQ(plays.size(), 2u);
        // Adds the two stretches that were played: from the first start to the pause, about ten
        // seconds, and from the resumption to the end. Starting over would make the sum ten
        // seconds too long.
        const double total = (pausedAt - plays[0]) + (*videoTime(*run, "end") - plays[1]);
        EXPECT_NEAR(total, duration, 2 * kFrame) << "it went on from where it stood";
    }
    {
        SCOPED_TRACE("in the half second before the video");
        auto run = startSong();
        ASSERT_TRUE(until(*run, [&] {
            return !channelsOf(*run, "dolphin_video_intro").empty() &&
                   !run->app().pelko().HUD->getCurrentSpeakSound();
        }));
        suspend(*run);
        // The half second runs out while the app is in the background, so the start falls due
        // there and has to be held back.
        run->advance(2000);
        EXPECT_FALSE(videoPlaying(*run)) << "the video does not start in the background";
        EXPECT_FALSE(videoTime(*run, "play"));
        resume(*run);
        // The start that was held back is made up for on returning, within one frame and without a
        // further half second of waiting.
        EXPECT_TRUE(videoPlaying(*run));
    }
    {
        SCOPED_TRACE("with the replay button up");
        auto run = startSong();
        ASSERT_TRUE(until(*run, [&] { return videoPlaying(*run); }));
        ASSERT_TRUE(until(*run, [&] { return !videoPlaying(*run); }));
        // The end and the hiding are already in the trace when the video stops playing, so from
        // here on the list must stay empty.
        run->clearTrace();
        suspend(*run);
        run->advance(1000);
        resume(*run);
        run->advance(1000);
        EXPECT_TRUE(videoOps(*run).empty()) << "resuming does not start a video that had ended";
    }
}

} // namespace
