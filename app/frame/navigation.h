// SPDX-License-Identifier: GPL-3.0-or-later
// Scene navigation: every scene change goes through gotoScene, which builds the target afresh on
// every visit; reloadScene restarts the scene on screen under a still image of the last frame.
//
// Order of events from scene A to B: B create; A hide "will"; B show "will"; the change;
// A hide "did"; B show "did"; A destroy (left scenes are freed on every change).
#pragma once
#include "engine/json.h"
#include "engine/scenes.h"

#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace app {

class App;
class AppScene;

// 1. destroys the hidden scenes; 2. unrequire(sceneName); 3. builds the scene afresh;
// 4. changes to it with `options`; 5. announces the change (app.sceneChanges()), on which the
// touch manager resets its current touch.
// An unknown name is a programming error.
void gotoScene(App& app, const std::string& sceneName, const engine::SceneOptions& options = {});

// Captures the screen over everything (the HUD included), then goes to "reload_helper", which
// comes back to the current scene after 100 ms. The scene receives options.params with
// `sceneName` (its own name) and `transitionEffects` (the given record, or {}) added.
void reloadScene(App& app, std::optional<engine::SceneOptions> options = std::nullopt,
                 engine::Json transitionEffects = nullptr);
// Removes the reload capture, if there is one. Every reload target calls it first in show "did".
void clearReloadScreenshot(App& app);
// Forgets a module's loaded state and the app-wide value of the same name.
void unrequire(App& app, const std::string& moduleName);

// Scenes are registered by name; each visit makes a new S(app).
template <class S> void registerScene(App& app, const std::string& name);

// [SECTION] Implementation details

void registerSceneFactory(App& app, const std::string& name,
                          std::function<std::unique_ptr<engine::Scene>(App&)> factory);

template <class S> void registerScene(App& app, const std::string& name) {
    static_assert(std::is_base_of_v<AppScene, S>, "the app's scenes are AppScenes");
    registerSceneFactory(app, name,
                         [](App& a) -> std::unique_ptr<engine::Scene> { return std::make_unique<S>(a); });
}

} // namespace app
