// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/platform_process.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include <unistd.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace engine::process {

double memoryInUseKB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

std::string executablePath() {
    std::error_code ec;
    const std::filesystem::path binary = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : binary.string();
}

void returnLargeBlocksWhenFreed() {
#if defined(__GLIBC__)
    // Pictures come and go in such blocks, decoded on one thread and let go on another once
    // uploaded; left to itself, glibc keeps them in the heap of the thread that made them. A fixed
    // threshold also stops glibc raising it past each large block freed, after which such blocks
    // would be kept for reuse.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
}

void returnFreeMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

} // namespace engine::process
