// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame/random.h"

#include <cstdint>

namespace app {

int Random::between(int lo, int hi) {
    if (hi <= lo) return lo;
    const std::uint64_t range = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo) + 1;
    // Rejection keeps every value equally likely; the standard distributions differ between libraries.
    const std::uint64_t limit = (std::uint64_t{1} << 32) / range * range;
    std::uint64_t r;
    do {
        r = next();
    } while (r >= limit);
    return static_cast<int>(lo + static_cast<std::int64_t>(r % range));
}

} // namespace app
