// SPDX-License-Identifier: GPL-3.0-or-later
// Entering and leaving a game the way a child does: a finger on the game's button in the game
// selection, and a finger on the HUD's exit button.
#pragma once
#include "app/games/game_catalog.h"
#include "app/hud/hud.h"
#include "app/hud/hud_exit.h"
#include "app/menu/package_select.h"
#include "app/startup/pelko.h"
#include "tests/app/app_fixture.h"

#include <stdexcept>
#include <string>

namespace app_testing {

inline engine::Point centreOf(const engine::DisplayObject& object) {
    const engine::Bounds b = object.contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// The game selection of the package, its buttons popped up.
inline void gotoGameSelection(AppRun& run, const std::string& package = "bear") {
    run.app().currentPackageId() = package;
    app::gotoScene(run.app(), "package_select", withParams({{"mode", "game_select"}}));
    run.advance(1000);
}

inline bool inGameSelection(AppRun& run) {
    auto* menu = dynamic_cast<app::PackageSelect*>(run.rt().scenes().current());
    return menu && menu->mode() == app::PackageSelect::Mode::GameSelect;
}

// Taps the game's button in the game selection and waits until the game is on screen.
inline void tapGameButton(AppRun& run, const app::GameEntry& game) {
    auto* menu = dynamic_cast<app::PackageSelect*>(run.rt().scenes().current());
    if (!menu || !inGameSelection(run)) throw std::runtime_error("not in the game selection");
    for (const auto& button : menu->gameSelection().buttons())
        if (button.game == &game) {
            const engine::Point at = centreOf(*button.image);
            run.tap(at.x, at.y);
            run.advance(500); // the button's release, then the scene change
            if (run.rt().scenes().currentName() != game.scene)
                throw std::runtime_error("the tap on " + std::string(game.button) + " led to " +
                                         run.rt().scenes().currentName());
            return;
        }
    throw std::runtime_error("no button for " + std::string(game.id));
}

// Taps the HUD's exit button and lets its press animation end, after which the exit is sent.
inline void tapExit(AppRun& run) {
    const engine::Point at = centreOf(*run.app().pelko().HUD->exitButton().view());
    run.tap(at.x, at.y);
    run.advance(700);
}

} // namespace app_testing
