// SPDX-License-Identifier: GPL-3.0-or-later
// Convex polygons with texture coordinates, so that a quad is drawn only where it can change a
// pixel: cut to a box on its target (a mask's layer), and cut to the outline of what its picture
// does not leave wholly transparent (a round bubble needs no corners; a character picture no wide
// empty margins). Software GL pays for every pixel a quad covers, transparent or not.
#pragma once
#include "engine/bitmap.h"
#include "engine/geometry.h"

namespace engine::render {

// A box of whole pixels on a target.
struct PixelBox {
    int x = 0, y = 0, w = 0, h = 0;
};

// A polygon fanned from its first corner has at most this many: a quad cut to an outline has
// eight, and cut to a box after that four more.
constexpr int kMaxCorners = 12;

struct Corner {
    double x, y; // target pixels
    double u, v; // texture coordinates, in the picture's pixels
};

struct Polygon {
    Corner corners[kMaxCorners];
    int count = 0;
};

// The smallest octagon with sides upright, level and at 45 degrees that holds every pixel of a
// picture's region whose value is not 0, widened by what a filtered sample reaches: outside it,
// every sample of the picture is 0. In the picture's pixels; x + y and x - y bound the slanted
// sides.
struct Outline {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    double sumMin = 0, sumMax = 0, diffMin = 0, diffMax = 0;
    bool empty = true; // every pixel is 0
};

// What a picture's region shows by its alpha; what a mask shows (Bitmap::maskValue).
Outline alphaOutline(const Bitmap& picture, const PixelBox& region);
Outline maskOutline(const Bitmap& mask);

// The quad from (u0, v0) to (u1, v1) of a picture, its corners at p[0] .. p[3] on the target
// (clockwise from the top-left of the picture), as a polygon.
Polygon quadPolygon(const Point (&p)[4], double u0, double v0, double u1, double v1);
// The part of a polygon inside the outline; empty (count < 3) when nothing is left.
Polygon cutToOutline(const Polygon& polygon, const Outline& outline);
// The part of a polygon inside a box of target pixels, with exact corners on the box's sides.
Polygon cutToBox(const Polygon& polygon, const PixelBox& box);

} // namespace engine::render
