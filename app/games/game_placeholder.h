// The four games ("shape_matching", "puzzle_game", "play_song", "memory_game") until each is built:
// a plain screen showing the game's name, which returns to the game selection on the exit button,
// as every game does when it is left.
#pragma once
#include "app/frame/scene.h"

#include <string>

namespace app {

class GamePlaceholder : public AppScene {
public:
    GamePlaceholder(App& app, std::string name) : AppScene(app), name_(std::move(name)) {}

    void create(const engine::Json& params) override;
    void show(engine::Phase phase) override;
    void hide(engine::Phase phase) override;

    // For the tests: what the game was started with.
    const std::string& name() const { return name_; }
    const engine::Json& params() const { return params_; }

private:
    std::string name_;
    engine::Json params_;
    Listener exitListener_;
};

// Registers the four games' scenes.
void registerGamePlaceholders(App& app);

} // namespace app
