// SPDX-License-Identifier: GPL-3.0-or-later
// The packages' pictures: each package has four motifs that a child can tell apart by shape and
// colour, and busy scenes built from them for the jigsaw, the shape game, the posters and videos.
#include "art.h"
#include "util.h"

#include <cmath>
#include <map>

namespace assetgen {

namespace {
// Paints the motifs and scenes of the four packages from simple filled shapes, later fills
// covering earlier ones. drawMotif finds a package's painter in a table, then moves and scales the
// canvas so that the painter can work in its own fixed box. drawScene layers sky, pattern, ground
// and stripes, then places motifs through drawMotif. Picture numbers count from 1 and wrap round,
// and an unknown package throws std::out_of_range from the table lookup. Scene placement draws on
// a generator seeded with the package and picture number, so the order of the draws is part of the
// picture.
const Color kInk = hex("#2d1e12");
const Color kWhite = hex("#ffffff");

// Offsets and radii scale with r, and the pupil stays inside the white: its centre is about 0.22 r
// off and its radius is 0.55 r. The same offset for both eyes of a face makes them look the same
// way.
void eye(Canvas& c, float x, float y, float r) {
    c.fill(circle(x, y, r), kWhite);
    c.fill(circle(x + r * 0.2f, y + r * 0.1f, r * 0.55f), kInk);
    c.fill(circle(x + r * 0.35f, y - r * 0.2f, r * 0.2f), kWhite);
}

void smileArc(Canvas& c, float x, float y, float w, float width) {
    std::vector<Pt> pts;
    for (int i = 0; i <= 12; ++i) {
        // Sweeps from 27 to 153 degrees, so the ends stop short of level. As y grows downwards,
        // the middle point (i = 6) is the lowest, 0.6 w below y, and the ends lie about 0.27 w
        // below it, which makes a smile.
        float t = kPi * (0.15f + 0.7f * i / 12.0f);
        pts.push_back({x - std::cos(t) * w, y + std::sin(t) * w * 0.6f});
    }
    c.fill(polyline(pts, width), kInk);
}

// All motifs are drawn in a 100 x 100 box centred on the origin.
void bearFace(Canvas& c) {
    Color fur = hex("#8e5b33"), light = hex("#d9a877");
    c.fill(circle(-30, -30, 15), fur);
    c.fill(circle(30, -30, 15), fur);
    c.fill(circle(-30, -30, 8), light);
    c.fill(circle(30, -30, 8), light);
    // The head goes over the ears, hiding the edges where they join it.
    c.fill(circle(0, 4, 38), fur);
    c.fill(ellipse(0, 18, 18, 14), light);
    c.fill(ellipse(0, 10, 7, 5), kInk);
    eye(c, -14, -6, 6);
    eye(c, 14, -6, 6);
    smileArc(c, 0, 18, 8, 2.5f);
}

void honeyPot(Canvas& c) {
    Color pot = hex("#e0a030"), honey = hex("#f6c945");
    c.fill(ellipse(0, 12, 34, 32), Paint::linear({-30, 0}, shade(pot, 1.2f), {30, 0}, shade(pot, 0.8f)));
    c.fill(roundRect(-24, -30, 48, 14, 5), hex("#b5651d"));
    // Pool and drip are joined into one shape and filled once, so no seam shows between them.
    c.fill(unite(ellipse(0, -16, 28, 8), capsule(-10, -14, -10, 4, 9)), honey);
    c.fill(roundRect(-18, 4, 36, 18, 4), hex("#fff3c4"));
    c.text("HONEY", 0, 13, 8, hex("#8a4b0f"), 34);
}

// The extra colour parameter doesn't fit MotifFn, so the table wraps this function in a lambda.
void fishMotif(Canvas& c, Color body) {
    // The tail starts at x = 22, inside the body's right end at 28, and the body drawn next covers
    // the join.
    c.fill(polygon({{22, 0}, {46, -20}, {46, 20}}), shade(body, 0.8f));
    c.fill(ellipse(-6, 0, 34, 20), Paint::linear({0, -20}, shade(body, 1.25f), {0, 20}, shade(body, 0.8f)));
    c.fill(polygon({{-10, -18}, {6, -32}, {10, -16}}), shade(body, 0.8f));
    eye(c, -24, -5, 6);
    c.fill(capsule(-36, 6, -30, 8, 2.5f), kInk);
}

void beehive(Canvas& c) {
    Color hive = hex("#f0b43c");
    for (int i = 0; i < 5; ++i) {
        // Half the band's width: about 27, 35, 38, 35 and 27 from top to bottom, which gives the
        // rounded outline. Bands are 17 high but only 16 apart, so no gap shows between them.
        float w = 22 + 8 * std::sin(kPi * (i + 0.5f) / 5) * 2;
        c.fill(roundRect(-w, -40 + i * 16, 2 * w, 17, 8), i % 2 ? shade(hive, 0.85f) : hive);
    }
    c.fill(ellipse(0, 30, 9, 8), kInk);
    // A bee
    c.fill(ellipse(30, -30, 10, 7), hex("#ffd800"));
    c.fill(rect(27, -37, 3, 14), kInk);
    c.fill(rect(33, -37, 3, 14), kInk);
    c.fill(ellipse(28, -40, 6, 4), withAlpha(hex("#d6f0ff"), 0.9f));
}

void pineTree(Canvas& c) {
    c.fill(rect(-7, 28, 14, 18), hex("#7a4a24"));
    Color g = hex("#2f8f46");
    // Each lower tier is drawn over the foot of the one above it, and darker, so the order of
    // these three fills matters.
    c.fill(polygon({{0, -46}, {24, -10}, {-24, -10}}), shade(g, 1.15f));
    c.fill(polygon({{0, -28}, {32, 10}, {-32, 10}}), g);
    c.fill(polygon({{0, -8}, {40, 32}, {-40, 32}}), shade(g, 0.85f));
    c.fill(starShape(0, -46, 9, 4, 5), hex("#ffd700"));
}

void mushroom(Canvas& c) {
    c.fill(roundRect(-12, -2, 24, 44, 8), hex("#f5ead0"));
    c.fill(halfDisc(0, 4, 42), hex("#e03c31"));
    for (auto [x, y, r] :
         {std::tuple{-20.0f, -10.0f, 7.0f}, {6.0f, -24.0f, 8.0f}, {24.0f, -6.0f, 6.0f}, {-4.0f, -4.0f, 5.0f}})
        c.fill(circle(x, y, r), kWhite);
    eye(c, -6, 18, 4);
    eye(c, 6, 18, 4);
}

void flower(Canvas& c) {
    c.fill(capsule(0, 10, 0, 48, 5), hex("#3c9d3c"));
    c.fill(ellipse(12, 32, 12, 5), hex("#3c9d3c"));
    Color petal = hex("#ff6fb5");
    for (int i = 0; i < 6; ++i) {
        // Petal centres lie 60 degrees apart on a circle of radius 20, so neighbours are 20 apart
        // and, at radius 13, overlap. They leave a hole of radius 7 in the middle, which the
        // yellow disc covers.
        float a = i * kPi / 3;
        c.fill(circle(std::cos(a) * 20, -10 + std::sin(a) * 20, 13), petal);
    }
    c.fill(circle(0, -10, 13), hex("#ffd23f"));
    smileArc(c, 0, -8, 6, 2);
}

void owl(Canvas& c) {
    Color body = hex("#8d6e63");
    c.fill(ellipse(0, 6, 34, 42), body);
    c.fill(polygon({{-30, -28}, {-22, -46}, {-12, -30}}), body);
    c.fill(polygon({{30, -28}, {22, -46}, {12, -30}}), body);
    c.fill(ellipse(0, 18, 22, 26), hex("#d7ccc8"));
    c.fill(circle(-14, -14, 13), hex("#fff8e1"));
    c.fill(circle(14, -14, 13), hex("#fff8e1"));
    c.fill(circle(-14, -14, 6), kInk);
    c.fill(circle(14, -14, 6), kInk);
    c.fill(polygon({{-5, -4}, {5, -4}, {0, 6}}), hex("#ff9800"));
}

void spider(Canvas& c) {
    // The side mirrors x, giving four legs on the left and four on the right. They are drawn
    // before the body and head, which hide where they meet. The first leg starts at y = -12, bends
    // up to -28 and ends at 2.
    for (int side : {-1, 1})
        for (int i = 0; i < 4; ++i) {
            float y = -12 + i * 9.0f;
            c.fill(polyline({{0, y}, {side * 30.0f, y - 16 + i * 4}, {side * 44.0f, y + 14 + i * 3}}, 4),
                   kInk);
        }
    c.fill(ellipse(0, 12, 22, 20), hex("#3b2f4a"));
    c.fill(circle(0, -14, 16), hex("#4a3b5c"));
    eye(c, -6, -16, 6);
    eye(c, 7, -16, 6);
    smileArc(c, 0, -6, 6, 2);
}

void web(Canvas& c) {
    Color silk = hex("#5d6d7e");
    for (int i = 0; i < 8; ++i) {
        float a = i * kPi / 4;
        c.fill(capsule(0, 0, std::cos(a) * 46, std::sin(a) * 46, 2), silk);
    }
    for (int r = 1; r <= 4; ++r) {
        std::vector<Pt> pts;
        // The ninth point falls on the first again and closes the ring. The rings have radii 11,
        // 22, 33 and 44, so the outermost stays within the threads of length 46.
        for (int i = 0; i <= 8; ++i) {
            float a = i * kPi / 4;
            pts.push_back({std::cos(a) * r * 11.0f, std::sin(a) * r * 11.0f});
        }
        c.fill(polyline(pts, 1.8f), silk);
    }
    c.fill(circle(22, 20, 6), hex("#8e44ad")); // a little spider resting
}

void sun(Canvas& c) {
    Color s = hex("#ffc107");
    for (int i = 0; i < 12; ++i) {
        float a = i * kPi / 6;
        c.fill(capsule(std::cos(a) * 30, std::sin(a) * 30, std::cos(a) * 46, std::sin(a) * 46, 6),
               hex("#ff9800"));
    }
    c.fill(circle(0, 0, 28), s);
    eye(c, -10, -6, 5);
    eye(c, 10, -6, 5);
    smileArc(c, 0, 6, 10, 2.5f);
}

void raindrop(Canvas& c) {
    Color cloud = hex("#eceff1");
    c.fill(unite(unite(circle(-18, -18, 16), circle(4, -26, 20)),
                 unite(circle(24, -16, 14), roundRect(-34, -20, 72, 20, 10))),
           cloud);
    for (auto [x, y] : {std::pair{-16.0f, 18.0f}, {6.0f, 28.0f}, {24.0f, 14.0f}}) {
        // A disc and a triangle pointing up make one drop: for y = 18 the tip is at 8 and the
        // bottom at 31.
        c.fill(unite(circle(x, y + 6, 7), polygon({{x - 6.5f, y + 4}, {x, y - 10}, {x + 6.5f, y + 4}})),
               hex("#29b6f6"));
    }
}

void starFace(Canvas& c) {
    c.fill(starShape(0, 2, 48, 22, 5), Paint::linear({0, -48}, hex("#fff176"), {0, 40}, hex("#fbc02d")));
    eye(c, -9, -2, 5);
    eye(c, 9, -2, 5);
    smileArc(c, 0, 9, 8, 2.5f);
}

void moon(Canvas& c) {
    // Cutting a disc shifted right and up out of the full one leaves a crescent that is thickest
    // at the lower left. The eye at (-22, 4) lies wholly within it.
    c.fill(subtract(circle(0, 0, 40), circle(18, -10, 34)), hex("#fff59d"));
    c.fill(circle(-22, 4, 4), kInk);
    c.fill(starShape(30, 26, 9, 4, 5), hex("#ffffff"));
}

void planet(Canvas& c) {
    c.push();
    c.rotate(-20);
    // The ring is painted before the globe, which therefore hides its middle and leaves the two
    // ends showing. The push and pop keep the tilt from reaching the globe.
    c.fill(subtract(ellipse(0, 0, 48, 12), ellipse(0, 0, 36, 7)), hex("#ffcc80"));
    c.pop();
    c.fill(circle(0, 0, 26), Paint::linear({-26, -26}, hex("#ab47bc"), {26, 26}, hex("#4a148c")));
    c.fill(ellipse(-8, -8, 8, 5), withAlpha(kWhite, 0.35f));
}

void rocket(Canvas& c) {
    c.push();
    c.rotate(30);
    c.fill(polygon({{-12, 26}, {-24, 40}, {-12, 40}}), hex("#e53935"));
    c.fill(polygon({{12, 26}, {24, 40}, {12, 40}}), hex("#e53935"));
    c.fill(unite(ellipse(0, 0, 14, 40), polygon({{-14, 10}, {14, 10}, {12, 36}, {-12, 36}})), hex("#eceff1"));
    c.fill(circle(0, -8, 7), hex("#4fc3f7"));
    c.fill(polygon({{-8, 38}, {8, 38}, {0, 54}}), hex("#ff9800"));
    c.pop();
}

using MotifFn = void (*)(Canvas&);
// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. C++ makes that first build happen once even when several threads arrive together.
// The order within a list fixes each motif's number.
const std::map<std::string, std::vector<MotifFn>>& motifs() {
    static const std::map<std::string, std::vector<MotifFn>> m{
        {"bear", {bearFace, honeyPot, [](Canvas& c) { fishMotif(c, hex("#ef6c57")); }, beehive}},
        {"forest", {pineTree, mushroom, flower, owl}},
        {"spider", {spider, web, sun, raindrop}},
        {"star", {starFace, moon, planet, rocket}},
    };
    return m;
}

struct Palette {
    Color top, bottom, ground;
};
Palette palette(const std::string& pkg, int index) {
    static const std::map<std::string, std::vector<Palette>> p{
        {"bear",
         {{hex("#8fd3ff"), hex("#e0f6ff"), hex("#7cb342")},
          {hex("#ffcc80"), hex("#fff3e0"), hex("#8d6e63")},
          {hex("#b39ddb"), hex("#ede7f6"), hex("#558b2f")},
          {hex("#80deea"), hex("#e0f7fa"), hex("#9ccc65")},
          {hex("#ffab91"), hex("#fbe9e7"), hex("#6d4c41")}}},
        {"forest",
         {{hex("#a5d6a7"), hex("#e8f5e9"), hex("#33691e")},
          {hex("#c5e1a5"), hex("#f1f8e9"), hex("#4e342e")},
          {hex("#80cbc4"), hex("#e0f2f1"), hex("#2e7d32")},
          {hex("#fff59d"), hex("#fffde7"), hex("#558b2f")},
          {hex("#90caf9"), hex("#e3f2fd"), hex("#1b5e20")}}},
        {"spider",
         {{hex("#b0bec5"), hex("#eceff1"), hex("#6d4c41")},
          {hex("#ce93d8"), hex("#f3e5f5"), hex("#5d4037")},
          {hex("#81d4fa"), hex("#e1f5fe"), hex("#827717")},
          {hex("#ffe082"), hex("#fff8e1"), hex("#795548")},
          {hex("#9fa8da"), hex("#e8eaf6"), hex("#4e342e")}}},
        {"star",
         {{hex("#1a237e"), hex("#5c6bc0"), hex("#283593")},
          {hex("#311b92"), hex("#7e57c2"), hex("#4527a0")},
          {hex("#0d47a1"), hex("#42a5f5"), hex("#1565c0")},
          {hex("#4a148c"), hex("#ab47bc"), hex("#6a1b9a")},
          {hex("#004d40"), hex("#26a69a"), hex("#00695c")}}},
    };
    auto& list = p.at(pkg);
    // With five palettes, index 6 gets the first again. The index must be at least 1: for 0 the
    // remainder is -1, which turns into a huge position once cast. Four motifs against five
    // palettes means a pairing of big motif and colours comes back only after 20 pictures.
    return list[static_cast<size_t>((index - 1) % static_cast<int>(list.size()))];
}
} // namespace

// Must match the length of every list in motifs(): drawScene and makeVideo use it to step through
// the motifs, and a longer list would have motifs they never reach.
int motifCount() {
    return 4;
}

void drawMotif(Canvas& c, const std::string& package, int index, float cx, float cy, float size) {
    auto& list = motifs().at(package);
    c.push();
    // Moving before scaling keeps cx and cy in the caller's units. A size of 50 then halves
    // everything the painter draws, and the pop restores the caller's canvas.
    c.translate(cx, cy);
    c.scaleBy(size / 100.0f);
    list[static_cast<size_t>((index - 1) % static_cast<int>(list.size()))](c);
    c.pop();
}

void drawScene(Canvas& c, const std::string& package, int index, float x, float y, float w, float h) {
    Palette pal = palette(package, index);
    // The gradient ends at 75% of the height, about where the ground begins.
    c.fill(rect(x, y, w, h), Paint::linear({x, y}, pal.top, {x, y + h * 0.75f}, pal.bottom));
    Rng rng(package + "/scene/" + std::to_string(index));
    // Pattern: stars at night for the star package, clouds and dots by day.
    for (int i = 0; i < 28; ++i) {
        // x is drawn before y, and each mark takes one more draw for its size in either branch.
        // Adding or removing a draw here would shift all the motifs placed further down.
        float px = x + rng.uniform() * w, py = y + rng.uniform() * h * 0.7f;
        if (package == "star")
            c.fill(starShape(px, py, 3 + rng.uniform() * 4, 1.5f, 5), withAlpha(kWhite, 0.85f));
        else
            c.fill(circle(px, py, 2 + rng.uniform() * 5), withAlpha(kWhite, 0.45f));
    }
    // Rolling ground with a stripe pattern, so that every piece has something of its own.
    std::vector<Pt> hill;
    float base = y + h * 0.72f;
    for (int i = 0; i <= 24; ++i) {
        float t = i / 24.0f;
        // The crest swings 5% of the height around its base, between 67% and 77% down, and the
        // index shifts the wave so that pictures differ. The two corners added after the loop
        // close the shape along the bottom.
        hill.push_back({x + t * w, base + std::sin(t * 6.0f + index) * h * 0.05f});
    }
    hill.push_back({x + w, y + h});
    hill.push_back({x, y + h});
    c.fill(polygon(hill), pal.ground);
    for (int i = 0; i < 9; ++i) {
        // Stripes sit at the middle of nine equal columns: for a width of 900 they are at 50, 150
        // and so on up to 850.
        float sx = x + (i + 0.5f) * w / 9;
        c.fill(capsule(sx - 10, y + h * 0.86f, sx + 10, y + h * 0.92f, 4),
               withAlpha(shade(pal.ground, 1.3f), 0.6f));
    }
    // A big motif and a ring of small ones, placed differently for every picture.
    int big = (index - 1) % motifCount() + 1;
    float bx = x + w * (0.3f + 0.4f * rng.uniform()), by = y + h * 0.45f;
    for (int i = 0; i < 7; ++i) {
        float mx = x + w * (0.1f + 0.8f * rng.uniform()), my = y + h * (0.12f + 0.74f * rng.uniform());
        // Small motifs too near the big one are dropped, not moved, so a scene may show fewer than
        // seven. The skip comes before the size is drawn, so it also changes the random numbers
        // that later motifs get.
        if (std::hypot(mx - bx, my - by) < w * 0.22f) continue;
        // Starts with the motif after the big one and goes round: for big = 1 the order is 2, 3,
        // 4, 1, 2, 3, 4.
        drawMotif(c, package, 1 + (big + i) % motifCount(), mx, my,
                  std::min(w, h) * (0.16f + 0.08f * rng.uniform()));
    }
    // Drawn last so that it lies on top of any small motif that still reaches into it.
    drawMotif(c, package, big, bx, by, std::min(w, h) * 0.5f);
}

} // namespace assetgen
