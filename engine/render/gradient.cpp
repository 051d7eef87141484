// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/render/gradient.h"

#include <algorithm>
#include <cmath>

namespace engine::render {

namespace {

// Samples a radial gradient into an RGBA grid of at most 256 by 256 and names it with a key of
// rounded integers. Both go through the same clamped height to width ratio, so boxes of different
// sizes but equal proportions share a key.
double aspectOf(double width, double height) {
    return std::clamp(height / width, 1.0 / 64, 64.0);
}

std::uint32_t packed(const Color& c) {
    return std::uint32_t(channel(c.r)) << 24 | std::uint32_t(channel(c.g)) << 16 |
           std::uint32_t(channel(c.b)) << 8 | channel(c.a);
}

} // namespace

std::uint8_t channel(double v) {
    // Clamped before scaling, so that a value outside 0 .. 1 cannot wrap round in the byte; 0.5
    // gives 128.
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

GradientKey gradientKey(const RadialGradient& g, double width, double height) {
    return GradientKey{packed(g.color1),
                       packed(g.color2),
                       int(std::lround(g.centerX * 1000)),
                       int(std::lround(g.centerY * 1000)),
                       int(std::lround(g.radius * 1000)),
                       int(std::lround(aspectOf(width, height) * 100))};
}

GradientPixels gradientPixels(const RadialGradient& g, double width, double height) {
    const double aspect = aspectOf(width, height);
    GradientPixels out;
    // The longer side gets 256 samples: a 100 by 200 box has aspect 2 and becomes 128 by 256.
    out.width = aspect > 1 ? std::max(2, int(std::lround(256 / aspect))) : 256;
    out.height = aspect > 1 ? 256 : std::max(2, int(std::lround(256 * aspect)));
    const int w = out.width, h = out.height;
    // The radius is a fraction of the width on both axes; the floor keeps a zero radius from
    // dividing by zero.
    const double rPoints = std::max(1e-9, g.radius * width);
    out.rgba.resize(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = ((x + 0.5) / w - g.centerX) * width, dy = ((y + 0.5) / h - g.centerY) * height;
            const double t = std::min(1.0, std::hypot(dx, dy) / rPoints);
            std::uint8_t* p = &out.rgba[(std::size_t(y) * w + x) * 4];
            p[0] = channel(g.color1.r + (g.color2.r - g.color1.r) * t);
            p[1] = channel(g.color1.g + (g.color2.g - g.color1.g) * t);
            p[2] = channel(g.color1.b + (g.color2.b - g.color1.b) * t);
            p[3] = channel(g.color1.a + (g.color2.a - g.color1.a) * t);
        }
    }
    return out;
}

} // namespace engine::render
