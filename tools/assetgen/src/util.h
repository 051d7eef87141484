// SPDX-License-Identifier: GPL-3.0-or-later
// Small shared helpers: a seeded random generator that is the same on every platform.
#pragma once

#include <cstdint>
#include <string>

namespace assetgen {

// Turns a string or a number into a repeatable stream of random values. Each draw steps the 64-bit
// state once through next(), so results depend on the seed and the order of calls.
class Rng {
public:
    explicit Rng(const std::string& seed) {
        for (unsigned char ch : seed)
            s_ = (s_ ^ ch) * 1099511628211ull;
    }
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    float uniform() { return static_cast<float>((next() >> 40) / 16777216.0); } // [0, 1)
    float range(float a, float b) { return a + (b - a) * uniform(); }
    // Both ends are included: integer(1, 6) adds 0 to 5 to 1. Keep b at least a, since b = a - 1
    // would divide by zero.
    int integer(int a, int b) { return a + static_cast<int>(next() % static_cast<uint64_t>(b - a + 1)); }

private:
    uint64_t s_ = 1469598103934665603ull;
};

constexpr float kPi = 3.14159265358979f;

} // namespace assetgen
