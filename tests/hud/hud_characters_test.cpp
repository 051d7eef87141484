// SPDX-License-Identifier: GPL-3.0-or-later
// The characters: their places and animations, speeches with one active and one pending speak,
// stops with and without the callback, touches that skip a line, lines that cannot be played, and
// callbacks of scenes that are gone. Through the trace and the display tree, touches through the
// real input path.
#include "tests/hud/hud_fixture.h"

#include "app/frame/navigation.h"
#include "app/frame/scene.h"
#include "app/hud/hud_characters.h"
#include "app/services/soundmanager.h"
#include "engine/audio.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using app::hud::Characters;
using app::hud::SpeakLine;
using app::hud::SpeakOptions;
using app::hud::SpeakSound;
using engine::TouchPhase;
using hud_testing::HudRun;

// The reference points into the HUD that run owns, so it is only good while run lives. Tests that
// loop over cases build a new HudRun in the loop body and fetch the characters again.
Characters& chars(HudRun& run) {
    return *run.hud().characters();
}

// Turns a line's short name into the path that the trace holds for it: "dira_touch_1" gives
// "sounds_dk/dk_dira_touch_1.mp3". Speaks take the short name, while the play entries of the trace
// are compared by this path.
std::string file(const std::string& name) {
    return "sounds_dk/dk_" + name + ".mp3";
}
// Counts the play requests for a line since the run began, finished ones included. A result of 0
// therefore means the line was never asked for, and 1 after its end means it was not repeated.
int plays(HudRun& run, const std::string& name) {
    return static_cast<int>(run.sounds("play", file(name)).size());
}

// Runs frames until the condition holds (at most about a minute of the app's time).
bool until(HudRun& run, const std::function<bool()>& condition, int maxFrames = 3600) {
    // The condition is tested before a frame is run, so one that already holds costs no frame and
    // leaves the state as it was. Tests rely on this when they look at positions in the very frame
    // a sound is asked for.
    for (int i = 0; i < maxFrames && !condition(); ++i)
        run.frames(1);
    // Asked once more so that a condition met by the last allowed frame still counts. It is thus
    // evaluated twice when it ends the loop early, and must have no side effects.
    return condition();
}

// The position is that of the view's anchor, not of its top left corner. The dolphin is anchored
// at its bottom left and Dira at her bottom right, which is why the resting places below are
// corners of the screen.
engine::Point at(const engine::DisplayPtr& view) {
    return {view->x, view->y};
}
// Bottom left corner of the screen, since y grows downwards. With the anchor at (0, 1) the whole
// picture stands inside the screen from there.
engine::Point dolphinIn(HudRun& run) {
    return {0, run.screen().height};
}
// Bottom right corner, the mirror of the dolphin's place, matching Dira's anchor of (1, 1).
engine::Point diraIn(HudRun& run) {
    return {run.screen().width, run.screen().height};
}
// 100 points left of the screen and 150 below it. On a screen 320 high that is (-100, 470), so the
// slide in runs diagonally up to (0, 320).
engine::Point dolphinOut(HudRun& run) {
    return {-100, run.screen().height + 150};
}
// As far outside as the dolphin, but on the right: on a screen 480 by 320 this is (580, 470).
engine::Point diraOut(HudRun& run) {
    return {run.screen().width + 100, run.screen().height + 150};
}

// Compares without a tolerance on purpose: a slide has to end exactly on its target, and a
// character that is still a fraction of a point away counts as moving.
bool same(engine::Point a, engine::Point b) {
    return a.x == b.x && a.y == b.y;
}

// Gives null when the view is not a sprite. The first test below asserts that both views are
// sprites; the later ones dereference the result without asking.
std::shared_ptr<engine::Sprite> sprite(const engine::DisplayPtr& view) {
    return std::dynamic_pointer_cast<engine::Sprite>(view);
}

// Both characters idle and at rest where they went.
void settle(HudRun& run) {
    // At the 3600 frames a minute used above, 40 frames are about two thirds of a second.
    // Positions are compared exactly afterwards, so a slide in or out that took longer than this
    // would fail many tests.
    run.frames(40);
}

// The speaker stays empty in tests that do not look at who talks. Lines are skippable unless a
// test says otherwise, so that a touch may end them.
SpeakLine line(const std::string& sound, const std::string& speaker = "", bool skippable = true) {
    return SpeakLine{sound, speaker, skippable};
}

// [SECTION] Places and animations

TEST(CharactersTest, BothStartOffScreenTheDolphinBelowDira) {
    HudRun run;
    Characters& ch = chars(run);
    settle(run);
    // Children are numbered from 1 and later ones are drawn on top, so this order is what puts
    // Dira in front where the two overlap.
    ASSERT_EQ(ch.view()->numChildren(), 2);
    EXPECT_EQ(ch.view()->child(1), ch.dolphinView());
    EXPECT_EQ(ch.view()->child(2), ch.diraView());
    EXPECT_TRUE(same(at(ch.dolphinView()), dolphinOut(run)));
    EXPECT_TRUE(same(at(ch.diraView()), diraOut(run)));
    EXPECT_EQ(ch.dolphinView()->anchorX, 0);
    EXPECT_EQ(ch.dolphinView()->anchorY, 1);
    EXPECT_EQ(ch.diraView()->anchorX, 1);
    EXPECT_EQ(ch.diraView()->anchorY, 1);
    EXPECT_EQ(ch.dolphinView()->xScale, 1);
    EXPECT_EQ(ch.diraView()->xScale, 1.05);
    EXPECT_EQ(ch.diraView()->yScale, 1.05);
    ASSERT_TRUE(sprite(ch.dolphinView()));
    ASSERT_TRUE(sprite(ch.diraView()));
}

