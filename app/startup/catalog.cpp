// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/catalog.h"

#include "app/frame/navigation.h"
#include "app/frame/reload_helper.h"
#include "app/games/game_catalog.h"
#include "app/menu/home.h"
#include "app/menu/package_select.h"
#include "app/scenes/scene_language.h"

namespace app {

void registerAppScenes(App& app) {
    // The template argument picks the scene's class and the string the name it goes by; the two
    // need not match, as PackageSelect under "package_select" shows.
    registerScene<SceneLanguage>(app, "SceneLanguage");
    registerScene<Home>(app, "home");
    registerScene<PackageSelect>(app, "package_select");
    registerGameScenes(app);
    registerScene<ReloadHelper>(app, "reload_helper");
}

} // namespace app
