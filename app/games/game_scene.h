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
#pragma once
#include "app/frame/jobs.h"
#include "app/frame/scene.h"
#include "app/games/game_catalog.h"

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

namespace app {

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

private:
    void clearCharacterTouches();

    const GameEntry& entry_;
    engine::Json params_ = engine::Json::object();
    Listener exitListener_;
    bool leaving_ = false;
};

// A catalogue row's scene factory: a fresh G(app, entry) on every visit.
template <class G> std::unique_ptr<engine::Scene> makeGameScene(App& app, const GameEntry& entry) {
    static_assert(std::is_base_of_v<GameScene, G>, "the games' scenes are GameScenes");
    return std::make_unique<G>(app, entry);
}

} // namespace app