TEST(CharactersTest, TheSpeakerTalksTheListenerIdlesAndBothSmileOnCelebrate) {
    HudRun run;
    Characters& ch = chars(run);
    // With "none" there is no entrance to wait for, so the line starts inside speak and the talk
    // animation can be checked without running a frame.
    ch.speak(line("dira_touch_1", "dira"), run.app().jobs(), {.characterOnScreen = "none"});
    EXPECT_EQ(sprite(ch.diraView())->sequence(), "talk");
    EXPECT_TRUE(sprite(ch.diraView())->isPlaying());
    // A new sprite shows its first sequence, which is one of the dolphin's idle animations.
    EXPECT_EQ(sprite(ch.dolphinView())->sequence(), "blink");
    EXPECT_FALSE(sprite(ch.dolphinView())->isPlaying());

    // Called while Dira's line is still running: the smile has to replace her talk animation as
    // well as the dolphin's still frame.
    ch.celebrate();
    for (const auto& view : {ch.dolphinView(), ch.diraView()}) {
        EXPECT_EQ(sprite(view)->sequence(), "smile");
        EXPECT_TRUE(sprite(view)->isPlaying());
    }
    ch.stopCelebration(); // from a smile to the neutral frame
    // The neutral look is a sequence that is selected but halted on its first frame, so the name,
    // the stopped state and the frame number have to be checked together.
    EXPECT_EQ(sprite(ch.dolphinView())->sequence(), "swim");
    EXPECT_FALSE(sprite(ch.dolphinView())->isPlaying());
    EXPECT_EQ(sprite(ch.dolphinView())->frameInSequence(), 1);
    EXPECT_EQ(sprite(ch.diraView())->sequence(), "idle");
    EXPECT_FALSE(sprite(ch.diraView())->isPlaying());
}

TEST(CharactersTest, IdleCharactersPlayTheirIdleAnimationsNowAndThen) {
    HudRun run;
    Characters& ch = chars(run);
    bool done = false;
    // keepOnScreen leaves both characters standing after the line. The idle animations are then
    // watched on characters at rest, with no slide out going on.
    ch.speak(line("dira_touch_1"), run.app().jobs(),
             {.characterOnScreen = "dolphin_dira", .keepOnScreen = true, .onComplete = [&](const auto&) {
                  done = true;
              }});
    ASSERT_TRUE(until(run, [&] { return done; }));
    auto dolphin = sprite(ch.dolphinView()), dira = sprite(ch.diraView());
    // The sequence name alone proves nothing, because a new sprite already shows "blink" while
    // standing still; it has to be playing too. The dolphin has two idle animations and either may
    // come first.
    EXPECT_TRUE(until(run, [&] {
        return dolphin->isPlaying() && (dolphin->sequence() == "blink" || dolphin->sequence() == "swim");
    }));
    EXPECT_TRUE(until(run, [&] { return dira->isPlaying() && dira->sequence() == "idle"; }));
}

// [SECTION] Speeches

TEST(CharactersTest, WithNoCharacterTheLineStartsAtOnceAndTheSoundIsKnownWhileItPlays) {
    HudRun run;
    Characters& ch = chars(run);
    int done = 0;
    std::optional<engine::AudioCompletion> event;
    ch.speak(line("dolphin_home_welcome"), run.app().jobs(),
             {.characterOnScreen = "none", .onComplete = [&](const auto& e) {
                  ++done;
                  event = e;
              }});
    // No frame has run since speak, so these checks hold only if speak itself asks for the sound,
    // writes the log entry and sets the current sound.
    EXPECT_EQ(plays(run, "dolphin_home_welcome"), 1);
    EXPECT_EQ(run.logCount("\tdolphin_home_welcome\t"), 1);
    EXPECT_EQ(ch.getCurrentSpeakSound(), std::optional<SpeakSound>("dolphin_home_welcome"));

    ASSERT_TRUE(until(run, [&] { return done > 0; }));
    // The loop ended on the first callback, so this tells one call from two made in the same
    // frame.
    EXPECT_EQ(done, 1);
    ASSERT_TRUE(event);
    EXPECT_TRUE(event->completed);
    EXPECT_FALSE(ch.getCurrentSpeakSound());
    EXPECT_EQ(run.logCount("\tall speeks ended\t"), 1);
    settle(run);
    // A speak with "none" must not bring anybody in, neither during the line nor after it.
    EXPECT_TRUE(same(at(ch.dolphinView()), dolphinOut(run)));
    EXPECT_TRUE(same(at(ch.diraView()), diraOut(run)));
}

