// SPDX-License-Identifier: GPL-3.0-or-later
#include "canvas.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace assetgen {

namespace {
// Draws shapes, gradients and text onto a float pixel buffer and writes it out as PNG, JPEG or
// grey PNG. The shape builders return a distance function with a bounding box; fill visits the
// pixels of that box, maps each pixel centre back to local coordinates, turns the distance into
// coverage and passes the paint's colour to blend. Pixels stay premultiplied by alpha until they
// are saved, so code that touches them must keep to that form. The current transform is read at
// the moment of drawing, so it has to be set before the fill or text it should affect.
constexpr float kPi = 3.14159265358979f;

float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Projects the point onto the segment and clamps the projection to its ends. For (3, 4) against
// (0, 0)-(2, 0), t is 6 / 4 = 1.5, clamped to 1, so the nearest point is (2, 0) and the distance
// about 4.12.
float segDist(float px, float py, float ax, float ay, float bx, float by) {
    float dx = bx - ax, dy = by - ay;
    float len2 = dx * dx + dy * dy;
    // A zero-length segment takes t = 0, which measures to its start point instead of dividing by
    // zero.
    float t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    float qx = ax + t * dx - px, qy = ay + t * dy - py;
    return std::sqrt(qx * qx + qy * qy);
}

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using SurfacePtr = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// SDL_ttf shares one FreeType library between fonts, so all text goes through one lock.
std::mutex& ttfMutex() {
    // A local static is built on first use, and C++ guarantees this happens once even if several
    // threads arrive together.
    static std::mutex m;
    return m;
}
} // namespace

// Needs exactly six digits after an optional '#'; an empty text fails the length check too.
// "#ff8000" parses to one number whose bytes 255, 128 and 0 become about 1, 0.5 and 0.
Color hex(const std::string& text, float alpha) {
    std::string h = text[0] == '#' ? text.substr(1) : text;
    if (h.size() != 6) throw std::runtime_error("bad colour '" + text + "'");
    unsigned v = std::stoul(h, nullptr, 16);
    return {((v >> 16) & 255) / 255.0f, ((v >> 8) & 255) / 255.0f, (v & 255) / 255.0f, alpha};
}

Color mix(Color a, Color b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

// Up to 1 the factor multiplies; above 1 the excess is the share of the way to white. A channel of
// 0.5 becomes 0.4 with f = 0.8 and 0.6 with f = 1.2, and f = 2 or more gives white.
Color shade(Color c, float f) {
    if (f <= 1) return {c.r * f, c.g * f, c.b * f, c.a};
    float t = std::min(1.0f, f - 1);
    return {c.r + (1 - c.r) * t, c.g + (1 - c.g) * t, c.b + (1 - c.b) * t, c.a};
}

Color withAlpha(Color c, float a) {
    return {c.r, c.g, c.b, a};
}

// The box must enclose the whole inside of the shape, because fill looks no more than a pixel or
// two beyond it.
Shape circle(float cx, float cy, float r) {
    return {[=](float x, float y) { return std::hypot(x - cx, y - cy) - r; }, cx - r, cy - r, cx + r, cy + r};
}

Shape ellipse(float cx, float cy, float rx, float ry) {
    return {[=](float x, float y) {
                float nx = (x - cx) / rx, ny = (y - cy) / ry;
                float l = std::sqrt(nx * nx + ny * ny);
                // First-order distance estimate: value over gradient length.
                float gx = nx / rx, gy = ny / ry;
                float g = std::sqrt(gx * gx + gy * gy);
                // At the very centre the quotient would come out as 0, which fill would take for
                // the edge and half cover, so the depth there is set to the shorter radius.
                return l > 1e-6f ? (l - 1) * l / std::max(g * l, 1e-6f) : -std::min(rx, ry);
            },
            cx - rx, cy - ry, cx + rx, cy + ry};
}

Shape roundRect(float x, float y, float w, float h, float r) {
    // The radius is limited to half the shorter side; a 60 x 4 box asking for radius 5 gets 2. The
    // half sizes below describe the inner box that remains once the radius is taken off.
    r = std::min({r, w / 2, h / 2});
    float cx = x + w / 2, cy = y + h / 2, hx = w / 2 - r, hy = h / 2 - r;
    return {[=](float px, float py) {
                float qx = std::abs(px - cx) - hx, qy = std::abs(py - cy) - hy;
                float ox = std::max(qx, 0.0f), oy = std::max(qy, 0.0f);
                // The first term measures outside the inner box, the second is the negative depth
                // inside it, and subtracting r pushes the edge outwards with round corners. For a
                // 20 x 10 box with r = 2, the corner point gives q = (2, 2), so 2.83 - 2 = 0.83,
                // just outside.
                return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.0f) - r;
            },
            x, y, x + w, y + h};
}

