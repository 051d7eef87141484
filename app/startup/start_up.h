// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up: the steps before the first frame, the first-frame step, the language-dependent services
// and the app's handlers for the chosen language, low memory and system events.
#pragma once
#include <string>

namespace app {

class App;

// The start-up steps, in order (AppRoot's constructor runs them).
void startUp(App& app);
// Sets LANGUAGE, then makes soundmanager, datamanager and HUD, in this order. Once per run, before
// the first visit of "home".
void initLanguageGlobals(App& app, const std::string& language);

} // namespace app