TEST(CharactersTest, TheFirstLineWaitsForTheEntranceOfItsCharacter) {
    struct Case {
        std::string on;
        bool dolphinIn, diraIn;
    };
    // The same line is used for each value of characterOnScreen. The two flags say which
    // characters must be in when the sound is asked for, and which must still be there at the end
    // because of keepOnScreen.
    for (const Case& c : std::vector<Case>{{"dolphin", true, false},
                                           {"dira", false, true},
                                           {"dolphin_dira", true, true},
                                           {"none", false, false}}) {
        SCOPED_TRACE(c.on);
        HudRun run;
        Characters& ch = chars(run);
        settle(run);
        bool done = false;
        ch.speak(line("dira_touch_1"), run.app().jobs(),
                 {.characterOnScreen = c.on, .keepOnScreen = true, .onComplete = [&](const auto&) {
                      done = true;
                  }});
        // When the line is asked for, the characters that come in have arrived.
        ASSERT_TRUE(until(run, [&] { return plays(run, "dira_touch_1") > 0; }));
        // Checked without settling first: the play request itself has to wait until the slide has
        // reached its exact end. A line started a frame early would find the character short of
        // its corner.
        if (c.dolphinIn) {
            EXPECT_TRUE(same(at(ch.dolphinView()), dolphinIn(run)));
        }
        if (c.diraIn) {
            EXPECT_TRUE(same(at(ch.diraView()), diraIn(run)));
        }
        ASSERT_TRUE(until(run, [&] { return done; }));
        settle(run);
        // keepOnScreen holds only those who came in. The others must still be at their outside
        // place, and they are also invisible there.
        EXPECT_TRUE(same(at(ch.dolphinView()), c.dolphinIn ? dolphinIn(run) : dolphinOut(run)));
        EXPECT_TRUE(same(at(ch.diraView()), c.diraIn ? diraIn(run) : diraOut(run)));
        EXPECT_EQ(ch.dolphinView()->isVisible, c.dolphinIn);
        EXPECT_EQ(ch.diraView()->isVisible, c.diraIn);
    }
}

TEST(CharactersTest, LinesPlayInOrderAndASpeakWithoutKeepOnScreenSendsBothOut) {
    HudRun run;
    Characters& ch = chars(run);
    bool done = false;
    ch.speak(std::vector<SpeakLine>{line("dira_touch_1", "dira"), line("dira_touch_2", "dira")},
             run.app().jobs(),
             {.characterOnScreen = "dolphin_dira", .onComplete = [&](const auto&) { done = true; }});
    ASSERT_TRUE(until(run, [&] { return done; }));
    const auto played = run.sounds("play");
    ASSERT_GE(played.size(), 2u);
    // Only the last two plays are looked at, so that a sound played earlier in the run cannot
    // disturb the check of the order.
    EXPECT_EQ(played[played.size() - 2]["path"], file("dira_touch_1"));
    EXPECT_EQ(played.back()["path"], file("dira_touch_2"));
    // The callback marks the end of the speech, not of the slide out, so the characters need time
    // to leave before their places are compared.
    settle(run);
    EXPECT_TRUE(same(at(ch.dolphinView()), dolphinOut(run)));
    EXPECT_TRUE(same(at(ch.diraView()), diraOut(run)));
}

TEST(CharactersTest, ANewSpeakStartsBeforeTheOldCallbackRunsUnlessItWasSuppressed) {
    for (const bool suppress : {false, true}) {
        SCOPED_TRACE(suppress ? "stopped with suppress first" : "replaced while playing");
        HudRun run;
        Characters& ch = chars(run);
        std::vector<std::string> calls;
        // The old callback writes down what it finds as it runs: whether the new line has been
        // asked for, and whether its own event says not completed. The single string "old after
        // new not completed" thus proves order and outcome at once.
        ch.speak(
            line("dolphin_home_welcome"), run.app().jobs(),
            {.characterOnScreen = "none", .onComplete = [&](const std::optional<engine::AudioCompletion>& e) {
                 calls.push_back(std::string("old") + (plays(run, "dira_touch_1") > 0 ? " after new" : "") +
                                 (e && !e->completed ? " not completed" : ""));
             }});
        run.frames(5);
        // Suppressing drops the callback of the speak that is stopped, not its end: the log below
        // still counts two ended speaks in both cases.
        if (suppress) ch.stopSpeak(true);
        ch.speak(line("dira_touch_1"), run.app().jobs(),
                 {.characterOnScreen = "none", .onComplete = [&](const auto&) { calls.push_back("new"); }});
        EXPECT_FALSE(run.sounds("stop").empty()); // the old line stops at once
        ASSERT_TRUE(until(run, [&] { return !calls.empty() && calls.back() == "new"; }));
        const std::vector<std::string> expected =
            suppress ? std::vector<std::string>{"new"}
                     : std::vector<std::string>{"old after new not completed", "new"};
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(run.logCount("\tall speeks ended\t"), 2);
    }
}

