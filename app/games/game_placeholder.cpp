/*
 * Fills the view with a coloured panel and a title made from the scene's name, then quiets the HUD
 * once the scene is on screen.
 */
#include "app/games/game_placeholder.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/hud/hud.h"
#include "app/services/font.h"
#include "app/startup/pelko.h"

#include <algorithm>

namespace app {

void GamePlaceholder::build(const engine::Json& params) {
    LOG_FUNCTION;
    const std::string name(entry().scene);
    PRINT(app(), name + " " + params.dump());
    auto back = app().rt().newRect(kContentCentre.x, kContentCentre.y, 700, 380, &view());
    back->fill = {0.16f, 0.45f, 0.62f, 1};
    back->name = name;
    // "memory_game" is shown as "memory game"; the panel's name keeps the underscore.
    std::string title = name;
    std::replace(title.begin(), title.end(), '_', ' ');
    if (auto text = app().pelko().font->newText(title, 40)) {
        view().insert(text);
        // Centres by the measured bounds: with xMin 0 and xMax 100, x lands 50 left of the centre.
        const engine::Bounds b = text->localBounds();
        text->x = kContentCentre.x - (b.xMin + b.xMax) / 2;
        text->y = kContentCentre.y;
    }
}

void GamePlaceholder::didShow() {
    hud::Hud& hud = *app().pelko().HUD;
    hud.hideAndStopCharacters(true);
    hud.hideInfoButton();
}

} // namespace app
