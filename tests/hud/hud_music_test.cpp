// SPDX-License-Identifier: GPL-3.0-or-later
// The music button: pop-in with the picture from the muted flag, shrink-out, and the toggle over
// the sound manager's mute operations.
#include "tests/hud/hud_fixture.h"

#include "app/hud/hud_music.h"
#include "app/services/soundmanager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using engine::TouchPhase;
using hud_testing::HudRun;

// The sound manager is given the bare name "sfx_music_theme_track02"; the trace reports the full
// path, so the tests need both forms.
const char* const kTheme = "sounds/sfx_music_theme_track02.mp3";

class Music {
public:
    HudRun& run() { return run_; }
    app::hud::MusicButton& button() { return run_.hud().musicButton(); }
    engine::Group& view() { return *button().view(); }
    app::services::SoundManager& sounds() { return *run_.app().pelko().soundmanager; }
    // Goes through the HUD, as do hidden() and the tests themselves, and waits until the pop-in is
    // over.
    void shown() {
        run_.hud().showMusicButton();
        run_.advance(700);
    }
    void hidden() {
        run_.hud().hideMusicButton();
        run_.advance(800);
    }
    // A full tap, although only the release toggles; the "began" is not taken by the button.
    void toggle() { run_.tap(view().x, view().y); }

private:
    HudRun run_;
};

TEST(HudMusicTest, ShowPopsInWithTheOnPictureWhenNotMuted) {
    Music m;
    EXPECT_FALSE(m.view().isVisible);
    m.run().hud().showMusicButton();
    EXPECT_TRUE(m.view().isVisible);
    EXPECT_EQ(m.view().xScale, 0.2);
    EXPECT_TRUE(m.button().showsOn());
    m.run().advance(700);
    EXPECT_EQ(m.view().xScale, 1);
    EXPECT_EQ(m.view().alpha, 1);
}

// The picture flips on each toggle, but with no track started the mute flag stays false. The next
// show() takes the picture from the flag, so it says "on" again.
TEST(HudMusicTest, TogglingWithNoMusicEverStartedShowsOffButTheNextShowSaysOnAgain) {
    Music m;
    m.shown();
    m.toggle();
    EXPECT_FALSE(m.button().showsOn());
    EXPECT_FALSE(m.sounds().isBackgroundMusicMuted());
    EXPECT_EQ(m.run().sounds("play", "sounds/sfx_button_01.mp3").size(), 1u);
    EXPECT_TRUE(m.run().sounds("play", kTheme).empty());
    m.hidden();
    m.shown();
    EXPECT_TRUE(m.button().showsOn());
}

TEST(HudMusicTest, TogglingMutesAndUnmutesThePlayingTrackWhichRestartsFromItsBeginning) {
    Music m;
    app::services::PlayOptions half;
    half.volume = 0.5;
    m.sounds().playBackgroundMusic("sfx_music_theme_track02", half);
    // Lets the request get through to the trace before it is counted.
    m.run().frames(1);
    ASSERT_EQ(m.run().sounds("play", kTheme).size(), 1u);
    m.shown();
    m.toggle();
    EXPECT_TRUE(m.sounds().isBackgroundMusicMuted());
    EXPECT_FALSE(m.button().showsOn());
    // Muting rewinds the track, which is why unmuting further down plays it from the start.
    EXPECT_EQ(m.run().sounds("rewind", kTheme).size(), 1u);
    m.run().advance(700);
    m.toggle();
    EXPECT_FALSE(m.sounds().isBackgroundMusicMuted());
    EXPECT_TRUE(m.button().showsOn());
    // The trace is not cleared in between: one play from the start of the music, one from
    // unmuting.
    EXPECT_EQ(m.run().sounds("play", kTheme).size(), 2u);
}

TEST(HudMusicTest, ShowDuringAShrinkChangesNothingAndTheButtonEndsHidden) {
    Music m;
    m.shown();
    m.run().hud().hideMusicButton();
    m.run().advance(400);
    // Taken in the middle of the shrink; a show() that started a pop-in would set it to 0.2.
    const double scale = m.view().xScale;
    m.run().hud().showMusicButton();
    EXPECT_EQ(m.view().xScale, scale);
    m.run().advance(1000);
    EXPECT_FALSE(m.view().isVisible);
}

TEST(HudMusicTest, ShowOnAVisibleButtonChangesNotEvenThePicture) {
    Music m;
    // Some music must be playing, since with none started the mute flag would not change and the
    // last check could not hold.
    m.sounds().playBackgroundMusic("sfx_music_theme_track02");
    m.shown();
    m.sounds().muteBackgroundMusic(); // muted behind the button's back
    m.run().hud().showMusicButton();
    EXPECT_TRUE(m.button().showsOn());
    // Only a show() from hidden reads the flag again, so the button has to go away completely
    // first.
    m.hidden();
    m.shown();
    EXPECT_FALSE(m.button().showsOn());
}

TEST(HudMusicTest, OnlyTheReleaseIsTakenOtherPhasesPassOnToWhatLiesBelow) {
    Music m;
    m.shown();
    int began = 0, ended = 0;
    // A listener on the runtime gets the touches no display object has taken. It returns false, so
    // it takes none itself and only counts.
    m.run().rt().addTouchListener([&](engine::TouchEvent& e) {
        if (e.phase == TouchPhase::Began) ++began;
        if (e.phase == TouchPhase::Ended) ++ended;
        return false;
    });
    m.toggle();
    EXPECT_EQ(began, 1);
    EXPECT_EQ(ended, 0);
}

TEST(HudMusicTest, APressCuttingThePopInShortStillEndsFullyOpaque) {
    Music m;
    m.shown();
    // Hiding first leaves the view faded, so that the pop-in has an alpha to restore when the tap
    // interrupts it.
    m.hidden();
    m.run().hud().showMusicButton();
    m.toggle();
    m.run().advance(1000);
    EXPECT_EQ(m.view().alpha, 1);
    EXPECT_EQ(m.view().xScale, 1);
}

} // namespace