// A caller that goes on with its game only when its line has ended (a level's last line, say) is
// never left waiting: the speak dropped from the waiting place ends as a stopped one does.
TEST(CharactersTest, OfTwoNewSpeaksWhileALinePlaysOnlyTheSecondStartsAndTheFirstEndsNotCompleted) {
    HudRun run;
    Characters& ch = chars(run);
    std::vector<std::string> calls;
    std::optional<engine::AudioCompletion> dropped;
    int droppedEnds = 0;
    // The returned callback is kept by the speak long after record has returned, so it holds its
    // own copy of the name. Only calls, which lives as long as the test, is held by reference.
    auto record = [&](std::string name) { return [&calls, name](const auto&) { calls.push_back(name); }; };
    ch.speak(line("dolphin_home_welcome"), run.app().jobs(),
             {.characterOnScreen = "none", .onComplete = record("first")});
    run.frames(5);
    // This stops the first line and takes the single waiting place. The next speak comes before
    // the first has reported its end, so it pushes this one out again.
    ch.speak(line("dira_touch_1"), run.app().jobs(),
             {.characterOnScreen = "dolphin_dira", .onComplete = [&](const auto& e) {
                  calls.push_back("second");
                  dropped = e;
                  ++droppedEnds;
              }});
    ch.speak(line("dira_touch_2"), run.app().jobs(),
             {.characterOnScreen = "none", .onComplete = record("third")});
    EXPECT_TRUE(calls.empty()); // never inside the call that dropped it
    ASSERT_TRUE(until(run, [&] { return calls.size() == 3; }));
    // Goes on well past the third callback, so that a second report of the dropped speak, or a
    // late start of its line, would still be caught by the counts below.
    run.frames(300);
    // The ends come in the order of the calls: the stopped line first, then the dropped speak,
    // then the line that really played. The dropped one must not overtake the speak it was waiting
    // behind.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "third"}));
    EXPECT_EQ(droppedEnds, 1);
    ASSERT_TRUE(dropped);
    EXPECT_FALSE(dropped->completed);
    EXPECT_EQ(plays(run, "dira_touch_1"), 0);
    EXPECT_EQ(plays(run, "dira_touch_2"), 1);
    EXPECT_EQ(run.logCount("\tall speeks ended\t"), 2); // the dropped speak never became active
}

TEST(CharactersTest, AReplacedSpeakStillWaitingForItsEntrancePlaysItsFirstLineInFull) {
    HudRun run;
    Characters& ch = chars(run);
    std::vector<std::string> calls;
    std::optional<engine::AudioCompletion> first;
    ch.speak(std::vector<SpeakLine>{line("dira_touch_1"), line("dira_touch_2")}, run.app().jobs(),
             {.characterOnScreen = "dolphin", .onComplete = [&](const auto& e) {
                  calls.push_back("first");
                  first = e;
              }});
    // Three frames in, the dolphin is still on its way and no sound has started, so there is no
    // line to stop when the next speak arrives.
    run.frames(3);
    ch.speak(line("dolphin_home_welcome"), run.app().jobs(),
             {.characterOnScreen = "none", .onComplete = [&](const auto&) { calls.push_back("second"); }});
    ASSERT_TRUE(until(run, [&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    ASSERT_TRUE(first);
    // The event is that of the line that was played, and it ran to its end. The speak counts as
    // completed although its second line was dropped, unlike a speak replaced in the middle of a
    // line.
    EXPECT_TRUE(first->completed);
    EXPECT_EQ(plays(run, "dira_touch_1"), 1);
    EXPECT_EQ(plays(run, "dira_touch_2"), 0);
}

TEST(CharactersTest, StopSpeakDuringTheEntranceEndsTheSpeakAtOnceWithoutItsCallback) {
    struct Case {
        std::string on;
        bool keepOnScreen;
        bool pending;
    };
    std::vector<Case> cases;
    // Three kinds of entrance, with and without keepOnScreen, with and without a waiting speak: 12
    // cases, each in a run of its own.
    for (const char* on : {"dolphin", "dira", "dolphin_dira"})
        for (bool keep : {false, true})
            for (bool pending : {false, true})
                cases.push_back({on, keep, pending});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.on + std::string(c.keepOnScreen ? " keepOnScreen" : "") +
                     (c.pending ? " with pending" : ""));
        HudRun run;
        Characters& ch = chars(run);
        settle(run);
        int called = 0, pendingCalled = 0;
        ch.speak(line("dira_touch_1"), run.app().jobs(),
                 {.characterOnScreen = c.on, .keepOnScreen = c.keepOnScreen, .onComplete = [&](const auto&) {
                      ++called;
                  }});
        // Ten frames are too few to arrive: the touch test further down still finds the dolphin
        // short of its place after 12. The stop therefore hits the entrance and not the line.
        run.frames(10);
        if (c.pending)
            ch.speak(line("dira_touch_2"), run.app().jobs(),
                     {.characterOnScreen = "none", .onComplete = [&](const auto&) { ++pendingCalled; }});
        // Taken just before the stop, so the next check shows that the end is logged inside
        // stopSpeak. With no sound playing there is no completion to wait for.
        const int ended = run.logCount("\tall speeks ended\t");
        ch.stopSpeak(true);
        EXPECT_EQ(run.logCount("\tall speeks ended\t"), ended + 1);
        EXPECT_EQ(run.logCount("\tSTOOOP\t"), 1);
        // Read before another frame runs: these are the places in the middle of the slide where
        // the stop caught the characters.
        const engine::Point dolphinAtStop = at(ch.dolphinView()), diraAtStop = at(ch.diraView());
        EXPECT_EQ(plays(run, "dira_touch_2"), c.pending ? 1 : 0); // the pending speak starts at once
        // About two seconds, enough for an entrance to finish. If the stop left the start of the
        // line tied to the slide, the line would be heard in this time.
        run.frames(120);
        EXPECT_EQ(plays(run, "dira_touch_1"), 0);
        EXPECT_EQ(called, 0);
        if (c.pending) {
            ASSERT_TRUE(until(run, [&] { return pendingCalled > 0; }));
        }
        settle(run);
        // Stopping a kept speak freezes the characters where they are, even halfway in. They leave
        // if their own speak did not keep them, or if the waiting speak takes over, since that one
        // has "none" and no keepOnScreen.
        if (c.keepOnScreen && !c.pending) {
            EXPECT_TRUE(same(at(ch.dolphinView()), dolphinAtStop));
            EXPECT_TRUE(same(at(ch.diraView()), diraAtStop));
        } else {
            EXPECT_TRUE(same(at(ch.dolphinView()), dolphinOut(run)));
            EXPECT_TRUE(same(at(ch.diraView()), diraOut(run)));
        }
    }
}

TEST(CharactersTest, StopSpeakWithoutASpeakKeepsCharactersThatTheLastSpeakKeptOnScreen) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keepOnScreen" : "slides out");
        HudRun run;
        Characters& ch = chars(run);
        bool done = false;
        ch.speak(line("dira_touch_1"), run.app().jobs(),
                 {.characterOnScreen = "dolphin_dira", .keepOnScreen = keep, .onComplete = [&](const auto&) {
                      done = true;
                  }});
        ASSERT_TRUE(until(run, [&] { return done; }));
        settle(run);
        // Nothing is being spoken here, so the stop may neither move a character nor write its log
        // entry. What the last speak asked for stays in force.
        ch.stopSpeak();
        settle(run);
        EXPECT_TRUE(same(at(ch.dolphinView()), keep ? dolphinIn(run) : dolphinOut(run)));
        EXPECT_TRUE(same(at(ch.diraView()), keep ? diraIn(run) : diraOut(run)));
        EXPECT_EQ(run.logCount("\tSTOOOP\t"), 0);
    }
}

