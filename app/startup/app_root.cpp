// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/app_root.h"

#include "app/startup/start_up.h"

namespace app {

AppRoot::AppRoot(engine::Runtime& rt, AppConfig config) : app_(rt, std::move(config), pelko_, pelko_) {
    startUp(app_);
}

AppRoot::~AppRoot() {
    // Closed here, while pelko_ still exists: members are destroyed after this body, pelko_ first.
    app_.close();
}

} // namespace app
