// The app's games, one row each: the key of the game's stored data, its scene, its button in the
// game selection and the params that button starts it with. The scene catalogue registers every
// row's scene, the game selection makes every row's button, and the data manager forgets every
// row's scene between visits. A new game is its folder (a scene derived from GameScene) and one row
// in game_catalog.cpp.
//
// This header is plain data, so that any layer of the app may read the catalogue.
#pragma once
#include "engine/json.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string_view>

namespace engine {
class Scene;
}

namespace app {

class App;

struct GameEntry {
    std::string_view id;          // the data manager's module id: the key of the game's stored data
    std::string_view scene;       // the scene's registered name
    std::string_view button;      // the game selection's name for its button
    std::string_view buttonImage; // shown at its natural size
    double buttonX, buttonY;      // content points
    double popDelay;              // ms between the zoom's end and the button popping up
    // The params the button starts the game with; null: none.
    engine::Json (*drawStartParams)(App& app);
    std::unique_ptr<engine::Scene> (*makeScene)(App& app, const GameEntry& entry);

    // A fresh draw on every press (the jigsaw's picture is random); an empty object when the game
    // takes no params.
    engine::Json startParams(App& app) const {
        return drawStartParams ? drawStartParams(app) : engine::Json::object();
    }
};

inline constexpr std::size_t kGameCount = 4;
extern const std::array<GameEntry, kGameCount> kGames;

// Registers every game's scene by its name.
void registerGameScenes(App& app);

} // namespace app