TEST(CharactersTest, StopSpeakDuringALineEndsItThroughTheStoppedLine) {
    for (const bool suppress : {false, true}) {
        HudRun run;
        Characters& ch = chars(run);
        int called = 0;
        std::optional<engine::AudioCompletion> event;
        ch.speak(std::vector<SpeakLine>{line("dolphin_home_welcome"), line("dira_touch_1")}, run.app().jobs(),
                 {.characterOnScreen = "none", .onComplete = [&](const auto& e) {
                      ++called;
                      event = e;
                  }});
        run.frames(5);
        // A playing line ends by way of its sound: the stop makes the sound report not completed,
        // and that report closes the speak. This is why the end is not logged yet, unlike a stop
        // during the entrance.
        ch.stopSpeak(suppress);
        EXPECT_EQ(run.logCount("\tall speeks ended\t"), 0); // not before the line's completion
        run.frames(200);
        EXPECT_EQ(run.logCount("\tall speeks ended\t"), 1);
        // A stopped line must end the whole speech. If its report were taken for a normal end, the
        // second line would start here.
        EXPECT_EQ(plays(run, "dira_touch_1"), 0);
        EXPECT_EQ(called, suppress ? 0 : 1);
        if (!suppress) {
            ASSERT_TRUE(event);
            EXPECT_FALSE(event->completed);
        }
    }
}

// [SECTION] Lines that cannot be played

TEST(CharactersTest, ALineThatCannotBePlayedEndsAtOnceAsNotCompletedAndTheSpeechGoesOn) {
    struct Case {
        std::string name;
        // A function and not a value, because a handle belongs to the sound manager of one run,
        // and each block below creates a run of its own.
        std::function<SpeakSound(HudRun&)> sound;
    };
    const std::vector<Case> cases = {
        {"missing file", [](HudRun&) { return SpeakSound("dolphin_no_such_line"); }},
        {"no handle", [](HudRun&) { return SpeakSound(engine::SoundHandle()); }},
        {"released handle",
         [](HudRun& run) {
             app::services::SoundManager& sounds = *run.app().pelko().soundmanager;
             engine::SoundHandle h = sounds.loadSound("dira_touch_2");
             // The handle is kept after its sound has been given back, so the speak receives one
             // that was once valid but no longer has a sound behind it.
             sounds.dispose(h);
             return SpeakSound(h);
         }},
    };
    for (const Case& c : cases) {
        for (const char* on : {"none", "dolphin"}) {
            SCOPED_TRACE(c.name + " with " + on);
            // Alone: the speak ends, not completed.
            {
                HudRun run;
                Characters& ch = chars(run);
                int called = 0;
                std::optional<engine::AudioCompletion> event;
                ch.speak(SpeakLine{c.sound(run), "", true}, run.app().jobs(),
                         {.characterOnScreen = on, .onComplete = [&](const auto& e) {
                              ++called;
                              event = e;
                          }});
                ASSERT_TRUE(until(run, [&] { return called > 0; }));
                ASSERT_TRUE(event);
                EXPECT_FALSE(event->completed);
                // Another second or so, in which a second call of the callback would show up in
                // the count below.
                run.frames(60);
                EXPECT_EQ(called, 1);
                EXPECT_FALSE(ch.getCurrentSpeakSound());
                // The characters are free for the next speak.
                bool next = false;
                // An unplayable line must not leave the speak marked as active, or this one would
                // wait behind it for good.
                ch.speak(line("dira_touch_1"), run.app().jobs(),
                         {.characterOnScreen = "none", .onComplete = [&](const auto&) { next = true; }});
                EXPECT_TRUE(until(run, [&] { return next; }));
            }
            // First of two: the second line plays and completes.
            {
                HudRun run;
                Characters& ch = chars(run);
                int called = 0;
                std::optional<engine::AudioCompletion> event;
                ch.speak(
                    std::vector<SpeakLine>{SpeakLine{c.sound(run), "", true}, line("dira_touch_1", "dira")},
                    run.app().jobs(), {.characterOnScreen = on, .onComplete = [&](const auto& e) {
                                           ++called;
                                           event = e;
                                       }});
                ASSERT_TRUE(until(run, [&] { return called > 0; }));
                EXPECT_EQ(plays(run, "dira_touch_1"), 1);
                ASSERT_TRUE(event);
                // The event handed over is that of the last line. The failure of the first one
                // neither ends the speech nor shows in its result.
                EXPECT_TRUE(event->completed);
            }
        }
    }
}

