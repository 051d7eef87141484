// SPDX-License-Identifier: GPL-3.0-or-later
// The app as it is started: the namespace record, the App on it, and start-up run over both. This
// is where the app's pieces are put together (the services, the HUD, the scenes); nothing below
// app/startup includes it. The runtime must outlive it.
#pragma once
#include "app/frame/app.h"
#include "app/frame/app_config.h"
#include "app/startup/pelko.h"
#include "engine/runtime.h"

namespace app {

class AppRoot {
public:
    // Runs start-up (everything before the first frame).
    AppRoot(engine::Runtime& rt, AppConfig config);
    // The scenes first, then the services (the HUD first), then the rest of the app.
    ~AppRoot();
    AppRoot(const AppRoot&) = delete;
    AppRoot& operator=(const AppRoot&) = delete;

    App& app() { return app_; }

private:
    App app_;     // before pelko_: the services use the App until they are gone
    Pelko pelko_; // handed to app_ before it is filled; filled by start-up
};

} // namespace app
