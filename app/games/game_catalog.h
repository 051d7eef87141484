// SPDX-License-Identifier: GPL-3.0-or-later
// The app's games, one row each: the key of the game's stored data, its scene, its button in the
// game selection and the params that button starts it with. The scene catalogue registers every
// row's scene, the game selection makes every row's button, and unrequireAssignmentModules forgets
// every row's scene between visits. A new game is its folder (a scene derived from GameScene) and
// one row in game_catalog.cpp.
#pragma once
#include "engine/json.h"

#include <memory>
#include <span>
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

// As many as game_catalog.cpp has rows.
extern const std::span<const GameEntry> kGames;

// Registers every game's scene by its name.
void registerGameScenes(App& app);

// Destroys the scenes that are not on screen and forgets the game scenes' module state, so that the
// next visit of a game builds it from the start.
void unrequireAssignmentModules(App& app);

} // namespace app
