// SPDX-License-Identifier: GPL-3.0-or-later
// A small anti-aliased software rasteriser: shapes are signed-distance functions in points,
// drawn onto a premultiplied RGBA float canvas at 1, 2 or 4 pixels per point.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace assetgen {

struct Color {
    float r = 0, g = 0, b = 0, a = 1;
};

Color hex(const std::string& text, float alpha = 1.0f);
Color mix(Color a, Color b, float t);
Color shade(Color c, float f); // f < 1 darkens, f > 1 lightens towards white
Color withAlpha(Color c, float a);

struct Pt {
    float x = 0, y = 0;
};

// A shape in local coordinates: d(x, y) < 0 inside, in points; bounds as x0, y0, x1, y1.
struct Shape {
    std::function<float(float, float)> d;
    float x0, y0, x1, y1;
};

Shape circle(float cx, float cy, float r);
Shape ellipse(float cx, float cy, float rx, float ry);
Shape roundRect(float x, float y, float w, float h, float r);
Shape rect(float x, float y, float w, float h);
Shape polygon(std::vector<Pt> pts);
Shape capsule(float x0, float y0, float x1, float y1, float width);
Shape polyline(std::vector<Pt> pts, float width);
Shape ring(float cx, float cy, float r, float width);
Shape starShape(float cx, float cy, float rOuter, float rInner, int points, float rotDeg = -90);
Shape heart(float cx, float cy, float size);
Shape regularPolygon(float cx, float cy, float r, int sides, float rotDeg);
Shape halfDisc(float cx, float cy, float r); // the upper half of a disc, flat side down
Shape unite(Shape a, Shape b);
Shape subtract(Shape a, Shape b);
Shape intersect(Shape a, Shape b);
Shape grow(Shape s, float by); // positive grows, negative shrinks

struct Paint {
    Color c0, c1;
    bool gradient = false;
    bool radial = false; // from p0 (c0) out to the distance |p1 - p0| (c1)
    Pt p0, p1;           // linear gradient from p0 (c0) to p1 (c1), local coordinates
    Paint(Color c) : c0(c), c1(c) {}
    static Paint linear(Pt a, Color ca, Pt b, Color cb);
    static Paint radialFrom(Pt centre, float radius, Color inner, Color outer);
    Color at(float x, float y) const;
};

class Canvas {
public:
    Canvas(int widthPts, int heightPts, float pixelsPerPoint);
    int width() const { return w_; }  // pixels
    int height() const { return h_; } // pixels
    float scale() const { return s_; }
    float widthPts() const { return w_ / s_; }
    float heightPts() const { return h_ / s_; }

    void clear(Color c);
    void fill(const Shape& shape, const Paint& paint);
    // The outline of a shape, centred on its edge.
    void stroke(const Shape& shape, float width, const Paint& paint);

    // Transform stack: translate, rotate (degrees) and uniform scale of the local frame.
    void push();
    void pop();
    void translate(float x, float y);
    void rotate(float deg);
    void scaleBy(float f);

    // Text centred at (cx, cy) in world points, fitted into maxWidth; outline in points.
    void text(const std::string& utf8, float cx, float cy, float sizePts, Color color, float maxWidth = 0,
              float outlinePts = 0, Color outline = {0, 0, 0, 1});

    void drawCanvas(const Canvas& src, float x, float y); // same scale, world points
    std::array<float, 4> pixel(int x, int y) const;       // premultiplied
    void setPixel(int x, int y, std::array<float, 4> v);

    // Bounding box (pixels) of pixels whose alpha is above threshold; empty when w == 0.
    struct Box {
        int x = 0, y = 0, w = 0, h = 0;
    };
    Box alphaBounds(float threshold = 1.0f / 255) const;

    void savePng(const std::string& path) const;
    void saveJpeg(const std::string& path, int quality = 88) const;
    void saveGreyPng(const std::string& path) const; // luminance, opaque
    std::vector<unsigned char> rgb24() const;        // over black

private:
    struct Affine {
        float a = 1, b = 0, c = 0, d = 1, e = 0, f = 0, k = 1; // world = [a c e; b d f] local
    };
    void blend(int x, int y, Color premul, float cover);
    int w_, h_;
    float s_;
    std::vector<float> px_;
    Affine tf_;
    std::vector<Affine> stack_;
};

// Width in points of a text in the label font at a size in points.
float textWidth(const std::string& utf8, float sizePts);

// The default label font (bold DejaVu Sans from fonts-dejavu-core).
std::string labelFontPath();

} // namespace assetgen
