// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/launch.h"

#include "app/frame/app_config.h"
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
    // The match is exact, so "DK" is refused.
    for (const char* offered : {"all", "dk", "se", "no", "nl"})
        if (language == offered) return true;
    return false;
}

// The pack an installed binary carries beside it (share/nobbelo/assets next to bin/, under any
// prefix), else the generated pack of the build tree it was built in.
std::string defaultAssetDir() {
    // With an error code is_directory() doesn't throw: a folder that can't be examined counts as
    // absent and the build tree's pack is used.
    std::error_code ec;
    const std::filesystem::path binary = engine::process::executablePath();
    if (!binary.empty()) {
        // Normalising works on the text alone, without following links: /opt/bin/../share becomes
        // /opt/share.
        const std::filesystem::path installed =
            (binary.parent_path() / NOBBELO_INSTALLED_ASSET_DIR).lexically_normal();
        if (std::filesystem::is_directory(installed, ec)) return installed.string();
    }
    return NOBBELO_DEFAULT_ASSET_DIR;
}

} // namespace

// Gives either an exit code, when there is nothing to run, or a Run ready for its first frame. The
// codes: 0 after help or version, 2 for bad options or a script, code or trace file that can't be
// used, 1 when the backend or the runtime's configuration fails, 70 for an exception during
// start-up. The options and those files are dealt with before the backend is created, so such
// mistakes end the start early.
std::variant<int, std::unique_ptr<Run>> start(const std::vector<std::string>& args) {
    engine::process::returnLargeBlocksWhenFreed();
    const std::string program = args.empty() ? "nobbelo" : args[0];
    const std::string usage = engine::usage(program, appOptionsUsage());
    std::string error;
    // An empty args has no program name to skip, and begin() + 1 would lie past its end.
    std::vector<std::string> platformArgs(args.begin() + (args.empty() ? 0 : 1), args.end());
    auto config = takeAppOptions(platformArgs, error);
    if (config && !isOfferedLanguage(config->language)) {
        error = "--language takes all, dk, se, no or nl, not " + config->language;
        config.reset();
    }
    // A refused app option leaves config empty: parsing is skipped and the first error is the one
    // printed.
    auto options = config ? engine::parseOptions(platformArgs, error) : std::nullopt;
    if (!options) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(), usage.c_str());
        return 2;
    }
    // Looked at only once all options have parsed, so --help beside a bad option still ends with
    // 2.
    if (options->help) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("nobbelo %s\n", kDisplayConfig.version.c_str());
        return 0;
    }

    std::optional<engine::ScriptPlayer> script;
    // Standard input is handed over as a line reader, not read to its end here; a script file is
    // read and parsed whole, so a mistake in it shows before the run begins.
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
    // Without --kiosk the right side is never evaluated: no file is read, and the empty kioskCode
    // means no guard is made further down.
    if (options->kiosk && !(kioskCode = readKioskCode(options->kioskCodeFile, error))) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return 2;
    }

    // On the heap, so that the Run stays at one address when it is returned: its app is built on a
    // reference to the runtime inside it.
    auto run = std::make_unique<Run>();
    if (!options->traceFile.empty() && !run->trace_.open(options->traceFile)) {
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
    // A window's run may end with the process (exitWithTheProcess()); one that removes its
    // temporary documents folder at the end, or whose leaks are checked, frees everything first.
    run->endsWithTheProcess_ =
        !options->headless && !runtimeConfig->removeDocumentsAtEnd && !engine::process::kLeakCheckedAtExit;
    // The configuration is moved from here, which is why removeDocumentsAtEnd is read before.
    engine::Runtime& rt = run->runtime_.emplace(std::move(backend), std::move(*runtimeConfig), run->trace_);
    // Set before the app is made, as AppRoot's constructor already runs start-up.
    if (script) rt.setScript(std::move(*script));

    try {
        AppRoot& app = run->app_.emplace(rt, *config);
        // Made last, because the guard needs an app that has been through start-up.
        if (kioskCode) run->kiosk_.emplace(app.app(), std::move(*kioskCode));
    } catch (const std::exception& e) { // a programming error during start-up
        rt.reportError(e.what());
        return 70;
    }
    return run;
}

int Run::toTheEnd() {
    try {
        return runtime_->run();
    } catch (const std::exception& e) {
        // The exception stops here and becomes an exit code, so launch() goes on to the same
        // ending as after a normal run.
        runtime_->reportError(e.what());
        return 70;
    }
}

// Does not return. std::_Exit runs no destructors or atexit handlers and need not flush buffers,
// so the screen, the trace and the open C streams are seen to first; any other work left to a
// destructor is skipped.
void Run::exitWithTheProcess(int code) {
    runtime_->leaveTheScreen();
    trace_.close();
    std::fflush(nullptr);
    std::_Exit(code);
}

int launch(const std::vector<std::string>& args) {
    auto started = start(args);
    if (const int* code = std::get_if<int>(&started)) return *code;
    // started keeps ownership: unless the process ends in exitWithTheProcess(), the Run is freed
    // when this function returns, after code has been read from it.
    Run& run = *std::get<std::unique_ptr<Run>>(started);
    const int code = run.toTheEnd();
    if (run.endsWithTheProcess()) run.exitWithTheProcess(code);
    return code;
}

} // namespace app
