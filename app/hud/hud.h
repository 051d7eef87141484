// SPDX-License-Identifier: GPL-3.0-or-later
// The HUD: one layer above every scene for the whole run, holding (from the bottom) the music
// button, the exit button, the info button with its page, the two characters, the bubbles and the
// parental gate, and playing the level-complete celebration on top of them. Scenes never build these
// things: they tell the HUD what to show through the operations below. Made once by
// initLanguageGlobals (after the sound manager and the data manager) as pelko.HUD.
//
// Everything a scene hands over (a celebration's callback, a scale animation's onComplete) is
// guarded by the caller's job context: it never runs once that scene is gone.
//
// The pieces are HudPieces (hud_piece.h): job contexts of their own, each built as `Piece(App&)`
// and giving the HUD its display group with `view()`; the HUD places the groups. While the info page or the
// gate is open, its own key handler takes the back key; otherwise the exit button does.
#pragma once
#include "app/frame/jobs.h"
#include "app/hud/hud_characters.h"
#include "app/hud/hud_parental_gate.h"
#include "app/services/datamanager.h"
#include "engine/display.h"
#include "engine/easing.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {
class App;
}

namespace app::hud {

class MusicButton;
class ExitButton;
class InfoButton;
class Bubbles;

// A tween easing of the classic signature: elapsed time, total time, start value, total change.
using ScaleEasing = std::function<double(double t, double d, double b, double c)>;
ScaleEasing scaleEasing(engine::Easing easing);

// One record of the scale animator, stepped with the real frame times.
struct ScaleAnimation {
    engine::DisplayRef bubble; // the object to scale; a record whose object is gone is dropped
    double time = 0;           // ms
    double initialScale = 1;
    double finalScale = 1;
    ScaleEasing transition = scaleEasing(engine::easing::linear);
    std::function<void()> onComplete{};
    double currentTime = 0; // ms, set by the animator
};

class Hud : public JobContext, public services::ParentalGate {
public:
    explicit Hud(App& app);
    ~Hud() override;
    Hud(const Hud&) = delete;
    Hud& operator=(const Hud&) = delete;

    // [SECTION] Buttons
    void showExitButton();
    void hideExitButton();
    void showMusicButton();
    void hideMusicButton();
    void showInfoButton(const std::string& position); // "bottom" or "top"
    void hideInfoButton(bool immediately = false);
    // The exit and music buttons back on their home places, then the music button shown; the exit
    // button's visibility is left as it is.
    void showMenuHUD();
    void hideAllButtons();
    void showExitOnPixels(double x, double y);

    // [SECTION] Characters
    void stopCharacters(bool suppress = false);
    void hideAndStopCharacters(bool suppress = false);
    void celebrate();
    void stopCelebration();
    void ignoreCharacterTouches(bool flag);
    // The caller is the job context (a scene) that options.onComplete belongs to.
    void playSpeak(std::vector<SpeakLine> lines, const JobContext& caller, SpeakOptions options = {});
    void playSpeak(SpeakLine line, const JobContext& caller, SpeakOptions options = {});
    void playSpeak(const engine::SoundHandle& sound, const JobContext& caller, SpeakOptions options = {});
    std::optional<SpeakSound> getCurrentSpeakSound() const;
    // "dolphin" or "dira"; an empty callback clears it. The callback runs only while its context lives.
    void setCharacterTouchCallback(const std::string& character, CharacterTouchCallback callback,
                                   const JobContext& context);

    // [SECTION] Gate: opens it, then sends the characters off screen.
    void showParentalGate(std::function<void()> successCallback,
                          std::function<void()> cancelCallback) override;

    // [SECTION] Bubbles
    void showBubbles();
    void hideBubbles();
    void spawnBubble(double x, double y);
    void setBubblesCornersOnly(bool flag);

    // [SECTION] Celebration and scale animator
    void scaleTransitionTo(ScaleAnimation record, const JobContext& caller);
    // The callback runs once, about 3 s later when the badge has gone, unless hideLevelComplete
    // came first or the caller is gone. The pictures always leave the screen by themselves.
    void showLevelComplete(std::function<void()> callback, const JobContext& caller);
    void hideLevelComplete();

    // [SECTION] The pieces, for the scenes' tests and the other HUD modules
    const std::shared_ptr<engine::Group>& layer() const { return layer_; }
    MusicButton& musicButton() { return *music_; }
    ExitButton& exitButton() { return *exit_; }
    InfoButton& infoButton() { return *info_; }
    Bubbles& bubbles() { return *bubbles_; }
    // Never null.
    Characters* characters() { return characters_.get(); }
    hud::ParentalGate* parentalGate() { return gate_.get(); } // hud::, not the interface this class is
    engine::Point musicHome() const { return musicHome_; }
    engine::Point exitHome() const { return exitHome_; }

private:
    struct Celebration {
        unsigned id = 0;
        engine::DisplayRef badge, godray;
        std::function<void()> callback; // pending until the badge has gone
        bool hidden = false;
    };
    void animateScales(const engine::FrameEvent& e);
    void startParticle(double cx, double cy);
    // After a resize: the layer follows the visible screen's corner, the buttons and the characters
    // their edges, and what is centred on the content keeps its place on screen.
    void followScreen();

    App& app_;
    std::shared_ptr<engine::Group> layer_;
    std::unique_ptr<MusicButton> music_;
    std::unique_ptr<Characters> characters_;
    std::unique_ptr<ExitButton> exit_;
    std::unique_ptr<InfoButton> info_;
    std::unique_ptr<hud::ParentalGate> gate_;
    std::unique_ptr<Bubbles> bubbles_;
    engine::Point musicHome_, exitHome_;
    engine::Point layerSize_; // the visible screen's width and height the layer is laid out for
    std::vector<ScaleAnimation> scales_;
    std::optional<double> lastFrameTime_;
    Celebration celebration_;
};

} // namespace app::hud
