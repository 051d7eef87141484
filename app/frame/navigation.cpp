// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame/navigation.h"

#include "app/frame/app.h"

namespace app {

void gotoScene(App& app, const std::string& sceneName, const engine::SceneOptions& options) {
    engine::SceneManager& scenes = app.rt().scenes();
    scenes.removeHidden(); // no earlier instance of the target survives
    unrequire(app, sceneName);
    scenes.gotoScene(sceneName, options); // builds it afresh, then changes to it
    app.sceneChanges().dispatchAll(sceneName);
}

void reloadScene(App& app, std::optional<engine::SceneOptions> options, engine::Json transitionEffects) {
    clearReloadScreenshot(app); // at most one capture
    // On the stage, above the scenes and the HUD; the stage owns it, the app only watches it.
    app.reloadCapture() = app.rt().captureScreen();

    engine::SceneOptions o = options ? std::move(*options) : engine::SceneOptions{};
    if (!o.params.is_object()) o.params = engine::Json::object();
    o.params["sceneName"] = app.rt().scenes().currentName();
    o.params["transitionEffects"] =
        transitionEffects.is_null() ? engine::Json::object() : std::move(transitionEffects);
    gotoScene(app, "reload_helper", o);
}

void clearReloadScreenshot(App& app) {
    if (auto capture = app.reloadCapture().lock()) capture->removeSelf();
    app.reloadCapture().reset();
}

void unrequire(App& app, const std::string& moduleName) {
    app.modules().unrequire(moduleName);
}

void registerSceneFactory(App& app, const std::string& name,
                          std::function<std::unique_ptr<engine::Scene>(App&)> factory) {
    app.rt().scenes().registerScene(name, [&app, factory = std::move(factory)] { return factory(app); });
}

} // namespace app