Shape rect(float x, float y, float w, float h) {
    return roundRect(x, y, w, h, 0);
}

// Takes the smallest distance to an edge and gives it a negative sign when the even-odd test says
// the point is inside. The outline closes itself, so the first point need not be repeated.
Shape polygon(std::vector<Pt> pts) {
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto& p : pts) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {[pts](float x, float y) {
                float d = 1e9f;
                bool inside = false;
                size_t n = pts.size();
                // j trails i by one and starts at the last point, which brings in the closing
                // edge. With no points the loop is skipped and d stays huge, so nothing is drawn.
                for (size_t i = 0, j = n - 1; i < n; j = i++) {
                    const Pt& a = pts[i];
                    const Pt& b = pts[j];
                    d = std::min(d, segDist(x, y, a.x, a.y, b.x, b.y));
                    // Counts edges that cross the row to the right of the point. Comparing both
                    // ends with the same strict test counts a shared corner once and skips
                    // horizontal edges, which would otherwise divide by zero.
                    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
                        inside = !inside;
                }
                return inside ? -d : d;
            },
            x0, y0, x1, y1};
}

Shape capsule(float ax, float ay, float bx, float by, float width) {
    float r = width / 2;
    return {[=](float x, float y) { return segDist(x, y, ax, ay, bx, by) - r; }, std::min(ax, bx) - r,
            std::min(ay, by) - r, std::max(ax, bx) + r, std::max(ay, by) + r};
}