TEST(CharactersTest, ACallerSpeakingAgainFromTheCallbackOfAnUnplayableLineIsNotCalledInsideItsOwnSpeak) {
    HudRun run;
    Characters& ch = chars(run);
    int depth = 0, calls = 0, maxDepth = 0;
    // depth is the number of calls of again that are open at the same time. If speak ran the
    // callback before returning, each callback would open another call and maxDepth would climb to
    // 50; with the callback run later, each call has closed before the next begins.
    std::function<void()> again = [&] {
        ++depth;
        maxDepth = std::max(maxDepth, depth);
        ch.speak(line("dolphin_no_such_line"), run.app().jobs(),
                 {.characterOnScreen = "none", .onComplete = [&](const auto&) {
                      // Call 50 does not speak again, which ends the chain: the first speak comes
                      // from the test and the other 49 from callbacks.
                      if (++calls < 50) again();
                  }});
        --depth;
    };
    again();
    ASSERT_TRUE(until(run, [&] { return calls >= 50; }));
    EXPECT_EQ(maxDepth, 1);
}

// [SECTION] Touches

TEST(CharactersTest, ATouchDuringASkippableLineEndsTheWholeSpeakAndRunsTheCallback) {
    struct Case {
        std::string who;
        bool skippable;
    };
    for (const Case& c :
         std::vector<Case>{{"dolphin", true}, {"dira", true}, {"dolphin", false}, {"dira", false}}) {
        SCOPED_TRACE(c.who + (c.skippable ? " skippable" : " not skippable"));
        HudRun run;
        Characters& ch = chars(run);
        std::vector<std::string> calls;
        std::optional<engine::AudioCompletion> event;
        ch.speak(
            std::vector<SpeakLine>{line("dolphin_home_welcome", "", c.skippable),
                                   line("dira_touch_1", "dira")},
            run.app().jobs(),
            {.characterOnScreen = "dolphin_dira", .keepOnScreen = true, .onComplete = [&](const auto& e) {
                 calls.push_back("speak");
                 event = e;
             }});
        bool stoppedFirst = false;
        // The callback notes whether a stop is already in the trace at the moment it runs. That
        // shows the order inside one touch: a skippable line is stopped first, then the caller is
        // told.
        ch.setCharacterTouchCallback(
            c.who,
            [&](app::App&) {
                calls.push_back("touch");
                stoppedFirst = !run.sounds("stop").empty();
            },
            run.app().jobs());
        ASSERT_TRUE(until(run, [&] { return plays(run, "dolphin_home_welcome") > 0; }));
        const auto view = c.who == "dira" ? ch.diraView() : ch.dolphinView();
        // The tap is aimed through layerPoint, which takes the view's place on the layer, since
        // the view's own x and y are those of a corner of its picture.
        run.tap(hud_testing::layerPoint(run.hud(), *view).x, hud_testing::layerPoint(run.hud(), *view).y);
        EXPECT_EQ(calls, std::vector<std::string>{"touch"}); // in the same touch handling
        EXPECT_EQ(stoppedFirst, c.skippable);
        // The callback of the speak comes later than that of the touch, once the stopped line has
        // reported or the remaining lines have played.
        ASSERT_TRUE(until(run, [&] { return calls.size() == 2; }));
        EXPECT_EQ(calls, (std::vector<std::string>{"touch", "speak"}));
        ASSERT_TRUE(event);
        // A skip ends the whole speech, so the second line is not played and the event says not
        // completed. If the line cannot be skipped, the touch changes nothing: both lines play and
        // the event says completed.
        EXPECT_EQ(event->completed, !c.skippable);
        EXPECT_EQ(plays(run, "dira_touch_1"), c.skippable ? 0 : 1);
    }
}

TEST(CharactersTest, ATouchDuringTheEntranceSkipsNothingButRunsTheCallback) {
    HudRun run;
    Characters& ch = chars(run);
    settle(run);
    int touched = 0;
    std::optional<engine::AudioCompletion> event;
    ch.setCharacterTouchCallback(
        "dolphin", [&](app::App&) { ++touched; }, run.app().jobs());
    ch.speak(line("dira_touch_1"), run.app().jobs(),
             {.characterOnScreen = "dolphin", .onComplete = [&](const auto& e) { event = e; }});
    run.frames(12); // well on its way in, not yet arrived
    const engine::Point p = hud_testing::layerPoint(run.hud(), *ch.dolphinView());
    run.tap(p.x, p.y);
    EXPECT_EQ(touched, 1);
    EXPECT_EQ(plays(run, "dira_touch_1"), 0);
    // Still short of its place after the tap, so the touch really fell into the entrance.
    // Otherwise the test would pass without having tried it.
    EXPECT_FALSE(same(at(ch.dolphinView()), dolphinIn(run)));
    ASSERT_TRUE(until(run, [&] { return event.has_value(); }));
    EXPECT_TRUE(event->completed);
}

