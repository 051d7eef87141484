// SPDX-License-Identifier: GPL-3.0-or-later
// Picks and builds the platform an app binary asks for on its command line: the sim backend, or a
// window from the platform module (engine/platform_module.h), loaded only then.
#pragma once
#include "engine/backend.h"
#include "engine/options.h"
#include "engine/runtime.h"

#include <memory>
#include <optional>
#include <string>

namespace engine {

// Headless: the sim backend; otherwise a real window (null with a message when none can open).
std::unique_ptr<Backend> createBackend(const Options& options, const AppIdentity& identity,
                                       std::string& error);
// Asset and documents folders and the run's limits, with the defaults filled in; null with a
// message when the headless run's own documents folder cannot be made.
std::optional<RuntimeConfig> runtimeConfigFor(const Options& options, const AppIdentity& identity,
                                              const std::string& defaultAssetDir, std::string& error);

} // namespace engine
