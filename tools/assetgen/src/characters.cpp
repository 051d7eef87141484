// SPDX-License-Identifier: GPL-3.0-or-later
#include "characters.h"

#include "util.h"

#include <cmath>
#include <stdexcept>

namespace assetgen {

namespace {
// Draws cartoon characters by layering filled shapes on a canvas; later fills cover earlier ones,
// so the order of calls decides what lies in front. Each character starts with begin, which pushes
// a frame of 100 units and applies the pose's bob and tilt, and ends with the pop that matches it.
// Swinging parts get a push and pop of their own around a pivot. The eye and mouth helpers are
// shared and work in whatever frame is current.
const Color kInk = hex("#1f2a44");
const Color kWhite = hex("#ffffff");

// Leaves one push open, which the caller must pop. Scaling comes before the bob, so bob counts in
// character units: at size 50, a bob of 4 moves 2 points. The tilt comes last and turns the figure
// about its shifted centre.
void begin(Canvas& c, float cx, float cy, float size, const Pose& p) {
    c.push();
    c.translate(cx, cy);
    c.scaleBy(size / 100.0f);
    c.translate(0, p.bob);
    c.rotate(p.tilt);
}

void eyeShape(Canvas& c, float x, float y, float r, float open, float happy) {
    if (open < 0.15f || happy > 0.6f) {
        // Closed or laughing: a curved line.
        std::vector<Pt> pts;
        // y runs downwards, so -1 arches the line upwards for a laugh and 1 lets it sag for a
        // closed eye. A strong smile wins even when the eye is open.
        float dir = happy > 0.6f ? -1.0f : 1.0f;
        // Nine points trace half an ellipse from x - r to x + r.
        for (int i = 0; i <= 8; ++i) {
            float t = kPi * i / 8;
            pts.push_back({x - std::cos(t) * r, y + dir * std::sin(t) * r * 0.5f});
        }
        c.fill(polyline(pts, r * 0.45f), kInk);
        return;
    }
    c.fill(ellipse(x, y, r, r * open), kWhite);
    // White and pupil flatten with open, while the highlight below stays round and only moves.
    c.fill(ellipse(x + r * 0.15f, y, r * 0.6f, r * 0.6f * open), kInk);
    c.fill(circle(x + r * 0.35f, y - r * 0.25f * open, r * 0.22f), kWhite);
}

void mouthShape(Canvas& c, float x, float y, float w, const Pose& p) {
    // An open mouth takes precedence, and the smile then has no effect on its shape.
    if (p.mouth > 0.05f) {
        c.fill(ellipse(x, y + w * 0.2f * p.mouth, w * 0.55f, w * 0.5f * p.mouth + 0.5f), hex("#8b1e3f"));
        // The tongue sits low but inside the mouth: at w = 10 and fully open it ends at y + 6.5,
        // the mouth at y + 7.5.
        c.fill(ellipse(x, y + w * 0.45f * p.mouth, w * 0.3f, w * 0.2f * p.mouth), hex("#ff6f91"));
        return;
    }
    std::vector<Pt> pts;
    float curve = 0.25f + 0.5f * p.smile;
    for (int i = 0; i <= 10; ++i) {
        float t = -1 + 2 * i / 10.0f;
        // A parabola whose ends rest at y and whose middle hangs lowest. With w = 10 it dips 2.5
        // at smile 0 and 7.5 at smile 1, and also gets wider.
        pts.push_back({x + t * w * (0.5f + 0.2f * p.smile), y + (1 - t * t) * w * curve});
    }
    c.fill(polyline(pts, w * 0.16f), kInk);
}
} // namespace

void drawDolphin(Canvas& c, float cx, float cy, float size, const Pose& p) {
    begin(c, cx, cy, size, p);
    Color body = hex("#3b8fe0"), belly = hex("#cfe9ff");
    // Tail flukes swing about the tail's root.
    c.push();
    // Moves the origin to the tail's root so that the rotation pivots there. The torso is drawn
    // later and hides the joint.
    c.translate(-34, 6);
    c.rotate(p.swing * 22);
    c.fill(polygon({{0, -5}, {-14, -4}, {-26, -18}, {-20, 0}, {-26, 18}, {-14, 4}, {0, 5}}),
           shade(body, 0.85f));
    c.pop();
    c.fill(polygon({{-6, -18}, {6, -38}, {12, -16}}), shade(body, 0.85f)); // dorsal fin
    // Body and snout are united into one shape so that a single gradient shades them without
    // seams.
    Shape torso = unite(ellipse(-4, 4, 34, 17), ellipse(22, 0, 20, 16));
    c.fill(unite(torso, ellipse(42, 6, 10, 6)),
           Paint::linear({0, -20}, shade(body, 1.15f), {0, 22}, shade(body, 0.8f)));
    c.fill(ellipse(8, 12, 28, 8), belly);
    c.fill(ellipse(46, 8, 6, 3.5f), belly);
    c.push();
    c.translate(2, 14);
    // Rests at 25 degrees and swings between 10 and 40.
    c.rotate(25 + p.swing * 15);
    c.fill(ellipse(0, 8, 5, 11), shade(body, 0.8f)); // flipper
    c.pop();
    eyeShape(c, 28, -4, 5.5f, p.eye, p.smile);
    // The blush appears only above a smile of 0.3 and strengthens with it.
    if (p.smile > 0.3f) c.fill(ellipse(34, 6, 4.5f, 2.5f), withAlpha(hex("#ff8fab"), 0.7f * p.smile));
    mouthShape(c, 42, 9, 10, p);
    c.pop();
}

void drawDira(Canvas& c, float cx, float cy, float size, const Pose& p) {
    begin(c, cx, cy, size, p);
    Color hair = hex("#ff8c2e"), skin = hex("#ffd9b8"), dress = hex("#9b59b6");
    c.fill(circle(-26, -20, 11), hair); // pigtails
    c.fill(circle(26, -20, 11), hair);
    c.fill(polygon({{-20, 10}, {20, 10}, {30, 48}, {-30, 48}}), dress);
    c.fill(rect(-30, 44, 60, 4), shade(dress, 0.8f));
    // Arms: the right one waves.
    c.fill(capsule(-16, 16, -30, 34, 7), skin);
    // At rest the arm points 40 degrees above horizontal; swing 1 gives -90, straight up, and
    // swing -1 gives 10, slightly below horizontal.
    float a = (-40 - p.swing * 50) * kPi / 180;
    c.fill(capsule(16, 16, 16 + std::cos(a) * 20, 16 + std::sin(a) * 20, 7), skin);
    c.fill(circle(0, -14, 24), skin);
    // Slightly wider than the head and set higher, so it covers the top of the skull and leaves
    // the face free.
    c.fill(halfDisc(0, -18, 25), hair);
    c.fill(ellipse(-10, -30, 8, 5), shade(hair, 1.2f));
    eyeShape(c, -9, -14, 5, p.eye, p.smile);
    eyeShape(c, 9, -14, 5, p.eye, p.smile);
    c.fill(ellipse(-15, -3, 4, 2.5f), withAlpha(hex("#ff8fab"), 0.5f + 0.4f * p.smile));
    c.fill(ellipse(15, -3, 4, 2.5f), withAlpha(hex("#ff8fab"), 0.5f + 0.4f * p.smile));
    mouthShape(c, 0, -2, 9, p);
    c.fill(starShape(18, -34, 6, 2.5f, 5), hex("#ffe14d")); // hair clip
    c.pop();
}

void drawZidar(Canvas& c, float cx, float cy, float size, const Pose& p) {
    begin(c, cx, cy, size, p);
    Color skin = hex("#7cc36b"), shell = hex("#2e8b57");
    c.fill(ellipse(-26, 30, 9, 7), skin);
    c.fill(ellipse(22, 30, 9, 7), skin);
    c.fill(ellipse(30, -6 + p.swing * 3, 16, 14), skin); // head
    c.fill(halfDisc(-4, 26, 34), Paint::linear({0, -10}, shade(shell, 1.2f), {0, 26}, shade(shell, 0.8f)));
    // Centres of the hexagonal plates, placed by hand on the shell.
    for (auto [x, y] : {std::pair{-16.0f, 14.0f}, {4.0f, 8.0f}, {-4.0f, 20.0f}, {18.0f, 18.0f}})
        c.fill(regularPolygon(x, y, 7, 6, 0), withAlpha(hex("#a5d6a7"), 0.6f));
    // This band covers the flat lower edge of the shell at y = 26.
    c.fill(rect(-38, 24, 68, 5), hex("#c8e6c9"));
    eyeShape(c, 34, -10, 4.5f, p.eye, p.smile);
    mouthShape(c, 36, 0, 6, p);
    c.pop();
}

void drawFish(Canvas& c, const std::string& kind, float cx, float cy, float size, float phase) {
    // A default pose, so fish neither bob nor tilt; their movement comes from phase alone.
    Pose p;
    begin(c, cx, cy, size, p);
    Color body;
    float rx = 30, ry = 16;
    // The kind sets the colour and the half width and height; body, fins, tail and face are placed
    // from those two sizes.
    if (kind == "blue-fish")
        body = hex("#4aa3ff"), ry = 13;
    else if (kind == "fat-fish")
        body = hex("#ffb300"), rx = 26, ry = 24;
    else if (kind == "green-fish2")
        body = hex("#66bb6a"), rx = 34, ry = 12;
    else if (kind == "green-fish")
        body = hex("#2e7d32"), ry = 17;
    else
        throw std::runtime_error("no fish '" + kind + "'");
    // A sine makes the movement repeat when phase advances by a full turn of 2 pi.
    float swing = std::sin(phase);
    c.push();
    // The pivot lies 4 units inside the body's rear end, so no gap opens as the tail swings.
    c.translate(rx - 4, 0);
    c.rotate(swing * 20);
    c.fill(polygon({{0, 0}, {16, -ry * 0.8f}, {12, 0}, {16, ry * 0.8f}}), shade(body, 0.8f));
    c.pop();
    c.fill(polygon({{-4, -ry + 2}, {10, -ry - 8}, {14, -ry + 4}}), shade(body, 0.8f));
    c.fill(ellipse(0, 0, rx, ry), Paint::linear({0, -ry}, shade(body, 1.25f), {0, ry}, shade(body, 0.8f)));
    if (kind == "green-fish2")
        for (int i = 0; i < 3; ++i)
            c.fill(capsule(-6 + i * 10.0f, -ry + 3, -8 + i * 10.0f, ry - 3, 3),
                   withAlpha(hex("#fff59d"), 0.8f));
    c.push();
    c.translate(2, 4);
    c.rotate(-20 + swing * 25);
    c.fill(ellipse(0, 5, 4, 8), shade(body, 0.75f));
    c.pop();
    // Negative x puts the face at the left end. The radius is capped at 6: a half height of 24
    // would give 9.6, while 13 gives 5.2.
    eyeShape(c, -rx * 0.55f, -ry * 0.25f, std::min(6.0f, ry * 0.4f), 1, 0);
    c.fill(capsule(-rx + 2, ry * 0.25f, -rx + 7, ry * 0.35f, 2), kInk);
    c.pop();
}

} // namespace assetgen
