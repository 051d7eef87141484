// SPDX-License-Identifier: GPL-3.0-or-later
// The app's one random generator. The first-frame step seeds it (with --seed or the clock); every
// random choice of the app draws from it, so a seed replays a run.
#pragma once
#include <cstdint>
#include <random>

namespace app {

class Random {
public:
    void seed(std::uint32_t s) { gen_.seed(s); }
    std::uint32_t next() { return static_cast<std::uint32_t>(gen_()); }
    // A whole number from lo to hi, both included (lo when hi < lo), uniform on every platform.
    int between(int lo, int hi);
    // A number in [0, 1).
    double unit() { return next() / 4294967296.0; }

private:
    std::mt19937 gen_;
};

} // namespace app
