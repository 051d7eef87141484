// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the media probe: whatever bytes a sound or video file holds, probing it never crashes or
// hangs, and what it reports is a duration the app can wait for and a sane picture size.
#include "engine/media_probe.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

// One file in memory for the whole run, rewritten for every input; the probe opens it by name.
struct MemoryFile {
    int fd = ::memfd_create("media_probe_fuzz", MFD_CLOEXEC);
    std::string path = "/proc/self/fd/" + std::to_string(fd);

    void hold(const std::uint8_t* data, std::size_t size) {
        if (fd < 0 || ::ftruncate(fd, 0) != 0) std::abort();
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file;
    file.hold(data, size);
    const std::optional<engine::MediaInfo> info = engine::probeMedia(file.path);
    if (!info) return 0;
    check(info->hasAudio || info->hasVideo);
    check(std::isfinite(info->durationMs) && info->durationMs >= 0);
    check(info->videoWidth >= 0 && info->videoHeight >= 0);
    return 0;
}
