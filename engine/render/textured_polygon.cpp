// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/render/textured_polygon.h"

#include <algorithm>
#include <limits>

namespace engine::render {

namespace {

// A filtered sample at a point reads the pixels whose centres lie less than one pixel away along
// each axis: half a pixel beyond a pixel's own square. One pixel is left on every side, so that
// rounding on the way to the screen cannot reach a pixel that shows.
constexpr double kReach = 1;

template <class Shows> Outline outlineOf(const PixelBox& region, Shows shows) {
    int xMin = std::numeric_limits<int>::max(), yMin = xMin, sumMin = xMin, diffMin = xMin;
    int xMax = std::numeric_limits<int>::min(), yMax = xMax, sumMax = xMax, diffMax = xMax;
    for (int y = region.y; y < region.y + region.h; ++y) {
        for (int x = region.x; x < region.x + region.w; ++x) {
            if (!shows(x, y)) continue;
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
            sumMin = std::min(sumMin, x + y);
            sumMax = std::max(sumMax, x + y);
            diffMin = std::min(diffMin, x - y);
            diffMax = std::max(diffMax, x - y);
        }
    }
    Outline o;
    if (xMin > xMax) return o;
    // Pixel (x, y) is the square from (x, y) to (x + 1, y + 1): its corners bound the sides.
    o.empty = false;
    o.xMin = xMin - kReach;
    o.xMax = xMax + 1 + kReach;
    o.yMin = yMin - kReach;
    o.yMax = yMax + 1 + kReach;
    o.sumMin = sumMin - 2 * kReach;
    o.sumMax = sumMax + 2 + 2 * kReach;
    o.diffMin = diffMin - 1 - 2 * kReach;
    o.diffMax = diffMax + 1 + 2 * kReach;
    return o;
}

// The part of a convex polygon where side(corner) >= 0, for a side linear in the corner's fields:
// every field follows along the cut edges, and `made` may correct a corner the cut made.
template <class Side, class Made> Polygon cut(const Polygon& in, Side side, Made made) {
    Polygon out;
    for (int i = 0; i < in.count; ++i) {
        const Corner& a = in.corners[i];
        const Corner& b = in.corners[(i + 1) % in.count];
        const double sa = side(a), sb = side(b);
        if (sa >= 0 && out.count < kMaxCorners) out.corners[out.count++] = a;
        if ((sa >= 0) != (sb >= 0) && out.count < kMaxCorners) {
            const double f = sa / (sa - sb);
            Corner c{a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.u + f * (b.u - a.u),
                     a.v + f * (b.v - a.v)};
            made(c);
            out.corners[out.count++] = c;
        }
    }
    return out;
}

} // namespace

Outline alphaOutline(const Bitmap& picture, const PixelBox& region) {
    const int x0 = std::max(region.x, 0), y0 = std::max(region.y, 0);
    const int x1 = std::min(region.x + region.w, picture.width()),
              y1 = std::min(region.y + region.h, picture.height());
    if (x1 <= x0 || y1 <= y0) return Outline{};
    const PixelBox r{x0, y0, x1 - x0, y1 - y0};
    const std::uint8_t* px = picture.pixels();
    const int w = picture.width();
    return outlineOf(r, [&](int x, int y) { return px[(std::size_t(y) * w + x) * 4 + 3] != 0; });
}

Outline maskOutline(const Bitmap& mask) {
    return outlineOf(PixelBox{0, 0, mask.width(), mask.height()},
                     [&](int x, int y) { return mask.maskValue(x, y) != 0; });
}

Polygon quadPolygon(const Point (&p)[4], double u0, double v0, double u1, double v1) {
    Polygon q;
    q.count = 4;
    q.corners[0] = Corner{p[0].x, p[0].y, u0, v0};
    q.corners[1] = Corner{p[1].x, p[1].y, u1, v0};
    q.corners[2] = Corner{p[2].x, p[2].y, u1, v1};
    q.corners[3] = Corner{p[3].x, p[3].y, u0, v1};
    return q;
}

Polygon cutToOutline(const Polygon& polygon, const Outline& o) {
    if (o.empty) return Polygon{};
    auto keep = [](Corner&) {};
    Polygon p = polygon;
    p = cut(
        p, [&](const Corner& c) { return c.u - o.xMin; }, keep);
    p = cut(
        p, [&](const Corner& c) { return o.xMax - c.u; }, keep);
    p = cut(
        p, [&](const Corner& c) { return c.v - o.yMin; }, keep);
    p = cut(
        p, [&](const Corner& c) { return o.yMax - c.v; }, keep);
    p = cut(
        p, [&](const Corner& c) { return c.u + c.v - o.sumMin; }, keep);
    p = cut(
        p, [&](const Corner& c) { return o.sumMax - (c.u + c.v); }, keep);
    p = cut(
        p, [&](const Corner& c) { return c.u - c.v - o.diffMin; }, keep);
    p = cut(
        p, [&](const Corner& c) { return o.diffMax - (c.u - c.v); }, keep);
    return p;
}

Polygon cutToBox(const Polygon& polygon, const PixelBox& box) {
    // A corner made on a side lies exactly on it, however the division rounded.
    auto along = [](const Polygon& in, bool alongY, double edge, double sign) {
        return cut(
            in, [&](const Corner& c) { return sign * ((alongY ? c.y : c.x) - edge); },
            [&](Corner& c) { (alongY ? c.y : c.x) = edge; });
    };
    Polygon p = along(polygon, false, box.x, 1);
    p = along(p, false, box.x + box.w, -1);
    p = along(p, true, box.y, 1);
    p = along(p, true, box.y + box.h, -1);
    return p;
}

} // namespace engine::render
