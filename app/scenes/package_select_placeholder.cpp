/*
 * Puts one blue rectangle into the scene's own view, so that it belongs to the scene.
 */
#include "app/scenes/package_select_placeholder.h"

#include "app/frame/app.h"

namespace app {

void PackageSelectPlaceholder::create(const engine::Json&) {
    auto back = app().rt().newRect(240, 160, 700, 380, &view());
    back->fill = {0.1f, 0.3f, 0.5f, 1};
    back->name = "package_select";
}

} // namespace app
