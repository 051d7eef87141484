// SPDX-License-Identifier: GPL-3.0-or-later
#include "shapes.h"

#include "util.h"

#include <cmath>
#include <stdexcept>

namespace assetgen {

// Describes outlines by their distance function, which is negative inside, and shades their edges.
// tileSides says what each side of a tile is, and jigsawTile adds a knob to the square cell for a
// tab or cuts the same knob out for a blank, which is why neighbours interlock. gameShape picks a
// figure by name, and paintBevel works on any Shape. Unknown tile numbers and shape names throw.
TileSides tileSides(int tile) {
    constexpr Side F = Side::Flat, T = Side::Tab, B = Side::Blank;
    switch (tile) {
    case 1:
        return {F, T, T, F}; // top-left corner
    case 2:
        return {B, T, F, F}; // bottom-left corner
    case 3:
        return {B, F, F, B}; // bottom-right corner
    case 4:
        return {F, F, T, B}; // top-right corner
    case 5:
        return {B, T, F, B}; // bottom edge
    case 6:
        return {B, F, T, B}; // right edge
    case 7:
        return {F, T, T, B}; // top edge
    case 8:
        return {B, T, T, F}; // left edge
    case 9:
        return {B, T, T, B}; // inner
    default:
        throw std::runtime_error("no jigsaw tile " + std::to_string(tile));
    }
}

namespace {
// The knob on the side whose middle is (mx, my) with direction (nx, ny) pointing where it sticks out.
Shape knob(float mx, float my, float nx, float ny, float cell) {
    // For a cell of 111 the head has radius 17.76 and sits 16.65 beyond the side, so it reaches
    // 34.41 out and stays within the 55.5 margin of the frame.
    float r = cell * 0.16f, off = cell * 0.15f;
    float cx = mx + nx * off, cy = my + ny * off;
    float neck = cell * 0.09f;
    Shape head = circle(cx, cy, r);
    // The stem starts 2 units behind the side, so a tab overlaps the cell and a blank cuts right
    // through its edge.
    float ax = mx - nx * 2, ay = my - ny * 2;
    Shape stem = capsule(ax, ay, cx, cy, neck * 2);
    return unite(head, stem);
}
} // namespace

Shape jigsawTile(int tile) {
    TileSides s = tileSides(tile);
    const float cell = kTileFrame / 2, lo = kTileFrame / 4, hi = lo + cell, mid = kTileFrame / 2;
    Shape shape = rect(lo, lo, cell, cell);
    // The middle of each side and its outward direction; y grows downwards, so the top points to
    // (0, -1).
    struct Edge {
        Side side;
        float mx, my, nx, ny;
    } edges[] = {{s.top, mid, lo, 0, -1},
                 {s.right, hi, mid, 1, 0},
                 {s.bottom, mid, hi, 0, 1},
                 {s.left, lo, mid, -1, 0}};
    for (auto& e : edges) {
        if (e.side == Side::Tab) shape = unite(shape, knob(e.mx, e.my, e.nx, e.ny, cell));
        // The reversed direction points into the cell, where the neighbour's tab comes in.
        if (e.side == Side::Blank) shape = subtract(shape, knob(e.mx, e.my, -e.nx, -e.ny, cell));
    }
    return shape;
}

const std::vector<std::string>& shapeNames() {
    static const std::vector<std::string> names{"circle", "triangle", "star",
                                                "heart",  "hexagon",  "semicircle"};
    return names;
}

// r is a nominal size: for r = 52 the circle gets 47.84 and the triangle 58.24, with its centre
// 9.36 lower.
Shape gameShape(const std::string& name, float cx, float cy, float r) {
    if (name == "circle") return circle(cx, cy, r * 0.92f);
    if (name == "triangle") return regularPolygon(cx, cy + r * 0.18f, r * 1.12f, 3, -90);
    if (name == "star") return starShape(cx, cy + r * 0.06f, r * 1.05f, r * 0.5f, 5);
    if (name == "heart") return heart(cx, cy, r * 1.95f);
    if (name == "hexagon") return regularPolygon(cx, cy, r, 6, 0);
    if (name == "semicircle") return halfDisc(cx, cy + r * 0.42f, r);
    throw std::runtime_error("no shape '" + name + "'");
}

float shapeMaskRadius(float pictureWidth) {
    // Screen size of one slot unit: slot at 0.75. Of one mask pixel: mask scale x 1.3 x 0.75.
    float maskScale = pictureWidth / 400.0f * 1.07f;
    // The two 0.75 factors cancel. A width of 400 gives 52 / (1.07 * 1.3), about 37.4, and a wider
    // picture gives less.
    return kShapeRadius * 0.75f / (maskScale * 1.3f * 0.75f);
}

void paintBevel(Canvas& c, const Shape& s, float band, float strength) {
    // k is the size of one canvas pixel in shape units, so the edge stays one pixel soft at each
    // scale.
    const float k = 1.0f / c.scale(), eps = 0.5f * k;
    for (int y = 0; y < c.height(); ++y) {
        for (int x = 0; x < c.width(); ++x) {
            float px = (x + 0.5f) * k, py = (y + 0.5f) * k;
            if (px < s.x0 - 1 || px > s.x1 + 1 || py < s.y0 - 1 || py > s.y1 + 1) continue;
            float d = s.d(px, py);
            if (d > 0.5f * k || d < -band) continue;
            // Central differences give the distance's gradient, which points outwards. It can
            // vanish where no side is nearest, hence the check before dividing.
            float gx = s.d(px + eps, py) - s.d(px - eps, py), gy = s.d(px, py + eps) - s.d(px, py - eps);
            float gl = std::hypot(gx, gy);
            if (gl <= 0) continue;
            // The outward normal faces the light on the top-left edges.
            float light = (-gx - gy) / (gl * 1.41421f);
            // Coverage is 1 half a pixel inside the outline, 0.5 on it and 0 half a pixel outside.
            float edge = std::clamp(0.5f - d / k, 0.0f, 1.0f);
            float fade = 1 - std::clamp(-d / band, 0.0f, 1.0f);
            float a = std::abs(light) * strength * fade * fade * edge;
            float v = light > 0 ? 1.0f : 0.0f;
            auto p = c.pixel(x, y);
            // Colours are premultiplied by alpha, so white or black is weighted by a and laid over
            // what is there.
            for (int i = 0; i < 3; ++i)
                p[i] = v * a + p[i] * (1 - a);
            p[3] = a + p[3] * (1 - a);
            c.setPixel(x, y, p);
        }
    }
}

} // namespace assetgen
