// SPDX-License-Identifier: GPL-3.0-or-later
// Points, axis-aligned bounds and 2D affine transforms in content points.
#pragma once
#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

struct Point {
    double x = 0, y = 0;
};

// Axis-aligned box; empty() when nothing was added.
struct Bounds {
    double xMin = std::numeric_limits<double>::infinity();
    double yMin = std::numeric_limits<double>::infinity();
    double xMax = -std::numeric_limits<double>::infinity();
    double yMax = -std::numeric_limits<double>::infinity();

    bool empty() const { return xMin > xMax || yMin > yMax; }
    double width() const { return empty() ? 0 : xMax - xMin; }
    double height() const { return empty() ? 0 : yMax - yMin; }
    void add(Point p) {
        xMin = std::min(xMin, p.x);
        yMin = std::min(yMin, p.y);
        xMax = std::max(xMax, p.x);
        yMax = std::max(yMax, p.y);
    }
    void add(const Bounds& b) {
        if (b.empty()) return;
        add(Point{b.xMin, b.yMin});
        add(Point{b.xMax, b.yMax});
    }
    bool contains(Point p) const { return p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
};

// Maps local (x, y) to parent space: (a*x + c*y + tx, b*x + d*y + ty).
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotateDegrees(double deg) {
        const double r = deg * M_PI / 180.0, cs = std::cos(r), sn = std::sin(r);
        return {cs, sn, -sn, cs, 0, 0};
    }
    // (*this) after (rhs): first rhs, then this.
    Affine operator*(const Affine& r) const {
        return {a * r.a + c * r.b, b * r.a + d * r.b,        a * r.c + c * r.d,
                b * r.c + d * r.d, a * r.tx + c * r.ty + tx, b * r.tx + d * r.ty + ty};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    double determinant() const { return a * d - b * c; }
    // Inverse; a degenerate transform (a zero scale) maps everything to the origin.
    Affine inverse() const {
        const double det = determinant();
        if (det == 0) return {0, 0, 0, 0, 0, 0};
        const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
        return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
    }
    Bounds applyToBox(const Bounds& box) const {
        Bounds out;
        if (box.empty()) return out;
        out.add(apply(Point{box.xMin, box.yMin}));
        out.add(apply(Point{box.xMax, box.yMin}));
        out.add(apply(Point{box.xMin, box.yMax}));
        out.add(apply(Point{box.xMax, box.yMax}));
        return out;
    }
};

} // namespace engine
