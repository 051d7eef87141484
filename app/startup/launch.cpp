// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/launch.h"

#include "app/frame/app_config.h"
#include "app/startup/app_root.h"
#include "app/startup/kiosk.h"
#include "engine/errors.h"
#include "engine/platform.h"
#include "engine/platform_process.h"
#include "engine/runtime.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>

namespace app {

namespace {

// "all" leaves the choice to the child; each code is a language whose pictures and speech the
// pack holds. Anything else would only build asset paths out of whatever was typed.
bool isOfferedLanguage(const std::string& language) {
    for (const char* offered : {"all", "dk", "se", "no", "nl"})
        if (language == offered) return true;
    return false;
}

// The pack an installed binary carries beside it (share/nobbelo/assets next to bin/, under any
// prefix), else the generated pack of the build tree it was built in.
std::string defaultAssetDir() {
    std::error_code ec;
    const std::filesystem::path binary = engine::process::executablePath();
    if (!binary.empty()) {
        const std::filesystem::path installed =
            (binary.parent_path() / NOBBELO_INSTALLED_ASSET_DIR).lexically_normal();
        if (std::filesystem::is_directory(installed, ec)) return installed.string();
    }
    return NOBBELO_DEFAULT_ASSET_DIR;
}

} // namespace

int launch(const std::vector<std::string>& args) {
    engine::process::returnLargeBlocksWhenFreed();
    const std::string program = args.empty() ? "nobbelo" : args[0];
    const std::string usage = engine::usage(program, appOptionsUsage());
    std::string error;
    std::vector<std::string> platformArgs(args.begin() + (args.empty() ? 0 : 1), args.end());
    auto config = takeAppOptions(platformArgs, error);
    if (config && !isOfferedLanguage(config->language)) {
        error = "--language takes all, dk, se, no or nl, not " + config->language;
        config.reset();
    }
    auto options = config ? engine::parseOptions(platformArgs, error) : std::nullopt;
    if (!options) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(), usage.c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("nobbelo %s\n", kDisplayConfig.version.c_str());
        return 0;
    }

    std::optional<engine::ScriptPlayer> script;
    if (options->scriptFile == "-") {
        script.emplace(std::make_unique<engine::LineReader>(engine::kStandardInput), options->headless);
    } else if (!options->scriptFile.empty()) {
        const std::optional<std::string> text = engine::readScriptFile(options->scriptFile, error);
        if (!text) {
            std::fprintf(stderr, "%s: cannot read script %s: %s\n", program.c_str(),
                         options->scriptFile.c_str(), error.c_str());
            return 2;
        }
        try {
            script.emplace(engine::parseScript(*text));
        } catch (const engine::ScriptError& e) {
            std::fprintf(stderr, "%s: %s: %s\n", program.c_str(), options->scriptFile.c_str(), e.what());
            return 2;
        }
    }

    std::optional<std::string> kioskCode;
    if (options->kiosk && !(kioskCode = readKioskCode(options->kioskCodeFile, error))) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 2;
    }

    engine::Trace trace;
    if (!options->traceFile.empty() && !trace.open(options->traceFile)) {
        std::fprintf(stderr, "%s: cannot write trace %s\n", program.c_str(), options->traceFile.c_str());
        return 2;
    }
    const engine::AppIdentity identity = appIdentity();
    auto backend = engine::createBackend(*options, identity, error);
    if (!backend) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 1;
    }
    auto runtimeConfig = engine::runtimeConfigFor(*options, identity, defaultAssetDir(), error);
    if (!runtimeConfig) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 1;
    }
    const bool documentsOfItsOwn = runtimeConfig->removeDocumentsAtEnd;
    engine::Runtime rt(std::move(backend), std::move(*runtimeConfig), trace);
    if (script) rt.setScript(std::move(*script));

    int code = 0;
    try {
        AppRoot app(rt, *config);
        std::optional<KioskCloseGuard> kiosk;
        if (kioskCode) kiosk.emplace(app.app(), std::move(*kioskCode));
        code = rt.run();
    } catch (const std::exception& e) { // a programming error during start-up
        rt.reportError(e.what());
        code = 70;
    }
    // Once the app has closed, a window's run ends at once: its settings were written as they
    // changed, and the trace and the standard streams are flushed here. The window, the driver's
    // textures and threads and the sound output then go back with the process, where freeing them
    // one by one (the driver's memory, the sound device's drain) held the last frame on screen for
    // some 60 ms more. A run with a temporary documents folder removes it on the way out, and a
    // leak-checked build frees everything for its checker.
    if (!options->headless && !documentsOfItsOwn && !engine::process::kLeakCheckedAtExit) {
        trace.close();
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

} // namespace app
