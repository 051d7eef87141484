// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/platform_process.h"

#include <emscripten/heap.h>

namespace engine::process {

double memoryInUseKB() {
    return static_cast<double>(emscripten_get_heap_size()) / 1024.0;
}

// A page's program has no file of its own: its pack comes from the folder it is given.
std::string executablePath() {
    return {};
}

// The heap only grows in WebAssembly: nothing is given back either way.
void returnLargeBlocksWhenFreed() {}

void returnFreeMemory() {}

} // namespace engine::process