TEST(CharactersTest, IgnoredTouchesPassThroughAndRunNoCallback) {
    HudRun run;
    Characters& ch = chars(run);
    int touched = 0;
    bool done = false;
    ch.setCharacterTouchCallback(
        "dira", [&](app::App&) { ++touched; }, run.app().jobs());
    ch.speak(
        line("dira_touch_1"), run.app().jobs(),
        {.characterOnScreen = "dira", .keepOnScreen = true, .onComplete = [&](const auto&) { done = true; }});
    // Waits for the end of the speak, so that the taps meet a standing Dira with no line to skip.
    // One point then serves for all three taps.
    ASSERT_TRUE(until(run, [&] { return done; }));
    const engine::Point p = hud_testing::layerPoint(run.hud(), *ch.diraView());
    ch.ignoreCharacterTouches(true);
    run.tap(p.x, p.y);
    EXPECT_EQ(touched, 0);
    ch.ignoreCharacterTouches(false);
    run.tap(p.x, p.y);
    EXPECT_EQ(touched, 1);
    // An empty callback takes the old one away. The count must stay at 1, while touches are no
    // longer ignored.
    ch.setCharacterTouchCallback("dira", nullptr, run.app().jobs());
    run.tap(p.x, p.y);
    EXPECT_EQ(touched, 1);
}

// [SECTION] Callbacks of scenes that are gone

class Speaker : public app::AppScene {
public:
    using AppScene::AppScene;
    int heard = 0; // scene state the callbacks reach
};

// Set by the constructor of SpeakerScene and not cleared when the scene goes. It may be followed
// only between entering that scene and leaving it.
Speaker* current = nullptr;

// The scene that follows is a plain Speaker, so that creating it does not overwrite current.
class SpeakerScene : public Speaker {
public:
    explicit SpeakerScene(app::App& app) : Speaker(app) { current = this; }
};

// Shows a SpeakerScene, with "characters_next" registered to leave it for; returns the scene.
Speaker* enterSpeakerScene(HudRun& run) {
    // Both names have to be registered before they are used: the first right here, the second when
    // a test leaves the scene.
    app::registerScene<SpeakerScene>(run.app(), "characters_speaker");
    app::registerScene<Speaker>(run.app(), "characters_next");
    app::gotoScene(run.app(), "characters_speaker");
    // The change of scene needs frames to take effect; current is read only after them.
    run.frames(2);
    return current;
}

TEST(CharactersTest, NoCallbackOfAGoneSceneRunsButOneOfAnOwnerThatLivesOnStillDoes) {
    HudRun run;
    Characters& ch = chars(run);
    Speaker* scene = enterSpeakerScene(run);
    ASSERT_TRUE(scene);

    int ranAfterGone = 0, ownerLives = 0;
    // The scene is passed as the owner of the callback. The callback writes through a bare pointer
    // to the scene, so running it after the scene is gone would touch freed memory; the owner is
    // what lets the characters drop it in time.
    ch.speak(line("dolphin_home_welcome"), *scene,
             {.characterOnScreen = "dolphin_dira",
              .keepOnScreen = true,
              .onComplete = [scene, &ranAfterGone](const auto&) {
                  ++scene->heard;
                  ++ranAfterGone;
              }});
    ch.setCharacterTouchCallback(
        "dolphin",
        [scene, &ranAfterGone](app::App&) {
            ++scene->heard;
            ++ranAfterGone;
        },
        *scene);
    // Left set by the scene, but owned by the HUD, which stays for the whole run.
    ch.setCharacterTouchCallback(
        "dira",
        [&ownerLives](app::App& app) {
            ++ownerLives;
            // Goes through the app it is given instead of captured scene state, and names the HUD
            // as owner of the new speak too. Owned by the scene, that speak would end with it.
            app.pelko().HUD->characters()->speak(SpeakLine{"dira_touch_1", "dira", true}, *app.pelko().HUD,
                                                 {.characterOnScreen = "dira"});
        },
        run.hud());

    ASSERT_TRUE(until(run, [&] { return plays(run, "dolphin_home_welcome") > 0; }));
    // Left in the middle of the line, while the scene's speak and its touch callback are both
    // still in place.
    app::gotoScene(run.app(), "characters_next");
    run.frames(2);
    ASSERT_TRUE(until(run, [&] { return run.logCount("\tall speeks ended\t") > 0; }));
    settle(run);

    const engine::Point dolphin = hud_testing::layerPoint(run.hud(), *ch.dolphinView());
    // The dolphin's callback went with the scene, so this tap must do nothing. The tap on Dira
    // must reach the callback owned by the HUD, whose new line is then heard.
    run.tap(dolphin.x, dolphin.y);
    const engine::Point dira = hud_testing::layerPoint(run.hud(), *ch.diraView());
    run.tap(dira.x, dira.y);
    EXPECT_EQ(ranAfterGone, 0);
    EXPECT_EQ(ownerLives, 1);
    EXPECT_TRUE(until(run, [&] { return plays(run, "dira_touch_1") > 0; }));
}

