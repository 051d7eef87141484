#include "app/games/game_placeholder.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/frame/navigation.h"
#include "app/hud/hud.h"
#include "app/services/font.h"

#include <algorithm>

namespace app {

void GamePlaceholder::create(const engine::Json& params) {
    LOG_FUNCTION;
    params_ = params;
    PRINT(app(), name_ + " " + params.dump());
    auto back = app().rt().newRect(240, 160, 700, 380, &view());
    back->fill = {0.16f, 0.45f, 0.62f, 1};
    back->name = name_;
    std::string title = name_;
    std::replace(title.begin(), title.end(), '_', ' ');
    if (auto text = app().pelko().font->newText(title, 40)) {
        view().insert(text);
        const engine::Bounds b = text->localBounds();
        text->x = 240 - (b.xMin + b.xMax) / 2;
        text->y = 160;
    }
}

void GamePlaceholder::show(engine::Phase phase) {
    if (phase != engine::Phase::Did) return;
    hud::Hud& hud = *app().pelko().HUD;
    hud.hideAndStopCharacters(true);
    hud.hideInfoButton();
    hud.showExitButton();
    exitListener_ = listener([this](const engine::Event&) {
        gotoScene(app(), "package_select", engine::SceneOptions{.params = {{"mode", "game_select"}}});
    });
    addEventListener(app(), this, appWide, "exitButtonTouched", exitListener_);
}

void GamePlaceholder::hide(engine::Phase phase) {
    if (phase != engine::Phase::Will || !exitListener_) return;
    removeEventListener(app(), this, appWide, "exitButtonTouched", exitListener_);
    exitListener_.reset();
}

void registerGamePlaceholders(App& app) {
    for (const char* name : {"shape_matching", "puzzle_game", "play_song", "memory_game"})
        registerSceneFactory(app, name, [name](App& a) -> std::unique_ptr<engine::Scene> {
            return std::make_unique<GamePlaceholder>(a, name);
        });
}

} // namespace app
