// SPDX-License-Identifier: GPL-3.0-or-later
// The sound manager: the path rule, playing on free channels, play-and-forget with its single
// completion, and the background music with its fades, mute, stop and replay.
#include "app/services/soundmanager.h"
#include "tests/services/store_fixture.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using app::services::ChannelInfoPtr;
using app::services::PlayOptions;
using app::services::SoundManager;
using engine::AudioCompletion;
using engine::Json;
using store_testing::ServiceRun;
using store_testing::TempDir;

// Each test gets its own folders, app and sound manager, and checks results in two ways: the live
// channel state through audio(), and the trace of platform requests and log lines through story()
// and steps(). Time moves only when a test calls run->frames(), so anything checked before the
// next such call happened inside the manager's own call.
class SoundManagerTest : public ::testing::Test {
protected:
    SoundManagerTest() {
        // The sounds are copied in before the app is built. Only these six paths exist, so a name
        // such as sfx_missing resolves to a file that is not there.
        store_testing::addSounds(assets.path(), {"sounds/sfx_a.mp3", "sounds/sfx_b.mp3", "sounds/sfx_c.mp3",
                                                 "sounds/sfx_click.mp3", "sounds_dk/dk_hello.mp3",
                                                 "sounds_se/se_hello.mp3"});
        run.emplace(docs.path(), assets.path());
        sound.emplace(run->app());
        run->frames(1); // the first frame of the app is behind us
        // Drops what starting the app left in the trace, so that a test can compare story() with
        // the full list of its own requests.
        run->clearTrace();
    }
    ~SoundManagerTest() override {
        // The manager was built on the run's app, so it goes first; both are gone before the
        // temporary folders are.
        sound.reset();
        run.reset();
    }

    // As a member it outlives the test body's frames, so a callback tied to it can still run. The
    // test of a vanished caller uses a shorter-lived one instead.
    engine::Lifetime caller; // the callbacks' owner

    engine::Audio& audio() { return run->rt().audio(); }
    // Sets the volume alone and leaves channel and callback unset, so the manager still chooses
    // the channel.
    static PlayOptions volume(double v) {
        PlayOptions o;
        o.volume = v;
        return o;
    }
    // What the platform was asked to do, in order: streams opened, plays, stops and rewinds.
    std::vector<std::string> story() const {
        // Operations other than the five handled below are left out, so a test comparing the whole
        // list says nothing about them. A typical entry is "play sounds/sfx_a.mp3 ch1 v0.5".
        std::vector<std::string> out;
        for (const Json& j : run->trace("sound")) {
            const std::string op = j["op"];
            if (op == "stream" || op == "load")
                out.push_back(op + " " + j["path"].get<std::string>());
            else if (op == "play")
                out.push_back("play " + j["path"].get<std::string>() + " ch" +
                              std::to_string(j["channel"].get<int>()) + " v" +
                              app::numberText(j["volume"].get<double>()));
            else if (op == "stop" || op == "rewind")
                out.push_back(op + " ch" + std::to_string(j["channel"].get<int>()));
        }
        return out;
    }
    // The fade steps the log reports, as numbers.
    std::vector<double> steps(const std::string& text) const {
        std::vector<double> out;
        // rfind with position 0 matches only at the start of the message, and the rest is read as
        // a number. Log messages end in a tab, which stod ignores because it stops at the first
        // character that cannot belong to the number.
        for (const std::string& m : run->messages("soundmanager"))
            if (m.rfind(text, 0) == 0) out.push_back(std::stod(m.substr(text.size())));
        return out;
    }
    std::vector<double> fadeOut() const { return steps("decreasing volume: "); }
    std::vector<double> fadeIn() const { return steps("increasing volume: "); }

    TempDir docs, assets;
    std::optional<ServiceRun> run;
    std::optional<SoundManager> sound;
};

// [SECTION] Names

