// SPDX-License-Identifier: GPL-3.0-or-later
// The app binary's life: command line, platform, the app on it, the loop, the exit code.
#pragma once
#include <string>
#include <vector>

namespace app {

int launch(const std::vector<std::string>& args);

} // namespace app