// Unlike polygon, the last point is not joined to the first. Ends and joints come out round, and
// since the segments form one shape a translucent paint does not darken where they meet. A single
// point has no segment and draws nothing.
Shape polyline(std::vector<Pt> pts, float width) {
    float r = width / 2;
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (auto& p : pts) {
        x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    return {[pts, r](float x, float y) {
                float d = 1e9f;
                for (size_t i = 1; i < pts.size(); ++i)
                    d = std::min(d, segDist(x, y, pts[i - 1].x, pts[i - 1].y, pts[i].x, pts[i].y));
                return d - r;
            },
            x0 - r, y0 - r, x1 + r, y1 + r};
}

Shape ring(float cx, float cy, float r, float width) {
    float o = r + width / 2;
    // abs folds the inside and outside of the circle together, leaving a band that reaches width /
    // 2 to either side of r.
    return {[=](float x, float y) { return std::abs(std::hypot(x - cx, y - cy) - r) - width / 2; }, cx - o,
            cy - o, cx + o, cy + o};
}

Shape starShape(float cx, float cy, float ro, float ri, int n, float rotDeg) {
    std::vector<Pt> pts;
    // Outer and inner corners alternate every 180 / n degrees, so five points step by 36. The y
    // axis runs downwards, so a start angle of -90 puts the first outer corner at the top.
    for (int i = 0; i < 2 * n; ++i) {
        float a = (rotDeg + 180.0f * i / n) * kPi / 180;
        float r = i % 2 ? ri : ro;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return polygon(pts);
}

Shape heart(float cx, float cy, float size) {
    std::vector<Pt> pts;
    for (int i = 0; i < 96; ++i) {
        float t = 2 * kPi * i / 96;
        float x = 16 * std::pow(std::sin(t), 3);
        float y = 13 * std::cos(t) - 5 * std::cos(2 * t) - 2 * std::cos(3 * t) - std::cos(4 * t);
        // The curve spans -16 to 16 across and about -17 to 12 upwards. Adding 2.5 centres it
        // vertically, the minus turns it upright for a downward y axis, and dividing by 34 fits it
        // within size.
        pts.push_back({cx + x * size / 34, cy - (y + 2.5f) * size / 34});
    }
    return polygon(pts);
}

Shape regularPolygon(float cx, float cy, float r, int sides, float rotDeg) {
    std::vector<Pt> pts;
    for (int i = 0; i < sides; ++i) {
        // Corners are spread evenly starting at rotDeg, so a hexagon at 0 has corners pointing
        // right and left.
        float a = (rotDeg + 360.0f * i / sides) * kPi / 180;
        pts.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return polygon(pts);
}

Shape halfDisc(float cx, float cy, float r) {
    return {[=](float x, float y) {
                float dc = std::hypot(x - cx, y - cy) - r;
                float dl = y - cy; // below the flat side is outside
                return std::max(dc, dl);
            },
            cx - r, cy - r, cx + r, cy};
}

// The smaller distance wins, so overlapping parts are painted once and a gradient runs across both
// without a seam.
Shape unite(Shape a, Shape b) {
    return {[a, b](float x, float y) { return std::min(a.d(x, y), b.d(x, y)); }, std::min(a.x0, b.x0),
            std::min(a.y0, b.y0), std::max(a.x1, b.x1), std::max(a.y1, b.y1)};
}

Shape subtract(Shape a, Shape b) {
    // Negating b swaps its inside and outside, so what remains is the part of a outside b. That
    // can't reach past a, so a's box is enough.
    return {[a, b](float x, float y) { return std::max(a.d(x, y), -b.d(x, y)); }, a.x0, a.y0, a.x1, a.y1};
}

Shape intersect(Shape a, Shape b) {
    return {[a, b](float x, float y) { return std::max(a.d(x, y), b.d(x, y)); }, std::max(a.x0, b.x0),
            std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

// Moves the edge by shifting the distance: with by = 2, a point 1.5 outside becomes 0.5 inside. A
// shrunk shape keeps its old box, which is larger than needed but still encloses it.
Shape grow(Shape s, float by) {
    return {[s, by](float x, float y) { return s.d(x, y) - by; }, s.x0 - std::max(by, 0.0f),
            s.y0 - std::max(by, 0.0f), s.x1 + std::max(by, 0.0f), s.y1 + std::max(by, 0.0f)};
}

Paint Paint::linear(Pt a, Color ca, Pt b, Color cb) {
    Paint p(ca);
    p.c1 = cb;
    p.gradient = true;
    p.p0 = a;
    p.p1 = b;
    return p;
}

Paint Paint::radialFrom(Pt centre, float radius, Color inner, Color outer) {
    // Puts p1 one radius to the right of the centre, so that at() can recover the radius as the
    // distance from p0 to p1.
    Paint p = linear(centre, inner, {centre.x + radius, centre.y}, outer);
    p.radial = true;
    return p;
}

// Takes the same local coordinates as the shape, so a gradient moves, turns and scales with what
// it fills.
Color Paint::at(float x, float y) const {
    if (!gradient) return c0;
    if (radial)
        return mix(c0, c1, clamp01(std::hypot(x - p0.x, y - p0.y) / std::hypot(p1.x - p0.x, p1.y - p0.y)));
    float dx = p1.x - p0.x, dy = p1.y - p0.y;
    float l2 = dx * dx + dy * dy;
    // Projects onto the line from p0 to p1 and holds the end colours beyond it. From (0, -20) to
    // (0, 22), y = 1 gives 21 / 42 = 0.5. Coinciding end points give c0.
    float t = l2 > 0 ? clamp01(((x - p0.x) * dx + (y - p0.y) * dy) / l2) : 0;
    return mix(c0, c1, t);
}

// px_ is sized from w_ and h_, so they must stay declared before it in the class. Each pixel takes
// four floats, and zero means fully transparent.
Canvas::Canvas(int wp, int hp, float s)
    : w_(static_cast<int>(std::lround(wp * s))), h_(static_cast<int>(std::lround(hp * s))), s_(s),
      px_(static_cast<size_t>(w_) * h_ * 4, 0.0f) {}

// Replaces every pixel instead of blending and ignores the transform. The colour arrives
// unpremultiplied and is multiplied by its alpha here.
void Canvas::clear(Color c) {
    for (size_t i = 0; i < px_.size(); i += 4) {
        px_[i] = c.r * c.a, px_[i + 1] = c.g * c.a, px_[i + 2] = c.b * c.a, px_[i + 3] = c.a;
    }
}

void Canvas::push() {
    stack_.push_back(tf_);
}
void Canvas::pop() {
    // Needs a matching push, since back() on an empty stack is undefined.
    tf_ = stack_.back();
    stack_.pop_back();
}
// The offset passes through the current matrix, so it counts in local units: after scaleBy(2),
// moving by 3 shifts the origin by 6 points.
void Canvas::translate(float x, float y) {
    tf_.e += tf_.a * x + tf_.c * y;
    tf_.f += tf_.b * x + tf_.d * y;
}
void Canvas::rotate(float deg) {
    float r = deg * kPi / 180, cs = std::cos(r), sn = std::sin(r);
    // The copy is needed because a and b are overwritten before c and d are computed from them.
    // Positive angles turn clockwise on screen, as y runs downwards.
    Affine t = tf_;
    tf_.a = t.a * cs + t.c * sn;
    tf_.b = t.b * cs + t.d * sn;
    tf_.c = -t.a * sn + t.c * cs;
    tf_.d = -t.b * sn + t.d * cs;
}
void Canvas::scaleBy(float f) {
    // k keeps the total scale so that fill and text can convert lengths without working it out
    // from the matrix. e and f are left alone, so scaling happens about the local origin.
    tf_.a *= f, tf_.b *= f, tf_.c *= f, tf_.d *= f, tf_.k *= f;
}

// Puts c over the stored pixel. c must not be premultiplied, because its channels are multiplied
// by alpha here; alpha 0.5 at half coverage adds a quarter of the colour and keeps three quarters
// of what was there. There is no bounds check, so callers clip first.
void Canvas::blend(int x, int y, Color c, float cover) {
    float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    float a = c.a * cover;
    float inv = 1 - a;
    p[0] = c.r * a + p[0] * inv;
    p[1] = c.g * a + p[1] * inv;
    p[2] = c.b * a + p[2] * inv;
    p[3] = a + p[3] * inv;
}

void Canvas::fill(const Shape& shape, const Paint& paint) {
    // World bounds of the transformed local box.
    float xs[4] = {shape.x0, shape.x1, shape.x0, shape.x1}, ys[4] = {shape.y0, shape.y0, shape.y1, shape.y1};
    float wx0 = 1e9f, wy0 = 1e9f, wx1 = -1e9f, wy1 = -1e9f;
    // All four corners are mapped because under rotation any of them can be the outermost.
    for (int i = 0; i < 4; ++i) {
        float wx = tf_.a * xs[i] + tf_.c * ys[i] + tf_.e, wy = tf_.b * xs[i] + tf_.d * ys[i] + tf_.f;
        wx0 = std::min(wx0, wx), wy0 = std::min(wy0, wy), wx1 = std::max(wx1, wx), wy1 = std::max(wy1, wy);
    }
    // The extra pixel leaves room for the soft edge outside the shape, and the limits keep the
    // indices given to blend within the buffer.
    int px0 = std::max(0, static_cast<int>(std::floor(wx0 * s_)) - 1);
    int py0 = std::max(0, static_cast<int>(std::floor(wy0 * s_)) - 1);
    int px1 = std::min(w_ - 1, static_cast<int>(std::ceil(wx1 * s_)) + 1);
    int py1 = std::min(h_ - 1, static_cast<int>(std::ceil(wy1 * s_)) + 1);
    float det = tf_.a * tf_.d - tf_.b * tf_.c;
    // A transform scaled to zero has no inverse and covers no area.
    if (det == 0) return;
    float ia = tf_.d / det, ib = -tf_.b / det, ic = -tf_.c / det, id = tf_.a / det;
    for (int py = py0; py <= py1; ++py) {
        for (int px = px0; px <= px1; ++px) {
            // Samples at the pixel's centre, then undoes the offset and, in the next step, the
            // matrix, to arrive at local coordinates.
            float wx = (px + 0.5f) / s_ - tf_.e, wy = (py + 0.5f) / s_ - tf_.f;
            float lx = ia * wx + ic * wy, ly = ib * wx + id * wy;
            // The distance is in local units; multiplying by both scales turns it into pixels, so
            // the soft edge stays one pixel wide at any zoom.
            float dpx = shape.d(lx, ly) * tf_.k * s_;
            // A distance of -0.5 pixels or less is fully covered, 0 is half covered and 0.5 or
            // more is empty.
            float cover = clamp01(0.5f - dpx);
            if (cover <= 0) continue;
            Color c = paint.at(lx, ly);
            blend(px, py, {c.r, c.g, c.b, c.a}, cover);
        }
    }
}

void Canvas::stroke(const Shape& shape, float width, const Paint& paint) {
    Shape s = shape;
    float hw = width / 2;
    // Turns the solid shape into a band by measuring from its edge in both directions, so the line
    // lies half inside and half outside and the box grows by half the width.
    fill({[s, hw](float x, float y) { return std::abs(s.d(x, y)) - hw; }, s.x0 - hw, s.y0 - hw, s.x1 + hw,
          s.y1 + hw},
         paint);
}

std::string labelFontPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}

float textWidth(const std::string& utf8, float sizePts) {
    // The lock is taken before the start-up check too, so two threads can't both start SDL_ttf.
    std::lock_guard<std::mutex> lock(ttfMutex());
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
    // Measured at 4x and scaled down, so the width hardly depends on hinting.
    TTF_Font* font = TTF_OpenFont(labelFontPath().c_str(), static_cast<int>(std::lround(sizePts * 4)));
    if (!font) throw std::runtime_error(std::string("cannot open label font: ") + TTF_GetError());
    int w = 0, h = 0;
    TTF_SizeUTF8(font, utf8.c_str(), &w, &h);
    TTF_CloseFont(font);
    return w / 4.0f;
}

// Picks a pixel size, shrinks it until the text fits, then draws the outline and the letters
// centred on the same point. Holds the text lock throughout, so it must not call textWidth, which
// takes the same non-recursive lock.
void Canvas::text(const std::string& utf8, float cx, float cy, float sizePts, Color color, float maxWidth,
                  float outlinePts, Color outline) {
    if (utf8.empty()) return;
    std::lock_guard<std::mutex> lock(ttfMutex());
    if (!TTF_WasInit() && TTF_Init() != 0)
        throw std::runtime_error(std::string("TTF_Init: ") + TTF_GetError());
    // Map the centre through the transform; text keeps the transform's scale but not its rotation.
    float wx = tf_.a * cx + tf_.c * cy + tf_.e, wy = tf_.b * cx + tf_.d * cy + tf_.f;
    float px = sizePts * tf_.k * s_;
    auto render = [&](int ptsize, int outlinePx, Color c) -> SurfacePtr {
        TTF_Font* font = TTF_OpenFont(labelFontPath().c_str(), ptsize);
        if (!font) throw std::runtime_error(std::string("cannot open label font: ") + TTF_GetError());
        TTF_SetFontOutline(font, outlinePx);
        SDL_Color sc{static_cast<Uint8>(c.r * 255), static_cast<Uint8>(c.g * 255),
                     static_cast<Uint8>(c.b * 255), 255};
        SDL_Surface* raw = TTF_RenderUTF8_Blended(font, utf8.c_str(), sc);
        // Closed before the result is checked, so a failed render doesn't leak the font.
        TTF_CloseFont(font);
        if (!raw) throw std::runtime_error(std::string("cannot render text: ") + TTF_GetError());
        // RGBA32 puts the bytes in memory as R, G, B, A on any platform, so put can read alpha at
        // byte 3.
        SurfacePtr conv(SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0));
        SDL_FreeSurface(raw);
        return conv;
    };
    int ptsize = std::max(4, static_cast<int>(std::lround(px)));
    int outlinePx = static_cast<int>(std::lround(outlinePts * tf_.k * s_));
    // A maxWidth of 0 means no limit. Otherwise it is scaled like the text itself before being
    // compared with pixels.
    if (maxWidth > 0) {
        float maxPx = maxWidth * tf_.k * s_;
        while (ptsize > 4) {
            SurfacePtr probe = render(ptsize, outlinePx, color);
            if (probe->w <= maxPx) break;
            // Scales by how far the text overshoots, with 2 percent to spare and no more than a
            // halving per round. At size 40, text 300 wide with 200 allowed goes to 26. Each round
            // shrinks it, so the loop ends at 4 at the latest, even if the text is still too wide.
            ptsize = std::max(4, static_cast<int>(ptsize * std::max(0.5f, maxPx / probe->w * 0.98f)));
        }
    }
    auto put = [&](const SurfacePtr& surf, Color c, int off) {
        // An outlined surface is larger than a plain one; centring each by its own size lines the
        // two up.
        int ox = static_cast<int>(std::lround(wx * s_ - surf->w / 2.0f)) + off;
        int oy = static_cast<int>(std::lround(wy * s_ - surf->h / 2.0f)) + off;
        SDL_LockSurface(surf.get());
        for (int y = 0; y < surf->h; ++y) {
            const Uint8* row = static_cast<const Uint8*>(surf->pixels) + y * surf->pitch;
            for (int x = 0; x < surf->w; ++x) {
                int tx = ox + x, ty = oy + y;
                if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
                // Only the glyph's alpha is used; the colour comes from c in full float precision.
                float a = row[x * 4 + 3] / 255.0f;
                if (a > 0) blend(tx, ty, c, a);
            }
        }
        SDL_UnlockSurface(surf.get());
    };
    // The outline goes first so that the letters cover its inner part.
    if (outlinePx > 0) put(render(ptsize, outlinePx, outline), outline, 0);
    put(render(ptsize, 0, color), color, 0);
}

// Ignores the transform and copies pixel for pixel, so a source with another scale would come out
// at the wrong size.
void Canvas::drawCanvas(const Canvas& src, float x, float y) {
    int ox = static_cast<int>(std::lround(x * s_)), oy = static_cast<int>(std::lround(y * s_));
    for (int sy = 0; sy < src.h_; ++sy) {
        for (int sx = 0; sx < src.w_; ++sx) {
            int tx = ox + sx, ty = oy + sy;
            if (tx < 0 || ty < 0 || tx >= w_ || ty >= h_) continue;
            const float* s = &src.px_[(static_cast<size_t>(sy) * src.w_ + sx) * 4];
            float* d = &px_[(static_cast<size_t>(ty) * w_ + tx) * 4];
            // The source is already premultiplied, so only the destination is weakened before
            // adding.
            float inv = 1 - s[3];
            for (int i = 0; i < 4; ++i)
                d[i] = s[i] + d[i] * inv;
        }
    }
}

// The caller must stay within the canvas; the index is not checked.
std::array<float, 4> Canvas::pixel(int x, int y) const {
    const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Overwrites without blending, and v must already be premultiplied.
void Canvas::setPixel(int x, int y, std::array<float, 4> v) {
    float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
    for (int i = 0; i < 4; ++i)
        p[i] = v[i];
}

Canvas::Box Canvas::alphaBounds(float threshold) const {
    // Starts with an inverted box, so x1 still at -1 afterwards means no pixel passed the
    // threshold.
    int x0 = w_, y0 = h_, x1 = -1, y1 = -1;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            if (px_[(static_cast<size_t>(y) * w_ + x) * 4 + 3] > threshold) {
                x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
            }
    if (x1 < 0) return {};
    // Both ends are inclusive, hence the + 1: columns 3 to 7 are 5 wide.
    return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

namespace {
Uint8 to8(float v) {
    // Clamping comes first so that a value slightly over 1 doesn't wrap round to a dark byte.
    return static_cast<Uint8>(std::lround(clamp01(v) * 255));
}

void checkSave(int rc, const std::string& path) {
    if (rc != 0) throw std::runtime_error("cannot write " + path + ": " + IMG_GetError());
}
} // namespace

void Canvas::savePng(const std::string& path) const {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32));
    if (!s) throw std::runtime_error(std::string("SDL surface: ") + SDL_GetError());
    for (int y = 0; y < h_; ++y) {
        // Rows are addressed through pitch because SDL may pad them beyond the pixel data.
        Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < w_; ++x) {
            const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
            float a = p[3];
            // PNG stores colour without alpha multiplied in, so it is divided out: 0.25 at alpha
            // 0.5 is saved as 0.5, or 128. Fully transparent pixels become black, which avoids
            // dividing by zero.
            row[x * 4 + 0] = a > 0 ? to8(p[0] / a) : 0;
            row[x * 4 + 1] = a > 0 ? to8(p[1] / a) : 0;
            row[x * 4 + 2] = a > 0 ? to8(p[2] / a) : 0;
            row[x * 4 + 3] = to8(a);
        }
    }
    checkSave(IMG_SavePNG(s.get(), path.c_str()), path);
}

std::vector<unsigned char> Canvas::rgb24() const {
    std::vector<unsigned char> out(static_cast<size_t>(w_) * h_ * 3);
    for (size_t i = 0, j = 0; i < px_.size(); i += 4, j += 3) {
        // Premultiplied colour is already what results over black, so alpha can simply be dropped.
        out[j] = to8(px_[i]), out[j + 1] = to8(px_[i + 1]), out[j + 2] = to8(px_[i + 2]);
    }
    return out;
}

void Canvas::saveJpeg(const std::string& path, int quality) const {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 24, SDL_PIXELFORMAT_RGB24));
    if (!s) throw std::runtime_error(std::string("SDL surface: ") + SDL_GetError());
    auto rgb = rgb24();
    // Copied row by row because the source is tightly packed while surface rows may be padded; 5
    // pixels take 15 bytes but fill a 16-byte row.
    for (int y = 0; y < h_; ++y)
        std::copy_n(&rgb[static_cast<size_t>(y) * w_ * 3], w_ * 3,
                    static_cast<Uint8*>(s->pixels) + y * s->pitch);
    checkSave(IMG_SaveJPG(s.get(), path.c_str(), quality), path);
}

void Canvas::saveGreyPng(const std::string& path) const {
    SurfacePtr s(SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 8, SDL_PIXELFORMAT_INDEX8));
    if (!s) throw std::runtime_error(std::string("SDL surface: ") + SDL_GetError());
    SDL_Color grey[256];
    // Makes palette entry i the grey level i, so the index written for a pixel is its brightness.
    for (int i = 0; i < 256; ++i)
        grey[i] = {static_cast<Uint8>(i), static_cast<Uint8>(i), static_cast<Uint8>(i), 255};
    SDL_SetPaletteColors(s->format->palette, grey, 0, 256);
    for (int y = 0; y < h_; ++y) {
        Uint8* row = static_cast<Uint8*>(s->pixels) + y * s->pitch;
        for (int x = 0; x < w_; ++x) {
            const float* p = &px_[(static_cast<size_t>(y) * w_ + x) * 4];
            // The weights add up to 1, so opaque white gives 255. The values are premultiplied, so
            // transparent areas count as black.
            row[x] = to8(0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2]);
        }
    }
    checkSave(IMG_SavePNG(s.get(), path.c_str()), path);
}

} // namespace assetgen