// The end of a dropped speak belongs to its caller: a caller that is gone hears nothing of it.
TEST(CharactersTest, ASpeakDroppedFromTheWaitingPlaceOfAGoneSceneRunsNoCallback) {
    HudRun run;
    Characters& ch = chars(run);
    Speaker* scene = enterSpeakerScene(run);
    ASSERT_TRUE(scene);
    int ranAfterGone = 0;
    // Owned by the app, so it does not end with the scene and keeps the scene's speak waiting
    // behind it.
    ch.speak(line("dolphin_home_welcome"), run.app().jobs(), {.characterOnScreen = "none"});
    run.frames(5);
    ch.speak(line("dira_touch_1"), *scene,
             {.characterOnScreen = "none", .onComplete = [&](const auto&) { ++ranAfterGone; }});
    // All before the stopped first line reports its end, so the scene's speak is still waiting.
    app::gotoScene(run.app(), "characters_next");
    // Takes the waiting place. Reporting the end of what stood there would call into the scene
    // that was left, unlike the dropped speak of a living owner, which does get its callback.
    ch.speak(line("dira_touch_2"), run.app().jobs(), {.characterOnScreen = "none"});
    ASSERT_TRUE(until(run, [&] { return plays(run, "dira_touch_2") > 0; }));
    run.frames(300);
    EXPECT_EQ(plays(run, "dira_touch_1"), 0);
    EXPECT_EQ(ranAfterGone, 0);
}

// A speak of a screen that has gone ends with it, whatever it was doing as the screen was left:
// playing, waiting for its character to come in, or waiting behind another speak.
TEST(CharactersTest, ASpeakOfAGoneSceneEndsWithIt) {
    enum class When { Playing, ComingIn, WaitingBehind };
    for (const When when : {When::Playing, When::ComingIn, When::WaitingBehind}) {
        SCOPED_TRACE(static_cast<int>(when));
        HudRun run;
        Characters& ch = chars(run);
        Speaker* scene = enterSpeakerScene(run);
        ASSERT_TRUE(scene);
        // Only this case needs a speak in front. It belongs to the app, so that leaving the scene
        // concerns the waiting one alone.
        if (when == When::WaitingBehind) {
            ch.speak(line("dolphin_home_welcome"), run.app().jobs(), {.characterOnScreen = "none"});
            run.frames(5);
        }
        ch.speak(std::vector<SpeakLine>{line("dira_touch_1", "dira"), line("dira_touch_2", "dira")}, *scene,
                 {.characterOnScreen = when == When::ComingIn ? "dira" : "none"});
        if (when == When::Playing) {
            ASSERT_TRUE(until(run, [&] { return plays(run, "dira_touch_1") > 0; }));
        }
        // Counted before the change, because only a stop made by the change itself may satisfy the
        // check after it.
        const std::size_t stopsBefore = run.sounds("stop").size();
        app::gotoScene(run.app(), "characters_next");
        if (when == When::Playing) {
            EXPECT_GT(run.sounds("stop").size(), stopsBefore) << "stopped at the change";
        }
        ASSERT_TRUE(until(run, [&] { return run.logCount("\tall speeks ended\t") > 0; }));
        run.frames(300);
        // One play is left over from before the change if the line was already sounding; in the
        // other two cases it must never start. The second line would need the speech to go on, so
        // it stays at 0 in each case.
        EXPECT_EQ(plays(run, "dira_touch_1"), when == When::Playing ? 1 : 0);
        EXPECT_EQ(plays(run, "dira_touch_2"), 0);
        EXPECT_FALSE(ch.getCurrentSpeakSound());
    }
}

} // namespace

TEST(CharactersTest, HideAndStopWithASpeakWaitingBehindOneStillComingInLeavesNoSpeechStuck) {
    for (const char* on : {"dolphin", "dira", "dolphin_dira"}) {
        SCOPED_TRACE(on);
        HudRun run;
        Characters& ch = chars(run);
        std::vector<std::string> calls;
        ch.speak(line("dira_touch_1"), run.app().jobs(),
                 {.characterOnScreen = on, .onComplete = [&](const auto&) { calls.push_back("first"); }});
        // After three frames the first speak is still coming in, so the second has to wait behind
        // it.
        run.frames(3);
        ch.speak(line("dira_touch_2"), run.app().jobs(),
                 {.characterOnScreen = on, .onComplete = [&](const auto&) { calls.push_back("second"); }});
        // The first ends at once, the second starts coming in, and both are sent out.
        run.hud().hideAndStopCharacters();
        // Checked without running a frame: the first callback runs inside the call, since there is
        // no sound whose end could bring it later. It is not suppressed, unlike in the test of
        // stopSpeak(true) during the entrance.
        EXPECT_EQ(calls, std::vector<std::string>{"first"});
        EXPECT_EQ(plays(run, "dira_touch_2"), 1); // heard off screen
        ASSERT_TRUE(until(run, [&] { return calls.size() == 2; }));
        EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
        settle(run);
        EXPECT_TRUE(same(at(ch.dolphinView()), dolphinOut(run)));
        EXPECT_TRUE(same(at(ch.diraView()), diraOut(run)));
        // A speak left marked as active or waiting would hold this one back, so its end shows that
        // the characters are free again.
        ch.speak(line("dolphin_home_welcome"), run.app().jobs(),
                 {.characterOnScreen = "none", .onComplete = [&](const auto&) { calls.push_back("third"); }});
        EXPECT_TRUE(until(run, [&] { return calls.size() == 3; }));
    }
}
