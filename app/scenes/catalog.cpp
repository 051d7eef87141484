/*
 * Ties each scene class to the name by which other code goes to it; a name changed here must
 * change at those callers too.
 */
#include "app/scenes/catalog.h"

#include "app/frame/navigation.h"
#include "app/frame/reload_helper.h"
#include "app/scenes/home.h"
#include "app/scenes/package_select_placeholder.h"
#include "app/scenes/scene_language.h"

namespace app {

void registerAppScenes(App& app) {
    registerScene<SceneLanguage>(app, "SceneLanguage");
    registerScene<Home>(app, "home");
    registerScene<PackageSelectPlaceholder>(app, "package_select");
    registerScene<ReloadHelper>(app, "reload_helper");
}

} // namespace app
