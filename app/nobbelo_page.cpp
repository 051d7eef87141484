// SPDX-License-Identifier: GPL-3.0-or-later
// The web page's main: the binary's start, then one frame each time the browser calls back, since
// a page must hand its thread back to the browser after every frame. The page (web/) gives the
// options and the script's lines and hears the trace and the exit code.
#include "app/startup/launch.h"

#include <emscripten/emscripten.h>

#include <memory>
#include <optional>
#include <utility>

namespace {

// The page's one run: it lives between the browser's calls, not on main's stack, which the
// browser's loop leaves behind.
std::unique_ptr<app::Run> run;

void frame() {
    const std::optional<int> code = run->frame();
    if (!code) return;
    run.reset();
    emscripten_cancel_main_loop();
    emscripten_force_exit(*code);
}

} // namespace

int main(int argc, char** argv) {
    auto started = app::start({argv, argv + argc});
    if (const int* code = std::get_if<int>(&started)) return *code;
    run = std::move(std::get<std::unique_ptr<app::Run>>(started));
    // At the browser's own pace (its animation frames); main ends here and the page runs on.
    emscripten_set_main_loop(frame, 0, true);
    return 0;
}
