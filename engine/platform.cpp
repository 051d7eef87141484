// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/platform.h"

#include "engine/platform_files.h"
#include "engine/platform_module.h"
#include "engine/sim/fixed_clock_backend.h"
#include "engine/sim/sim_backend.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace engine {

std::unique_ptr<Backend> createBackend(const Options& options, const AppIdentity& identity,
                                       std::string& error) {
    if (options.headless) {
        SimConfig c;
        c.width = options.windowWidth;
        c.height = options.windowHeight;
        c.content = identity.content;
        c.simulator = options.simulator;
        // Screenshots drawn as the window draws them. Only a script takes them: a run without one
        // shows its pixels to nobody, and draws none (nor loads the libraries that would).
        if (!options.scriptFile.empty())
            if (PlatformModule* module = platformModule()) c.painter = module->createSurfacePainter();
        return std::make_unique<SimBackend>(c);
    }
    PlatformModule* module = platformModule();
    if (!module) {
        error = "no window without the platform module (--headless runs without one)";
        return nullptr;
    }
    auto window = module->createWindowBackend(options, identity, error);
    if (window && options.fixedClock) return std::make_unique<FixedClockBackend>(std::move(window));
    return window;
}

std::optional<RuntimeConfig> runtimeConfigFor(const Options& options, const AppIdentity& identity,
                                              const std::string& defaultAssetDir, std::string& error) {
    RuntimeConfig c;
    c.assetDir = options.assetDir.empty() ? defaultAssetDir : options.assetDir;
    c.documentsDir = options.documentsDir;
    if (c.documentsDir.empty() && !options.headless)
        if (PlatformModule* module = platformModule()) c.documentsDir = module->prefPath(identity.name);
    if (c.documentsDir.empty() && !options.headless)
        std::fprintf(stderr,
                     "settings: kept in a temporary folder for this run only: they are lost at exit\n");
    if (c.documentsDir.empty()) {
        // Headless runs never touch the family's settings: each gets a fresh folder of its own, with
        // a name no earlier run can have left behind (a reused process id did), gone at the end.
        std::string prefix = identity.name;
        std::transform(prefix.begin(), prefix.end(), prefix.begin(),
                       [](unsigned char ch) { return char(std::tolower(ch)); });
        const std::string folder =
            files::makeFreshFolder(std::filesystem::temp_directory_path().string(), prefix + "-documents-");
        if (folder.empty()) {
            error = "cannot make a documents folder in " + std::filesystem::temp_directory_path().string();
            return std::nullopt;
        }
        c.documentsDir = folder;
        c.removeDocumentsAtEnd = true;
    }
    c.screenshotDir = options.screenshotDir;
    c.durationMs = options.durationMs;
    c.stopOnProgrammingError = options.headless;
    c.kiosk = options.kiosk;
    c.traceFiles = options.traceFiles;
    return c;
}

} // namespace engine
