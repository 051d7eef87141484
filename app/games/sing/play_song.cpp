// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/games/sing/play_song.h"

#include "app/components/stand_in.h"
#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/frame/navigation.h"
#include "app/frame/utilities.h"
#include "app/hud/hud.h"
#include "app/services/soundmanager.h"
#include "app/startup/pelko.h"

#include <algorithm>

namespace app::sing {

namespace {
// Runs the song scene: a video in a television frame, with instruments around it that can be
// tapped at any time. build() sets up the pictures, video and sounds and silences the background
// music; didShow() speaks an intro, after which a timer starts the video. When the video ends,
// videoEnded() hides it and pops up a replay button, whose tap leads back to the video through
// replay(). video_ is empty when no package is chosen, and the instruments still work then.
// willHide() stops the instrument channels and restores the music, and dispose() lets go of the
// video and sounds.
constexpr double kCx = 240, kCy = 160;
// The frame's height in the pack, for placing the video when the frame's picture is missing.
constexpr double kTvFrameHeight = 200;
constexpr double kPressedScale = 0.85;

// The plain ease in-out of the replay button; quadratic, like the other named curves beside it.
constexpr engine::Easing kEaseInOut = engine::easing::inOutQuad;

// Both characters come for a line and go again.
constexpr Voice kComesAndGoes{"dolphin_dira", false};
} // namespace

PlaySong::PlaySong(App& app, const GameEntry& entry) : GameScene(app, entry) {}
PlaySong::~PlaySong() = default;

void PlaySong::build(const engine::Json& /*params*/) {
    LOG_FUNCTION;
    engine::Runtime& rt = app().rt();
    if (auto back = rt.newImageRect("images/sing/music-game-background.jpg", 700, 380, &view())) {
        back->x = kCx;
        back->y = kCy;
    }
    tvFrame_ = newImageAtOriginalSize(app(), "images/sing/music-game-tv-frame.png", &view());
    if (tvFrame_) {
        tvFrame_->x = kCx;
        tvFrame_->y = kCy;
    }

    const std::string& language = app().pelko().LANGUAGE;
    // Without a package video_ stays empty, which startVideo(), replay() and onSystemEvent() each
    // check for.
    if (const std::optional<std::string>& packageId = app().currentPackageId()) {
        const double frameHeight = tvFrame_ ? tvFrame_->height() : kTvFrameHeight;
        const std::string path = sing::songVideoPath(language, *packageId);
        // The end callback is guarded by the scene's lifetime, as it uses members that go with the
        // scene.
        video_.emplace(rt.video(), path, sing::videoPlace(frameHeight),
                       lifetime.guard([this] { videoEnded(); }));
        // A video that fails to load is only logged; the scene carries on with its instruments.
        if (!video_->loaded()) PRINT(app(), "no video: " + path);
    } else {
        PRINT(app(), "no package chosen: no video");
    }

    for (std::size_t i = 0; i < instruments_.size(); ++i)
        addInstrument(i);

    app().pelko().HUD->hideMusicButton();
    services::SoundManager& sounds = *app().pelko().soundmanager;
    // Read before the stop below, so that it records the state the scene was entered with;
    // willHide() restarts the music only if it was not muted.
    musicWasMuted_ = sounds.isBackgroundMusicMuted();
    sounds.stopBackgroundMusic(); // the video carries the song
}

void PlaySong::addInstrument(std::size_t index) {
    const sing::Instrument& instrument = sing::kInstruments[index];
    InstrumentView& v = instruments_[index];
    // Must be set before placeInstrument(), which reads the position from it.
    v.instrument = &instrument;
    v.sound = app().pelko().soundmanager->loadSound(instrument.sound);
    v.image =
        components::newImageAtOriginalSizeOrStandIn(app(), sing::instrumentImagePath(instrument), view());
    placeInstrument(v);
    v.image->name = instrument.image;
    // The listener keeps the index and looks the view up at each tap.
    addEventListener(app(), this, v.image, "tap", listener([this, index](engine::TapEvent&) {
                         playInstrument(index);
                         return true;
                     }));
}

// Along the top and the bottom edge of the visible screen.
void PlaySong::placeInstrument(const InstrumentView& v) {
    const ScreenBounds& b = app().pelko().SCREEN_BOUNDS;
    // Only the top and bottom of the screen go in, so a change in its width alone does not move an
    // instrument.
    const engine::Point p = sing::instrumentPosition(*v.instrument, b.yMin, b.yMax);
    v.image->x = p.x;
    v.image->y = p.y;
}

// A press only scales an instrument, so it may move in the middle of one.
void PlaySong::followScreen() {
    for (const InstrumentView& v : instruments_)
        placeInstrument(v);
}

void PlaySong::didShow() {
    addEventListener(app(), this, appWide, "system",
                     listener([this](const engine::SystemEvent& e) { onSystemEvent(e); }));
    speakIntro();
}

void PlaySong::willHide() {
    // Loops over a copy: stopping a channel can run the completion set in playInstrument(), which
    // erases from instrumentChannels_ and would upset a loop over the list itself.
    for (int channel : std::vector<int>(instrumentChannels_))
        app().rt().audio().stop(channel);
    instrumentChannels_.clear();
    if (!musicWasMuted_) app().pelko().soundmanager->replayBackgroundMusic();
}

void PlaySong::dispose() {
    video_.reset();
    for (InstrumentView& v : instruments_) {
        // Each sound loaded in addInstrument() is given back here, and the handle is cleared so
        // that it no longer refers to a disposed sound.
        app().pelko().soundmanager->dispose(v.sound);
        v.sound.reset();
    }
}

// [SECTION] Instruments

void PlaySong::playInstrument(std::size_t index) {
    // Taps may overlap, each sounding on its own channel. If two taps get channels 5 and 7, the
    // list holds both until 5 ends and its completion leaves just 7.
    InstrumentView& v = instruments_[index];
    services::PlayOptions options;
    options.onComplete = {lifetime, [this](const engine::AudioCompletion& e) {
                              auto it = std::find(instrumentChannels_.begin(), instrumentChannels_.end(),
                                                  e.channel);
                              // The channel may already be missing, because willHide() clears the
                              // whole list.
                              if (it != instrumentChannels_.end()) instrumentChannels_.erase(it);
                          }};
    // A channel of 0 or less is taken as not playing and is not recorded, so willHide() has
    // nothing to stop for it.
    if (const int channel = app().pelko().soundmanager->play(v.sound, options); channel > 0)
        instrumentChannels_.push_back(channel);

    // A quick second tap finds the first press still running, and two tweens would fight over the
    // scale. The new press starts from the current scale and still ends at 1.
    app().rt().cancelTransition(v.press);
    v.press = tween(v.image, {.to = {{"xScale", kPressedScale}, {"yScale", kPressedScale}},
                              .time = 20,
                              .onComplete = [this, index] {
                                  InstrumentView& pressed = instruments_[index];
                                  // The return to full size takes over the same handle, so the
                                  // next tap can cancel either half of the press.
                                  pressed.press =
                                      tween(pressed.image, {.to = {{"xScale", 1}, {"yScale", 1}},
                                                            .time = 600,
                                                            .transition = engine::easing::outCubic});
                              }});
}

// [SECTION] The video

void PlaySong::speakIntro() {
    // Gives 1 or 2, hence the line names ending in 01 and 02; the fixed 0 suits single digits
    // only.
    const int n = nonRepeatingRandom(app(), 1, 2, "video_intro");
    say(
        "dolphin_video_intro_0" + std::to_string(n),
        [this] { after(kVideoDelayMs, [this] { startVideo(); }); }, kComesAndGoes);
}

void PlaySong::startVideo() {
    if (video_) video_->play();
}

void PlaySong::videoEnded() {
    // Only video_ itself calls this, so it is set here. Hiding it first uncovers the place where
    // the button pops up.
    video_->hide();
    popReplayButton();
    say("dolphin_video_replay", {}, kComesAndGoes);
}

void PlaySong::popReplayButton() {
    // Made at the first ending and reused after that, so a later ending adds neither a second
    // button nor a second listener.
    if (!replayButton_) {
        replayButton_ = components::newImageAtOriginalSizeOrStandIn(
            app(), "images/sing/music-game-replay-button.png", view());
        replayButton_->x = kCx;
        replayButton_->y = kCy;
        replayButton_->name = "replay_button";
        addEventListener(app(), this, replayButton_, "tap", listener([this](engine::TapEvent&) {
                             replay();
                             return true;
                         }));
    }
    // Set at once, before the delay, so a button left at full size by an earlier ending shrinks
    // away and then pops again.
    replayButton_->xScale = replayButton_->yScale = 0.01;
    app().rt().cancelTransition(replayPop_);
    // Grows to 1.2 and settles to 1, 150 ms each. Both steps share replayPop_, so the cancel above
    // catches whichever is running.
    replayPop_ = tween(replayButton_, {.to = {{"xScale", 1.2}, {"yScale", 1.2}},
                                       .time = 150,
                                       .delay = kReplayPopDelayMs,
                                       .transition = kEaseInOut,
                                       .onComplete = [this] {
                                           replayPop_ =
                                               tween(replayButton_, {.to = {{"xScale", 1}, {"yScale", 1}},
                                                                     .time = 150,
                                                                     .transition = kEaseInOut});
                                       }});
}

// Does nothing without a video or while one is showing, so repeated taps cannot restart a song
// under way.
void PlaySong::replay() {
    // The video view lies over the button while it plays, and takes the touches that land on it.
    if (!video_ || video_->showing()) return;
    // The dolphin does not talk over the song.
    app().pelko().HUD->stopCharacters(true);
    video_->replay();
}

// [SECTION] Leaving, and the app in the background

void PlaySong::onSystemEvent(const engine::SystemEvent& e) {
    if (!video_) return;
    // Pauses and resumes the video with the app; system events of other types are ignored.
    if (e.type == "applicationSuspend") video_->suspend();
    if (e.type == "applicationResume") video_->resume();
}

// The intro line's completion runs as the child leaves; the timer it starts goes with the scene.
void PlaySong::onExit() {
    // The check keeps a second exit request from starting the leave again.
    if (!leaving()) leaveToGameSelection(LineOnExit::Completed);
}

} // namespace app::sing