TEST(SoundManagerPath, NamesResolveByTheirPrefixAndTheLanguage) {
    // The prefix is looked for in the last part of the name, after any folder: memory/sfx_flip is
    // shared, while memory/dolphin_yes gets nl_ put before dolphin_yes and not before memory. Only
    // the full sfx_ counts, so sf_x is a language sound. A name that already ends in .mp3 does not
    // get a second one.
    const struct {
        const char *name, *language, *path;
    } cases[] = {
        {"sfx_button_01", "dk", "sounds/sfx_button_01.mp3"},
        {"sfx_music_theme_track02", "se", "sounds/sfx_music_theme_track02.mp3"},
        {"dolphin_home_welcome", "dk", "sounds_dk/dk_dolphin_home_welcome.mp3"},
        {"bear_mastered.mp3", "se", "sounds_se/se_bear_mastered.mp3"},
        {"memory/sfx_flip", "no", "sounds/memory/sfx_flip.mp3"},
        {"memory/dolphin_yes", "nl", "sounds_nl/memory/nl_dolphin_yes.mp3"},
        {"sf_x", "no", "sounds_no/no_sf_x.mp3"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SoundManager::soundPath(c.name, c.language), c.path) << c.name;
}

TEST_F(SoundManagerTest, ALanguageSoundResolvesIntoTheLanguageCurrentWhenItIsLoaded) {
    EXPECT_TRUE(sound->loadSound("hello"));
    // The fixture starts in "dk". Changing the language between two loads of the same name shows
    // that the path is worked out at each load and not kept from the first.
    run->app().pelko().LANGUAGE = "se";
    sound->loadPlayDispose("hello");
    EXPECT_TRUE(sound->loadStream("sfx_a"));
    EXPECT_EQ(story(),
              (std::vector<std::string>{"load sounds_dk/dk_hello.mp3", "load sounds_se/se_hello.mp3",
                                        "play sounds_se/se_hello.mp3 ch1 v1", "stream sounds/sfx_a.mp3"}));
}

// [SECTION] Playing

TEST_F(SoundManagerTest, PlayTakesTheFirstFreeChannelAndWritesTheChoiceBack) {
    // One handle can sound on several channels at once: the second play does not cut the first
    // short but moves on to channel 2.
    const auto click = sound->loadSound("sfx_click");
    PlayOptions first, second = volume(0.3);
    EXPECT_EQ(sound->play(click, first), 1);
    EXPECT_EQ(sound->play(click, second), 2);
    EXPECT_EQ(first.channel, 1);
    // No volume was given, so the default of 1 is written back along with the channel.
    EXPECT_EQ(first.volume, 1);
    EXPECT_EQ(second.channel, 2);
    EXPECT_DOUBLE_EQ(audio().volume(2), 0.3);

    // A null handle gives channel 0, which stands for "not played", and the options stay unset
    // because no choice was made.
    PlayOptions none;
    EXPECT_EQ(sound->play(nullptr, none), 0);
    EXPECT_FALSE(none.channel);
    EXPECT_FALSE(none.volume);
}

TEST_F(SoundManagerTest, PlayAndForgetCallsBackOnceWhenTheSoundEnds) {
    std::vector<AudioCompletion> ends;
    PlayOptions o;
    // The callback is paired with its owner; once that Lifetime is gone the function is not
    // called.
    o.onComplete = {caller, [&ends](const AudioCompletion& e) { ends.push_back(e); }};
    const auto [channel, info] = sound->loadPlayDispose("sfx_a", o);
    ASSERT_EQ(channel, 1);
    EXPECT_EQ(info->channel, 1);
    EXPECT_FALSE(info->suppressCallback);

    // Sixty frames of about 16.67 ms make roughly one second, which is enough for the short test
    // sound to end.
    run->frames(60);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].channel, 1);
    EXPECT_TRUE(ends[0].completed);
    EXPECT_FALSE(audio().isChannelActive(1));
}

TEST_F(SoundManagerTest, ACompletionWhoseCallerIsGoneIsNotRun) {
    int calls = 0;
    PlayOptions o;
    {
        // The owner dies at the closing brace, while the sound is still playing. The counter lives
        // outside the block, so a wrong call would be counted.
        engine::Lifetime gone;
        o.onComplete = {gone, [&calls](const AudioCompletion&) { ++calls; }};
        sound->loadPlayDispose("sfx_a", o);
    }
    run->frames(60);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(audio().isChannelActive(1)) << "the sound still ended and was let go";
}

