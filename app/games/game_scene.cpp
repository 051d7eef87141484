/*
 * Runs the life common to the games: create builds the content, show connects the exit button and
 * hide disconnects it, with build, didShow and willHide as the game's own steps. Once leaving_ is
 * set, exit presses and character touches are ignored. Jobs and listeners are registered on the
 * scene itself, so its destroy ends them.
 */
#include "app/games/game_scene.h"

#include "app/frame/app.h"
#include "app/frame/navigation.h"
#include "app/hud/hud.h"
#include "app/startup/pelko.h"

namespace app {

void GameScene::create(const engine::Json& params) {
    // Null or any other non-object becomes {}, so build can look up keys directly.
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
    // Kept in a member because hide must pass this same listener to remove it.
    exitListener_ = listener([this](const engine::Event&) { onExit(); });
    addEventListener(app(), this, appWide, "exitButtonTouched", exitListener_);
    didShow();
}

void GameScene::hide(engine::Phase phase) {
    if (phase != engine::Phase::Will) return;
    hud::Hud& hud = *app().pelko().HUD;
    if (exitListener_) removeEventListener(app(), this, appWide, "exitButtonTouched", exitListener_);
    exitListener_.reset();
    clearCharacterTouches();
    willHide();
    hud.hideLevelComplete();
    hud.stopCharacters(true);
}

void GameScene::onExit() {
    if (!leaving_) leaveToGameSelection();
}

void GameScene::leaveToGameSelection(LineOnExit line) {
    // Set before navigating, so that a second exit press cannot start another scene change.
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
            // Tested at touch time, so a callback registered before leaving goes quiet too.
            if (!leaving_) callback();
        },
        *this);
}

void GameScene::clearCharacterTouches() {
    // A character that games start using must be added here, or its callback is not cleared.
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

} // namespace app
