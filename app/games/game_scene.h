// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every game scene. A game is entered from the game selection with the params of its
// row in the catalogue (game_catalog.h) and always leaves back into the game selection. The base
// does what every game does, so that no game can forget a step:
//   create: the params are kept (params()), then the game builds its screen (build);
//   show "did": the reload still removed, the HUD's bubbles hidden and its exit button shown, the
//     exit listened to; then the game's own steps (didShow);
//   hide "will": the exit no longer listened to and both characters' touch callbacks cleared; the
//     game's own steps (willHide); then the HUD's level-complete celebration hidden and the
//     characters stopped without their lines' completions.
// Once the game has started to leave, it takes no more input: the exit is ignored and both
// characters' touch callbacks are cleared, so that a touch on them can start no line that would
// take the place of the one the game is leaving on. A game installs them through
// onCharacterTouch, which also never runs one while the game is leaving.
// The exit ("exitButtonTouched", also the back key) calls onExit, which by default leaves at once;
// a game that must refuse the exit at times, or stop something first, overrides it and calls
// leaveToGameSelection. Timers and tweens started through after() and tween() belong to the scene,
// so none of them outlives it.
// When the window changes its size, from create on, followScreen runs once SCREEN_BOUNDS holds the
// new visible screen: a game moves what it put at the screen's edges where a fresh start at that
// size would put it.
// Also every game's furniture: say() for the characters' lines, the idle prompt (the dolphin's
// reminder when the child has touched nothing of the game for 5 s) and the game's own press buttons.
#pragma once
#include "app/frame/jobs.h"
#include "app/frame/scene.h"
#include "app/games/game_catalog.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace app {

// How a game's line is said: who is on screen for it ("dolphin", "dira", "dolphin_dira" or "none")
// and whether they stay there after it.
struct Voice {
    const char* onScreen = "dolphin_dira";
    bool keepOnScreen = true;
};

class GameScene : public AppScene {
public:
    GameScene(App& app, const GameEntry& entry) : AppScene(app), entry_(entry) {}

    // The game's row in the catalogue.
    const GameEntry& entry() const { return entry_; }
    // What the game was started with.
    const engine::Json& params() const { return params_; }
    // Set once the game has started to leave (by the exit, or by a game's own rule); the exit is
    // ignored from then on.
    bool leaving() const { return leaving_; }

    // Whether an idle prompt is on its way.
    bool idlePromptPending() const;

    void create(const engine::Json& params) final;
    void show(engine::Phase phase) final;
    void hide(engine::Phase phase) final;

protected:
    virtual void build(const engine::Json& params) = 0;
    virtual void didShow() {}
    virtual void willHide() {}
    virtual void followScreen() {}
    // By default: leaveToGameSelection(), unless the game is leaving already.
    virtual void onExit();

    enum class LineOnExit { Silenced, Completed };
    // Marks the game leaving, stops the characters (the current line's completion silenced or run)
    // and goes to the game selection of the current package.
    void leaveToGameSelection(LineOnExit line = LineOnExit::Silenced);
    // Marks the game leaving and clears the characters' touch callbacks.
    void setLeaving();
    // "dolphin" or "dira": what a touch on that character does during this visit, until the game
    // starts to leave or hides.
    void onCharacterTouch(const std::string& character, std::function<void()> callback);

    engine::TimerHandle after(double delay, std::function<void()> callback,
                              std::optional<int> iterations = std::nullopt);
    engine::TransitionHandle tween(const engine::DisplayPtr& object, Transition transition);

    // [SECTION] Lines
    // One skippable line, said by Dira when its name starts with "dira", else by the dolphin; `then`
    // runs when it ends.
    void say(const std::string& line, std::function<void()> then = {}, Voice voice = Voice{});

    // [SECTION] The idle prompt
    // The line `stem` + n, n from 1 to 3 and never the one said last (remembered under `key`).
    struct IdlePrompt {
        std::string stem, key;
        Voice voice{};
    };
    void setIdlePrompt(IdlePrompt prompt) { idle_ = std::move(prompt); }
    // The game's turn is over (its line has ended, a piece was dropped): prompts are on, the next
    // one 5 s from now.
    void restartIdle();
    // A touch on the game's pieces or cards, in any phase, judged or not: while the prompts are on,
    // the wait starts again. So no touch, however it ends, can switch the prompts off.
    void idleTouch();
    // The game speaks for itself (the dolphin touched, the picture finished): prompts off until the
    // next restartIdle.
    void holdIdle();
    // No more prompts in this round (the picture is finished); the base adds a leaving game.
    virtual bool idleOver() const { return false; }
    // A finger holds one of the game's pieces: the prompt waits another 5 s, and again.
    virtual bool idleHeld() const { return false; }

    // [SECTION] The game's own buttons (a level, a grade)
    // Squeezed at the touch's start, which it keeps wherever the finger goes so that it never stays
    // pressed; `act` at the release or cancel. A leaving game's buttons take no touch.
    bool touchButton(const engine::DisplayPtr& button, engine::TouchEvent& e,
                     const std::function<void()>& act);
    // The release's click, and the button growing back to its size.
    void releaseButton(const engine::DisplayPtr& button);

private:
    void clearCharacterTouches();
    void idlePrompt();

    const GameEntry& entry_;
    engine::Json params_ = engine::Json::object();
    Listener exitListener_;
    bool leaving_ = false;
    IdlePrompt idle_;
    engine::TimerHandle idleTimer_{};
    bool idleOn_ = false;
};

// A catalogue row's scene factory: a fresh G(app, entry) on every visit.
template <class G> std::unique_ptr<engine::Scene> makeGameScene(App& app, const GameEntry& entry) {
    static_assert(std::is_base_of_v<GameScene, G>, "the games' scenes are GameScenes");
    return std::make_unique<G>(app, entry);
}

} // namespace app