TEST_F(SoundManagerTest, PlayAndForgetOfAHandleLeavesItToTheCaller) {
    const auto click = sound->loadSound("sfx_click");
    // Given a name, the call loads the sound itself; given a handle, the sound belongs to whoever
    // loaded it. Playing it again on channel 1 shows both that the handle still works and that the
    // channel was freed.
    sound->loadPlayDispose(click);
    run->frames(60);
    run->clearTrace();
    EXPECT_EQ(sound->play(click), 1) << "the handle was not released";
}

TEST_F(SoundManagerTest, AMissingSoundPlaysNothingAndNeverCallsBack) {
    int calls = 0;
    PlayOptions o;
    o.onComplete = {caller, [&calls](const AudioCompletion&) { ++calls; }};
    const auto [channel, info] = sound->loadPlayDispose("sfx_missing", o);
    EXPECT_EQ(channel, 0);
    // The wait rules out a late callback as well as an immediate one.
    run->frames(60);
    EXPECT_EQ(calls, 0);
}

TEST_F(SoundManagerTest, StopChannelRunsTheCallbackNowOnlyWhenAskedWithFalse) {
    const struct {
        const char* what;
        // Only an explicit false runs the callback. Leaving the argument out behaves like true,
        // which is why the type is optional and has three cases.
        std::optional<bool> runCallback;
        int calls;
    } cases[] = {{"false", false, 1}, {"true", true, 0}, {"absent", std::nullopt, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<AudioCompletion> ends;
        PlayOptions o;
        o.onComplete = {caller, [&ends](const AudioCompletion& e) { ends.push_back(e); }};
        const auto [channel, info] = sound->loadPlayDispose("sfx_a", o);
        // The sound is stopped before any frame has run, so it cannot have ended by itself.
        sound->stopChannel(info, c.runCallback);
        EXPECT_FALSE(audio().isChannelActive(channel));
        EXPECT_EQ(static_cast<int>(ends.size()), c.calls) << "at once, before the platform's completion";
        // The platform may still report the stopped sound as ended. These frames give that report
        // time to arrive, and the count must not rise from 1 to 2, or from 0 to 1.
        run->frames(60);
        EXPECT_EQ(static_cast<int>(ends.size()), c.calls) << "and never again";
        // The flag is set in all three cases, including the one where the callback has already
        // run, and the reported completion then has completed set to false.
        EXPECT_TRUE(info->suppressCallback);
        for (const auto& e : ends)
            EXPECT_FALSE(e.completed);
    }
}

TEST_F(SoundManagerTest, StopChannelWithoutARecordOnlyLogs) {
    sound->stopChannel(nullptr);
    // The text is compared to the letter, with its spelling and its closing tab, so changing the
    // message in the manager breaks this test.
    EXPECT_EQ(
        run->messages("soundmanager"),
        std::vector<std::string>{
            "YOU MUST PROVIDE A CHANNELINFO!!!! This is the second resturned value from loadPlayDispose\t"});
}

TEST_F(SoundManagerTest, StoppingASoundThatNeverPlayedLeavesEveryOtherSoundPlaying) {
    sound->playBackgroundMusic("sfx_a", volume(0.5));
    const auto missing = sound->loadPlayDispose("sfx_missing");
    // The failed play has no channel of its own. Stopping its record must not turn into a stop
    // that reaches the music on channel 1.
    sound->stopChannel(missing.channelInfo, false);
    EXPECT_TRUE(audio().isChannelActive(1));
}

TEST_F(SoundManagerTest, DisposingAnEffectLeavesTheMusicPlayingAtItsVolume) {
    sound->playBackgroundMusic("sfx_a", volume(0.5));
    const auto click = sound->loadSound("sfx_click");
    const int channel = sound->play(click);
    // Disposing a sound that is still playing also stops its channel, but must touch neither the
    // music's channel nor its volume.
    sound->dispose(click);
    EXPECT_FALSE(audio().isChannelActive(channel));
    EXPECT_TRUE(audio().isChannelActive(1));
    EXPECT_DOUBLE_EQ(audio().volume(1), 0.5);
}

TEST_F(SoundManagerTest, FeedbackComesFromItsPoolOrIsNil) {
    // All the pools are empty at first, so the known kinds and the unknown "other" end alike: no
    // sound and one log line each, six in total.
    for (const char* kind : {"positive", "negative", "correct", "wrong", "tryAgain", "other"})
        EXPECT_FALSE(sound->getFeedback(kind)) << kind;
    EXPECT_EQ(run->messages("soundmanager"), std::vector<std::string>(6, "Return nil\t"));

    run->clearTrace();
    const auto a = sound->loadSound("sfx_a"), b = sound->loadSound("sfx_b");
    // The pool's key is the kind with "Feedback" added, so "wrong" reads wrongFeedback. Each entry
    // pairs a label with a loaded sound.
    sound->feedbackPools()["wrongFeedback"] = {{"oops", a}, {"nope", b}};
    const auto picked = sound->getFeedback("wrong");
    // The test accepts either sound, since it does not fix which one is picked. The log lists the
    // label of each entry in the pool, in order, and not just the chosen one.
    EXPECT_TRUE(picked == a || picked == b);
    EXPECT_EQ(run->messages("soundmanager"), (std::vector<std::string>{"oops\t", "nope\t"}));
}

// [SECTION] Background music

TEST_F(SoundManagerTest, TheTrackThatIsCurrentIsNotRestartedAndKeepsItsVolume) {
    sound->playBackgroundMusic("sfx_a", volume(0.5));
    run->frames(5);
    // The track is already current, so the whole request is dropped, its volume of 0.9 included.
    sound->playBackgroundMusic("sfx_a", volume(0.9));
    // Longer than a full fade of 31 steps, so a fade started by mistake would show up.
    run->frames(40);
    EXPECT_EQ(story(),
              (std::vector<std::string>{"stream sounds/sfx_a.mp3", "play sounds/sfx_a.mp3 ch1 v0.5"}));
    EXPECT_TRUE(fadeOut().empty());
    EXPECT_DOUBLE_EQ(audio().volume(1), 0.5);
}

TEST_F(SoundManagerTest, ANewTrackFadesTheOldOneOutThenStartsAndFadesIn) {
    sound->playBackgroundMusic("sfx_a", volume(0.5));
    sound->playBackgroundMusic("sfx_b", volume(0.5));
    // One fade step runs per frame. After 30 frames the fade has covered 30 × 16.66666 = 499.9998
    // ms, just short of 500, so it needs one more step and the new track is not open yet.
    run->frames(30);
    EXPECT_EQ(fadeOut().size(), 30u);
    EXPECT_EQ(story().size(), 2u) << "the old track still plays out its fade";

    // Seventy frames in total leave room for 31 steps down and 31 up. The new track gets channel 1
    // again because the old one is stopped before it starts.
    run->frames(40);
    EXPECT_EQ(story(), (std::vector<std::string>{"stream sounds/sfx_a.mp3", "play sounds/sfx_a.mp3 ch1 v0.5",
                                                 "stop ch1", "stream sounds/sfx_b.mp3",
                                                 "play sounds/sfx_b.mp3 ch1 v0.5"}));
    const auto out = fadeOut(), in = fadeIn();
    ASSERT_EQ(out.size(), 31u) << "a 500 ms fade ends on its 31st step";
    ASSERT_EQ(in.size(), 31u);
    // One frame is a thirtieth of the fade, so the first step down from 0.5 is about 0.4833 and
    // the first step up from zero is about 0.0167.
    EXPECT_NEAR(out.front(), 0.5 * (1 - 16.66666 / 500), 1e-9);
    EXPECT_EQ(out.back(), 0);
    EXPECT_NEAR(in.front(), 0.5 * 16.66666 / 500, 1e-9);
    EXPECT_EQ(in.back(), 0.5);
    // Read backwards the fade-out must rise, which means that it never gets louder on the way
    // down.
    EXPECT_TRUE(std::is_sorted(out.rbegin(), out.rend()));
    EXPECT_TRUE(std::is_sorted(in.begin(), in.end()));
    EXPECT_DOUBLE_EQ(audio().volume(1), 0.5);
}

TEST_F(SoundManagerTest, AskingAgainForTheTrackThatIsFadingOutKeepsItAndBringsItBackUp) {
    sound->playBackgroundMusic("sfx_a", volume(0.5));
    sound->playBackgroundMusic("sfx_b", volume(0.5));
    run->frames(10);
    // After ten of the thirty frames the volume is about 0.5 × (1 − 1/3) = 0.333.
    const double reached = audio().volume(1);
    sound->playBackgroundMusic("sfx_a", volume(0.5));
    run->frames(60);

    EXPECT_EQ(story(),
              (std::vector<std::string>{"stream sounds/sfx_a.mp3", "play sounds/sfx_a.mp3 ch1 v0.5"}))
        << "A plays on and B is never opened";
    // The fade-out ends where it was interrupted, and the way back up takes a full 31 steps
    // although it has less far to go.
    EXPECT_EQ(fadeOut().size(), 10u);
    const auto in = fadeIn();
    ASSERT_EQ(in.size(), 31u);
    EXPECT_GT(in.front(), reached) << "up from where the fade-out left it, not from silence";
    EXPECT_EQ(in.back(), 0.5);
    EXPECT_DOUBLE_EQ(audio().volume(1), 0.5);
}

// Requests and mutes in the middle of changes of track: whatever came last is what plays.
TEST_F(SoundManagerTest, TheLastRequestWins) {
    const struct {
        const char* what;
        std::vector<std::string> steps; // a track name, "mute", "unmute" or "wait" (10 frames)
        const char* playing;            // the track heard at the end
    } cases[] = {
        {"back to the fading track, then on again",
         {"sfx_a", "sfx_b", "wait", "sfx_a", "wait", "sfx_b"},
         "sfx_b"},
        {"muted during the fade-out", {"sfx_a", "sfx_b", "wait", "mute", "wait", "unmute"}, "sfx_b"},
        {"muted during the fade-out, the old track asked for again while muted",
         {"sfx_a", "sfx_b", "wait", "mute", "sfx_a", "unmute"},
         "sfx_a"},
        {"muted during the fade-out of a pending change that was replaced",
         {"sfx_a", "sfx_b", "wait", "sfx_c", "wait", "mute", "unmute"},
         "sfx_c"},
    };
    // The cases share one manager, so each must leave it stopped and unmuted for the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& step : c.steps) {
            if (step == "mute")
                sound->muteBackgroundMusic();
            else if (step == "unmute")
                sound->unmuteBackgroundMusic();
            else if (step == "wait")
                run->frames(10);
            else
                sound->playBackgroundMusic(step, volume(0.5));
        }
        run->frames(120); // every fade is over
        // Only the last play counts here, because the steps in between may rightly start other
        // tracks.
        std::string lastPlay;
        for (const std::string& told : story())
            if (told.rfind("play ", 0) == 0) lastPlay = told;
        EXPECT_EQ(lastPlay, std::string("play sounds/") + c.playing + ".mp3 ch1 v0.5");
        int playing = 0;
        // Counts the active channels, to catch an old track left playing beside the new one.
        for (int channel = 1; channel <= engine::Audio::kChannels; ++channel)
            playing += audio().isChannelActive(channel);
        EXPECT_EQ(playing, 1) << "that track plays on, and nothing else";
        EXPECT_DOUBLE_EQ(audio().volume(1), 0.5);
        // Without this stop, a case that ends on sfx_a would make the next case's opening request
        // for sfx_a a request for the current track, which is ignored.
        sound->stopBackgroundMusic();
        run->frames(5);
        run->clearTrace();
    }
}

