#include "app/startup/kiosk.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/hud/hud.h"
#include "app/startup/pelko.h"

namespace app {

KioskCloseGuard::KioskCloseGuard(App& app)
    : app_(app), listener_(app.rt().addCloseRequestListener([this] { return onCloseRequest(); }),
                           [&rt = app.rt()](engine::ListenerId id) { rt.removeCloseRequestListener(id); }) {}

bool KioskCloseGuard::onCloseRequest() {
    LOG_FUNCTION;
    hud::Hud* hud = app_.pelko().HUD.get();
    if (!hud) {
        // The gate speaks the chosen language: on the language screen there is none yet, and
        // the request is let go.
        PRINT(app_, "close request before a language is chosen: ignored");
        return true;
    }
    if (gateOpen_) return true; // a second click on the close button: the gate is up already
    PRINT(app_, "close request: the parental gate decides");
    gateOpen_ = true;
    // Another opening of the gate (the sister app's) that is still up closes as cancelled.
    hud->showParentalGate(lifetime_.guard([this] { app_.rt().quit(0); }),
                          lifetime_.guard([this] { gateOpen_ = false; }));
    return true;
}

} // namespace app
