// SPDX-License-Identifier: GPL-3.0-or-later
// Numbers stored most significant byte first, as the headers of PNG, JPEG, MP3 and MP4 files hold
// them.
#pragma once
#include <cstdint>

namespace engine {

// The `bytes` bytes (1 to 8) at `p` as one number.
inline std::uint64_t bigEndian(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

} // namespace engine