TEST_F(SoundManagerTest, AThirdTrackReplacesThePendingChange) {
    sound->playBackgroundMusic("sfx_a", volume(0.5));
    sound->playBackgroundMusic("sfx_b", volume(0.5));
    run->frames(10);
    sound->playBackgroundMusic("sfx_c", volume(0.5));
    // Ninety frames in total cover the 10 old steps, the 31 of the new fade-out and the 31 of the
    // fade-in, 72 in all.
    run->frames(80);

    EXPECT_EQ(story(), (std::vector<std::string>{"stream sounds/sfx_a.mp3", "play sounds/sfx_a.mp3 ch1 v0.5",
                                                 "stop ch1", "stream sounds/sfx_c.mp3",
                                                 "play sounds/sfx_c.mp3 ch1 v0.5"}))
        << "B never plays";
    const auto out = fadeOut();
    ASSERT_EQ(out.size(), 10u + 31u);
    // The volume had come down to about 0.333, yet the first step after the new request is about
    // 0.4833 again.
    EXPECT_EQ(out[10], out[0]) << "the new fade-out starts again from the full music volume";
    EXPECT_EQ(fadeIn().size(), 31u);
}

TEST_F(SoundManagerTest, WhileMutedANewTrackIsOpenedAndUnmutingPlaysItFromTheStart) {
    // With no music there is nothing to mute, so the request leaves no state behind and the next
    // track plays normally.
    sound->muteBackgroundMusic();
    EXPECT_FALSE(sound->isBackgroundMusicMuted()) << "nothing to mute before any music";

    sound->playBackgroundMusic("sfx_a", volume(0.5));
    sound->muteBackgroundMusic();
    EXPECT_TRUE(sound->isBackgroundMusicMuted());
    sound->playBackgroundMusic("sfx_b", volume(0.5));
    // Long enough for a change of track to finish, so silence here means that the new track is
    // waiting for the unmute.
    run->frames(40);
    EXPECT_FALSE(audio().isChannelActive(1));

    sound->unmuteBackgroundMusic();
    EXPECT_FALSE(sound->isBackgroundMusicMuted());
    // The rewind comes before the second stream is opened, so it concerns the first track, and it
    // carries channel 0 because that track was already stopped. The second track starts at its
    // full 0.5 without a fade.
    EXPECT_EQ(story(), (std::vector<std::string>{"stream sounds/sfx_a.mp3", "play sounds/sfx_a.mp3 ch1 v0.5",
                                                 "stop ch1", "rewind ch0", "stream sounds/sfx_b.mp3",
                                                 "play sounds/sfx_b.mp3 ch1 v0.5"}));
    EXPECT_TRUE(fadeOut().empty());
    EXPECT_TRUE(fadeIn().empty());
}

