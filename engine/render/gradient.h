// SPDX-License-Identifier: GPL-3.0-or-later
// A radial gradient's pixels, as the runners make their textures of them: sampled in the box's own
// proportions, so the circle stays round however the box is stretched, and named by a key that
// tells apart what would look different, so that a runner caches one texture per key.
#pragma once
#include "engine/display.h"

#include <cstdint>
#include <tuple>
#include <vector>

namespace engine::render {

struct GradientKey {
    std::uint32_t color1, color2;
    int cx, cy, radius, aspect;
    auto tie() const { return std::tie(color1, color2, cx, cy, radius, aspect); }
    bool operator<(const GradientKey& o) const { return tie() < o.tie(); }
};

struct GradientPixels {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
};

GradientKey gradientKey(const RadialGradient& gradient, double width, double height);
GradientPixels gradientPixels(const RadialGradient& gradient, double width, double height);

// A colour channel from 0 .. 1 to a byte.
std::uint8_t channel(double v);

} // namespace engine::render
