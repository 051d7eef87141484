#include "app/scenes/scene_language.h"

#include "app/frame/app.h"

namespace app {

void SceneLanguage::create(const engine::Json&) {
    auto bg = app().rt().newImageRect("images/language/song-select-background.jpg", 709, 386, &view());
    if (!bg) return;
    const ScreenBounds& b = app().pelko().SCREEN_BOUNDS;
    bg->x = b.xMin + b.width / 2;
    bg->y = b.yMin + b.height / 2;
}

void SceneLanguage::show(engine::Phase phase) {
    if (phase != engine::Phase::Will) return;
    engine::SceneManager& scenes = app().rt().scenes();
    if (!scenes.previousName().empty()) scenes.removeScene(scenes.previousName());
}

} // namespace app
