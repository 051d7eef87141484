// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/scenes/scene_language.h"

#include "app/frame/app.h"
#include "app/frame/run_constants.h"
#include "app/prefabs/language/language_container.h"

namespace app {

// Holds the language container for the scene and keeps it centred. create makes it, show puts it
// into the view and listens for resizes, and dispose passes the end on to it.
SceneLanguage::~SceneLanguage() = default;

void SceneLanguage::create(const engine::Json&) {
    container_ = prefabs::LanguageContainer::create(app());
}

void SceneLanguage::show(engine::Phase phase) {
    if (phase != engine::Phase::Will) return;
    engine::SceneManager& scenes = app().rt().scenes();
    // An empty name means no scene came before this one.
    if (!scenes.previousName().empty()) scenes.removeScene(scenes.previousName());
    if (!container_) return;
    view().insert(container_);
    place();
    addEventListener(app(), this, appWide, "resize", listener([this](const engine::Event&) { place(); }));
}

void SceneLanguage::place() {
    const ScreenBounds& b = app().constants().SCREEN_BOUNDS;
    // With xMin -50 and width 580 the centre is -50 + 290 = 240.
    container_->x = b.xMin + b.width / 2;
    container_->y = b.yMin + b.height / 2;
    container_->fitOverlayToScreen();
}

void SceneLanguage::dispose() {
    if (container_) container_->dispose();
}

} // namespace app