TEST_F(SoundManagerTest, UnmutingWhenNotMutedStartsNothing) {
    const struct {
        const char* what;
        std::vector<const char*> before; // "play" starts sfx_a, "stop" stops the music
    } cases[] = {
        {"before any music", {}}, {"while a track plays", {"play"}}, {"after a stop", {"play", "stop"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy into a std::string makes the comparison below compare text and not pointers.
        for (const std::string step : c.before)
            step == "play" ? sound->playBackgroundMusic("sfx_a", volume(0.5)) : sound->stopBackgroundMusic();
        // Removes the requests of the preparation, so that story() shows only what unmuting asks
        // for.
        run->clearTrace();
        sound->unmuteBackgroundMusic();
        run->frames(5);
        EXPECT_TRUE(story().empty()) << "no second copy of the track on a channel nothing would stop";
        EXPECT_FALSE(sound->isBackgroundMusicMuted());
        sound->stopBackgroundMusic();
        EXPECT_FALSE(audio().isChannelActive(1)) << "whatever played is stopped by a stop";
        run->frames(5);
    }
}

// Muting stops the music's channel; by the time of a later stop or mute, that channel may carry
// another sound.
TEST_F(SoundManagerTest, StopOrMuteWhileMutedLeavesTheMusicsOldChannelAlone) {
    for (const std::string second : {"stop", "mute"}) {
        SCOPED_TRACE(second);
        sound->playBackgroundMusic("sfx_a", volume(0.5));
        sound->muteBackgroundMusic();
        // Muting freed channel 1, and the effect takes it as the first free channel. A second stop
        // or mute that still used the remembered channel would cut the effect off.
        const int effect = sound->loadPlayDispose("sfx_click").channel;
        ASSERT_EQ(effect, 1) << "the effect took the channel the music had";
        second == "stop" ? sound->stopBackgroundMusic() : sound->muteBackgroundMusic();
        EXPECT_TRUE(audio().isChannelActive(effect));
        // A stop does not lift the mute; only the unmute below does.
        EXPECT_TRUE(sound->isBackgroundMusicMuted());

        sound->unmuteBackgroundMusic();
        // The effect still holds channel 1, so a returning track has to take channel 2. After a
        // stop there is no track to bring back.
        EXPECT_EQ(audio().isChannelActive(2), second == "mute") << "the muted track comes back after a mute";
        sound->stopBackgroundMusic();
        // Lets the click end and free channel 1, which the check at the start of the next pass
        // relies on.
        run->frames(60);
        run->clearTrace();
    }
}

TEST_F(SoundManagerTest, StopThenReplayRestartsTheLastRequestedTrackAtItsVolume) {
    sound->replayBackgroundMusic();
    EXPECT_TRUE(story().empty()) << "no track was ever requested";

    sound->playBackgroundMusic("sfx_a", volume(0.7));
    run->frames(5);
    sound->stopBackgroundMusic();
    EXPECT_FALSE(audio().isChannelActive(1));
    // The stop let go of the stream, so the replay opens it again. It needs no arguments because
    // the track and its volume of 0.7 were remembered.
    sound->replayBackgroundMusic();
    EXPECT_EQ(story(), (std::vector<std::string>{"stream sounds/sfx_a.mp3", "play sounds/sfx_a.mp3 ch1 v0.7",
                                                 "stop ch1", "stream sounds/sfx_a.mp3",
                                                 "play sounds/sfx_a.mp3 ch1 v0.7"}));
    EXPECT_EQ(run->messages("soundmanager"), std::vector<std::string>{"stopBackgroundMusic\t"});
}

TEST_F(SoundManagerTest, StoppingDuringAChangeDropsTheFadeAndReplayPlaysTheRequestedTrack) {
    sound->playBackgroundMusic("sfx_a", volume(0.7));
    // No volume is given, so the request takes over the 0.7 of the track before it, as the replay
    // below shows.
    sound->playBackgroundMusic("sfx_b");
    run->frames(5);
    sound->stopBackgroundMusic();
    run->frames(60);
    // Five frames gave five steps, and the sixty after the stop added none.
    EXPECT_EQ(fadeOut().size(), 5u);
    const auto logs = run->messages("soundmanager");
    // Only the last two messages are compared, because the fade steps were logged before them.
    EXPECT_EQ(std::vector<std::string>(logs.end() - 2, logs.end()),
              (std::vector<std::string>{"stopBackgroundMusic\t", "stopping fade sequence\t"}));

    run->clearTrace();
    sound->replayBackgroundMusic();
    // The replay follows the last request and not the last track heard: sfx_b had not been opened
    // when the music was stopped.
    EXPECT_EQ(story(),
              (std::vector<std::string>{"stream sounds/sfx_b.mp3", "play sounds/sfx_b.mp3 ch1 v0.7"}));
}

TEST_F(SoundManagerTest, AFadeStepAfterTheManagerIsGoneDoesNothing) {
    sound->playBackgroundMusic("sfx_a", volume(0.5));
    sound->playBackgroundMusic("sfx_b", volume(0.5));
    run->frames(3);
    // The manager goes in the middle of a fade while the app runs on, so a step still due must
    // find out that its owner is gone. Clearing the trace afterwards leaves out whatever the
    // destruction itself reported.
    sound.reset();
    run->clearTrace();
    run->frames(40);
    EXPECT_TRUE(story().empty());
    EXPECT_TRUE(run->messages("soundmanager").empty());
}

} // namespace
