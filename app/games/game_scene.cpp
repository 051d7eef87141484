// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/games/game_scene.h"

#include "app/frame/app.h"
#include "app/frame/navigation.h"
#include "app/frame/utilities.h"
#include "app/hud/hud.h"
#include "app/services/soundmanager.h"
#include "app/startup/pelko.h"

namespace app {

namespace {
// Runs a game scene from creation to exit. The params are kept and the screen built in create, the
// exit button is listened to between show and hide, and leaving goes to the package_select scene.
// The flag leaving_ is shared by all of it: once set, it turns away the exit, character touches,
// button touches and idle prompts, and nothing here clears it again. The idle prompt is a loop in
// which a timer ends in a spoken line and the line's end starts the next timer, with idleOn_
// telling whether the loop may go on.
constexpr double kIdleMs = 5000;
}

void GameScene::create(const engine::Json& params) {
    // Params of another kind, null included, become an empty object, so build can look up keys
    // without testing for one.
    params_ = params.is_object() ? params : engine::Json::object();
    build(params_);
    addEventListener(app(), this, appWide, "resize",
                     listener([this](const engine::Event&) { followScreen(); }));
}

void GameScene::show(engine::Phase phase) {
    if (phase != engine::Phase::Did) return;
    hud::Hud& hud = *app().pelko().HUD;
    clearReloadScreenshot(app());
    hud.hideBubbles();
    hud.showExitButton();
    // Kept in a member because hide needs the same handle to remove the listener.
    exitListener_ = listener([this](const engine::Event&) { onExit(); });
    addEventListener(app(), this, appWide, "exitButtonTouched", exitListener_);
    didShow();
}

void GameScene::hide(engine::Phase phase) {
    if (phase != engine::Phase::Will) return;
    hud::Hud& hud = *app().pelko().HUD;
    if (exitListener_) removeEventListener(app(), this, appWide, "exitButtonTouched", exitListener_);
    exitListener_.reset();
    holdIdle();
    clearCharacterTouches();
    willHide();
    hud.hideLevelComplete();
    hud.stopCharacters(true);
}

void GameScene::onExit() {
    if (!leaving_) leaveToGameSelection();
}

void GameScene::leaveToGameSelection(LineOnExit line) {
    // Set before the characters stop: with LineOnExit::Completed the cut-off line's completion
    // runs, and a restartIdle in it must already find the game leaving.
    setLeaving();
    app().pelko().HUD->stopCharacters(line == LineOnExit::Silenced);
    gotoScene(app(), "package_select", engine::SceneOptions{.params = {{"mode", "game_select"}}});
}

void GameScene::setLeaving() {
    leaving_ = true;
    clearCharacterTouches();
}

void GameScene::onCharacterTouch(const std::string& character, std::function<void()> callback) {
    app().pelko().HUD->setCharacterTouchCallback(
        character,
        [this, callback = std::move(callback)](App&) {
            // Tested at the touch and not at installation, since the callback may have been
            // installed long before the game began to leave.
            if (!leaving_) callback();
        },
        *this);
}

void GameScene::clearCharacterTouches() {
    for (const char* character : {"dolphin", "dira"})
        app().pelko().HUD->setCharacterTouchCallback(character, {}, *this);
}

engine::TimerHandle GameScene::after(double delay, std::function<void()> callback,
                                     std::optional<int> iterations) {
    return startTimer(app(), delay, std::move(callback), iterations, this);
}

engine::TransitionHandle GameScene::tween(const engine::DisplayPtr& object, Transition transition) {
    return startTransition(app(), object, std::move(transition), this);
}

// [SECTION] Lines

void GameScene::say(const std::string& line, std::function<void()> then, Voice voice) {
    hud::SpeakOptions options{.characterOnScreen = voice.onScreen, .keepOnScreen = voice.keepOnScreen};
    if (then) options.onComplete = [then = std::move(then)](const auto&) { then(); };
    const std::string speaker = startsWith(line, "dira") ? "dira" : "dolphin";
    app().pelko().HUD->playSpeak(hud::SpeakLine{line, speaker, true}, *this, std::move(options));
}

// [SECTION] The idle prompt

bool GameScene::idlePromptPending() const {
    return app().rt().timers().pending(idleTimer_);
}

void GameScene::restartIdle() {
    // The old wait is cancelled first, so two prompts are never due at once. With a wait of 5000
    // ms, a touch 3000 ms into it puts the prompt at 8000 ms instead of 5000.
    app().rt().cancelTimer(std::exchange(idleTimer_, {}));
    idleOn_ = !leaving_ && !idleOver();
    if (idleOn_) idleTimer_ = after(kIdleMs, [this] { idlePrompt(); });
}

void GameScene::idleTouch() {
    if (idleOn_) restartIdle();
}

void GameScene::holdIdle() {
    app().rt().cancelTimer(std::exchange(idleTimer_, {}));
    idleOn_ = false;
}

void GameScene::idlePrompt() {
    // This timer has just fired. Its handle is dropped so that the pending test after the line
    // sees only a wait started since.
    idleTimer_ = {};
    if (leaving_ || idleOver()) return;
    // A held piece brings no line now, but the loop must be started again here or no further
    // prompt would come.
    if (idleHeld()) {
        restartIdle();
        return;
    }
    say(
        idle_.stem + std::to_string(nonRepeatingRandom(app(), 1, 3, idle_.key)),
        [this] {
            // A touch during the line has started the next wait already.
            if (idleOn_ && !idlePromptPending()) restartIdle();
        },
        idle_.voice);
}

// [SECTION] The game's own buttons

bool GameScene::touchButton(const engine::DisplayPtr& button, engine::TouchEvent& e,
                            const std::function<void()>& act) {
    if (leaving_) return false;
    switch (e.phase) {
    case engine::TouchPhase::Began:
        button->xScale = button->yScale = 0.8;
        app().rt().touches().setFocus(button, e.id);
        break;
    case engine::TouchPhase::Moved:
        break;
    case engine::TouchPhase::Ended:
    case engine::TouchPhase::Cancelled:
        act();
        break;
    }
    return true;
}

void GameScene::releaseButton(const engine::DisplayPtr& button) {
    app().pelko().soundmanager->loadPlayDispose("sfx_button_01");
    tween(button,
          {.to = {{"xScale", 1}, {"yScale", 1}}, .time = 200, .transition = engine::easing::inOutQuad});
}

} // namespace app
