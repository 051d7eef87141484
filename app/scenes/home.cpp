/*
 * Clears the reload screenshot only in the Did phase of the home scene's appearance.
 */
#include "app/scenes/home.h"

#include "app/frame/navigation.h"

namespace app {

void Home::show(engine::Phase phase) {
    if (phase == engine::Phase::Did) clearReloadScreenshot(app());
}

} // namespace app
