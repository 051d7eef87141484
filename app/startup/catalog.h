// SPDX-License-Identifier: GPL-3.0-or-later
// The app's scenes by name. Every scene the app can enter is registered here, once, at start-up.
#pragma once

namespace app {

class App;

void registerAppScenes(App& app);

} // namespace app
