// SPDX-License-Identifier: GPL-3.0-or-later
// The app binary's life: command line, platform, the app on it, the loop, the exit code.
#pragma once
#include "app/startup/app_root.h"
#include "app/startup/kiosk.h"
#include "engine/runtime.h"
#include "engine/trace.h"

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace app {

// The app started on its platform, its frames still to come. A native or node run runs them all
// at once; a browser page, which must get control back after every frame, runs them one at a time
// from its own frame callback.
class Run {
public:
    Run() = default;
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // One frame and the platform's pacing after it, as the run to the end does it; the exit code
    // once the run has ended.
    std::optional<int> frame() { return runtime_->runFrame(); }
    // Every frame to the end; the exit code.
    int toTheEnd();

    // Once the app has closed, a window's run ends at once: its settings were written as they
    // changed, and the trace and the standard streams are flushed here. The window leaves the
    // screen first; it, the driver's textures and threads and the sound output then go back with
    // the process, where freeing them one by one (the driver's memory, the sound device's drain)
    // held the last frame on screen for some 60 ms more. Not for a run that removes its temporary
    // documents folder at the end, nor for a leak-checked build, which frees everything for its
    // checker.
    bool endsWithTheProcess() const { return endsWithTheProcess_; }
    [[noreturn]] void exitWithTheProcess(int code);

private:
    friend std::variant<int, std::unique_ptr<Run>> start(const std::vector<std::string>& args);

    // In this order: what is made later refers to what was made before.
    engine::Trace trace_;
    std::optional<engine::Runtime> runtime_;
    std::optional<AppRoot> app_;
    std::optional<KioskCloseGuard> kiosk_;
    bool endsWithTheProcess_ = false;
};

// Everything up to the first frame; the exit code instead when the run ends before it (bad
// options, --help, a start-up that failed).
std::variant<int, std::unique_ptr<Run>> start(const std::vector<std::string>& args);

// start() and every frame.
int launch(const std::vector<std::string>& args);

} // namespace app
