// SPDX-License-Identifier: GPL-3.0-or-later
// Painters for the plain pictures: backgrounds, buttons, posters, cards, the jigsaw and shape
// game pieces, the parental gate and the info page. Every painter draws in points.
#include "art.h"
#include "shapes.h"
#include "util.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

namespace assetgen {

namespace {
const Color kWhite = hex("#ffffff");
const Color kInk = hex("#2d1e12");

// An absent key gives the fallback instead of an error, so a typo in a parameter name shows up
// later: symbol(), background() and instrument() throw on a name they don't know, while particle()
// quietly draws its default. The fallback covers a missing key, not a value of the wrong type.
std::string str(const Entry& e, const char* key, const std::string& fallback = "") {
    return e.params.contains(key) ? e.params[key].get<std::string>() : fallback;
}
int num(const Entry& e, const char* key, int fallback = 0) {
    return e.params.contains(key) ? e.params[key].get<int>() : fallback;
}
// The fallback is a colour string too and goes through the same hex() call, so callers write their
// default just as an entry would.
Color colorParam(const Entry& e, const char* fallback) {
    return hex(str(e, "color", fallback));
}

// W and H give the canvas size in points, not pixels. Painters take their layout from them and
// leave the resolution to the canvas.
float W(const Canvas& c) {
    return c.widthPts();
}
float H(const Canvas& c) {
    return c.heightPts();
}

// [SECTION] Symbols drawn on buttons, in a box of 100 x 100 centred on the origin.
void symbol(Canvas& c, const std::string& name, float cx, float cy, float size, Color ink) {
    // The latest transform acts on the points first: coordinates are scaled from the 100-unit box,
    // then moved to cx, cy, so the centre stays in the caller's units. With size 50 the arrow tip
    // at -38 lands 19 points left of cx. The matching pop at the end gives the caller its own
    // transform back.
    c.push();
    c.translate(cx, cy);
    c.scaleBy(size / 100.0f);
    if (name == "back") {
        c.fill(polygon({{-38, 0}, {2, -34}, {2, -14}, {36, -14}, {36, 14}, {2, 14}, {2, 34}}), ink);
    } else if (name == "info") {
        c.fill(circle(0, -28, 10), ink);
        c.fill(roundRect(-9, -10, 18, 48, 5), ink);
    } else if (name == "music_on" || name == "music_off" || name == "music") {
        // All three music names share this pair of joined notes; the stems go on after the heads
        // and the beam closes them at the top.
        c.fill(ellipse(-18, 24, 14, 11), ink);
        c.fill(ellipse(22, 16, 14, 11), ink);
        c.fill(rect(-8, -30, 8, 54), ink);
        c.fill(rect(32, -38, 8, 54), ink);
        c.fill(polygon({{-8, -30}, {40, -44}, {40, -28}, {-8, -14}}), ink);
        if (name == "music_off") {
            // Drawn last so that it crosses the notes, and in a fixed red so that it stands out
            // whatever ink the caller passes.
            c.fill(capsule(-40, -40, 40, 40, 12), hex("#e74c3c"));
        }
    } else if (name == "blocks") {
        // Blocks, jigsaw and memory use their own colours and ignore the ink argument.
        c.fill(circle(-20, -18, 18), hex("#e74c3c"));
        c.fill(regularPolygon(22, -16, 22, 3, -90), hex("#f1c40f"));
        c.fill(rect(-36, 8, 32, 32), hex("#3498db"));
        c.fill(starShape(22, 24, 20, 9, 5), hex("#9b59b6"));
    } else if (name == "jigsaw") {
        // Four corner tiles of a 2 x 2 puzzle, slightly apart.
        const int tiles[2][2] = {{1, 4}, {2, 3}};
        const char* colours[2][2] = {{"#f39c12", "#27ae60"}, {"#2980b9", "#e74c3c"}};
        // Half a tile frame becomes 40 units, which makes a quarter frame 20. Taking that quarter
        // off the translation puts the middle half of the frames at -41 to -1 in the first column
        // and 1 to 41 in the second, so a gap of 2 units is left between them. Rows work the same
        // way.
        float k = 40.0f / (kTileFrame / 2);
        for (int r = 0; r < 2; ++r)
            for (int col = 0; col < 2; ++col) {
                c.push();
                c.translate(-41 + col * 42.0f - kTileFrame / 4 * k, -41 + r * 42.0f - kTileFrame / 4 * k);
                c.scaleBy(k);
                c.fill(jigsawTile(tiles[r][col]), hex(colours[r][col]));
                c.pop();
            }
    } else if (name == "memory") {
        c.push();
        c.rotate(-12);
        c.fill(roundRect(-40, -34, 40, 56, 6), hex("#ffffff"));
        c.fill(heart(-20, -6, 26), hex("#e74c3c"));
        c.pop();
        c.push();
        c.rotate(12);
        c.fill(roundRect(2, -26, 40, 56, 6), hex("#3498db"));
        c.fill(roundRect(8, -20, 28, 44, 4), hex("#5dade2"));
        c.pop();
    } else if (name == "replay") {
        std::vector<Pt> arc;
        // Samples the arc at 31 points from -60 to 220 degrees. As y grows downwards, -60 degrees
        // is at the upper right and the open 80 degrees lie at the top.
        for (int i = 0; i <= 30; ++i) {
            float a = (-60 + 280.0f * i / 30) * kPi / 180;
            arc.push_back({std::cos(a) * 30, std::sin(a) * 30});
        }
        c.fill(polyline(arc, 14), ink);
        // The arrowhead sits at the start of the arc and must use the same angle and radius: -60
        // degrees at radius 30 gives about (15, -26). Changing the arc's start means changing this
        // too.
        float a = -60 * kPi / 180;
        Pt tip{std::cos(a) * 30, std::sin(a) * 30};
        c.fill(polygon({{tip.x - 20, tip.y - 4}, {tip.x + 14, tip.y - 16}, {tip.x + 6, tip.y + 20}}), ink);
    } else {
        throw std::runtime_error("no symbol '" + name + "'");
    }
    c.pop();
}

// Layers go from back to front. A dark translucent disc, pushed down by 6% of the radius, stays
// visible as a rim under the smaller gradient body; the white ring and the highlight follow on
// top. For r = 50 the body has radius 47 and the dark disc sits 3 points lower.
void glossyDisc(Canvas& c, float cx, float cy, float r, Color col) {
    c.fill(circle(cx, cy + r * 0.06f, r), withAlpha(shade(col, 0.45f), 0.6f));
    c.fill(circle(cx, cy, r * 0.94f),
           Paint::linear({cx, cy - r}, shade(col, 1.35f), {cx, cy + r}, shade(col, 0.8f)));
    c.fill(ring(cx, cy, r * 0.88f, r * 0.1f), withAlpha(kWhite, 0.9f));
    c.fill(ellipse(cx - r * 0.25f, cy - r * 0.45f, r * 0.42f, r * 0.2f), withAlpha(kWhite, 0.35f));
}

// The shorter side sets the radius, so the disc stays round on an oblong canvas. The symbol box
// has side 1.15 r, which puts its corners about 0.81 r from the centre, inside the 0.94 r body. An
// unknown symbol name ends in the exception thrown by symbol().
void roundButton(Canvas& c, const Entry& e) {
    float r = std::min(W(c), H(c)) / 2;
    glossyDisc(c, W(c) / 2, H(c) / 2, r, colorParam(e, "#f39c12"));
    symbol(c, str(e, "symbol"), W(c) / 2, H(c) / 2, r * 1.15f, kWhite);
}

void gameButton(Canvas& c, const Entry& e) {
    std::string sym = str(e, "symbol");
    // This table holds fewer names than symbol() can draw, and at() throws for the others, "back"
    // and "info" among them. A new game needs a colour here as well as a branch in symbol().
    static const std::map<std::string, std::string> colours{{"blocks", "#9b59b6"},
                                                            {"jigsaw", "#f1c40f"},
                                                            {"music", "#1abc9c"},
                                                            {"memory", "#e67e22"},
                                                            {"replay", "#27ae60"}};
    float r = std::min(W(c), H(c)) / 2;
    Color col = hex(colours.at(sym));
    glossyDisc(c, W(c) / 2, H(c) / 2, r, col);
    // The pale disc hides the coloured body behind the symbol, so a white symbol would vanish
    // here. The darkened button colour is passed as ink instead; of the five games, music and
    // replay use it and the others bring their own colours.
    c.fill(circle(W(c) / 2, H(c) / 2, r * 0.66f), withAlpha(kWhite, 0.9f));
    symbol(c, sym, W(c) / 2, H(c) / 2, r * 1.0f, shade(col, 0.6f));
}

void bubble(Canvas& c) {
    // Half a point is kept free all round so that the outline isn't cut off at the canvas edge.
    float r = std::min(W(c), H(c)) / 2 - 0.5f;
    float cx = W(c) / 2, cy = H(c) / 2;
    c.fill(circle(cx, cy, r), withAlpha(hex("#bfefff"), 0.35f));
    c.fill(ring(cx, cy, r * 0.9f, r * 0.18f), withAlpha(kWhite, 0.8f));
    c.fill(ellipse(cx - r * 0.35f, cy - r * 0.35f, r * 0.28f, r * 0.16f), withAlpha(kWhite, 0.9f));
}

// [SECTION] Backgrounds
void seaweed(Canvas& c, float x, float bottom, float height, Color col, float phase) {
    std::vector<Pt> pts;
    for (int i = 0; i <= 10; ++i) {
        float t = i / 10.0f;
        pts.push_back({x + std::sin(t * 5 + phase) * 8, bottom - t * height});
    }
    c.fill(polyline(pts, 9), col);
}

void background(Canvas& c, const Entry& e) {
    std::string theme = str(e, "theme");
    float w = W(c), h = H(c);
    // The seed is the theme name alone, so each theme has its own sequence and no outside state
    // enters it. Shapes take their numbers from this one generator in turn: adding, removing or
    // reordering a draw moves everything random that follows in the same theme.
    Rng rng("background/" + theme);
    // Covers the whole canvas, so each theme calls it before drawing anything else.
    auto sky = [&](const char* top, const char* bottom) {
        c.fill(rect(0, 0, w, h), Paint::linear({0, 0}, hex(top), {0, h}, hex(bottom)));
    };
    // Shares the generator with the theme that calls it. The three themes with bubbles call this
    // last, so changing the number of bubbles leaves their other shapes where they were. A draw of
    // 0.5 gives a radius of 7.5.
    auto bubbles = [&](int n) {
        for (int i = 0; i < n; ++i) {
            float r = 3 + rng.uniform() * 9;
            float x = rng.uniform() * w, y = rng.uniform() * h;
            c.fill(ring(x, y, r, 1.6f), withAlpha(kWhite, 0.5f));
        }
    };
    if (theme == "splash") {
        sky("#fff59d", "#ff9800");
        for (int i = 0; i < 40; ++i)
            c.fill(starShape(rng.uniform() * w, rng.uniform() * h, 4 + rng.uniform() * 6, 2, 5),
                   withAlpha(kWhite, 0.5f));
        bubbles(20);
    } else if (theme == "underwater") {
        sky("#1e88e5", "#0d47a1");
        // Slanted light shafts, 50 points wide at the surface and 80 at the bottom, where they
        // have moved to the right. The alpha is very low because shafts may overlap and then add
        // up.
        for (int i = 0; i < 6; ++i) {
            float x = rng.uniform() * w;
            c.fill(polygon({{x - 20, 0}, {x + 30, 0}, {x + 120, h}, {x + 40, h}}), withAlpha(kWhite, 0.06f));
        }
        // The sand's centre lies 20 points below the canvas, so of its 70-point half height at
        // most 50 show. It is painted before the seaweed, which would otherwise lose its lower
        // part behind it.
        c.fill(ellipse(w / 2, h + 20, w * 0.7f, 70), hex("#f4d58d"));
        for (int i = 0; i < 14; ++i)
            seaweed(c, rng.uniform() * w, h, 50 + rng.uniform() * 60, hex(i % 2 ? "#2e7d32" : "#43a047"),
                    rng.uniform() * 6);
        bubbles(30);
    } else if (theme == "song_select" || theme == "language") {
        // Both themes share the drawing below and differ in the sky colours and, through the seed,
        // in where the random shapes fall.
        sky(theme == "language" ? "#80d8ff" : "#26c6da", theme == "language" ? "#0091ea" : "#00838f");
        for (int i = 0; i < 5; ++i) {
            // The five waves sit at 15, 32, 49, 66 and 83 percent of the height. Adding i to the
            // sine's angle shifts each one sideways against its neighbour.
            float y = h * (0.15f + 0.17f * i);
            std::vector<Pt> wave;
            for (int k = 0; k <= 40; ++k)
                wave.push_back({w * k / 40.0f, y + std::sin(k * 0.7f + i) * 6});
            c.fill(polyline(wave, 3), withAlpha(kWhite, 0.25f));
        }
        c.fill(ellipse(w * 0.2f, h + 30, w * 0.4f, 80), hex("#ffe0a3"));
        c.fill(ellipse(w * 0.8f, h + 40, w * 0.45f, 90), hex("#ffd480"));
        for (int i = 0; i < 8; ++i)
            c.fill(starShape(rng.uniform() * w, h - 20 - rng.uniform() * 30, 9, 4, 5), hex("#ff8a65"));
        bubbles(24);
    } else if (theme == "memory") {
        sky("#ffe082", "#ffb74d");
        // A staggered pattern without random numbers: odd rows start one 38-point cell further
        // right. For y = 38 the start is 38 / 38 % 2 * 38 = 38, for y = 76 it is 0 again. Each
        // square of 26 is centred in its cell by a margin of 6.
        for (int y = 0; y < h; y += 38)
            for (int x = (y / 38) % 2 * 38; x < w; x += 76)
                c.fill(roundRect(x + 6.0f, y + 6.0f, 26, 26, 6), withAlpha(kWhite, 0.18f));
    } else if (theme == "puzzle") {
        sky("#a5d6a7", "#43a047");
        // Tile numbers run from 1 to 9 and then start again, so with 16 tiles the numbers 1 to 7
        // appear twice.
        for (int i = 0; i < 16; ++i) {
            c.push();
            c.translate(rng.uniform() * w, rng.uniform() * h);
            c.rotate(rng.uniform() * 360);
            c.scaleBy(0.25f);
            // Being the last transform, this one acts on the tile first and brings its point (111,
            // 111) to the origin. Without it the tile would turn about its frame's corner and land
            // away from the random position.
            c.translate(-111, -111);
            c.fill(jigsawTile(1 + i % 9), withAlpha(kWhite, 0.14f));
            c.pop();
        }
    } else if (theme == "shapes") {
        sky("#ce93d8", "#8e24aa");
        for (int i = 0; i < 22; ++i) {
            // The remainder walks through the names in order and repeats them when there are fewer
            // than 22. The list must not be empty, since its size is the divisor.
            auto& names = shapeNames();
            c.fill(gameShape(names[static_cast<size_t>(i) % names.size()], rng.uniform() * w,
                             rng.uniform() * h, 10 + rng.uniform() * 12),
                   withAlpha(kWhite, 0.15f));
        }
    } else if (theme == "sing") {
        sky("#5e35b1", "#311b92");
        // The curtain's top is a strip with 14 scallops along its lower edge. Centres are w / 13
        // apart and the half width is w / 26, so neighbours just touch: on a width of 520 that is
        // 40 and 20. The first and last are centred on the canvas edges.
        c.fill(rect(0, 0, w, 26), hex("#b71c1c"));
        for (int i = 0; i < 14; ++i)
            c.fill(ellipse(i * w / 13, 26, w / 26, 14), hex("#b71c1c"));
        // The side curtains come after the top strip and cover its ends; the stage floor comes
        // after them and covers their feet.
        for (int side : {0, 1}) {
            float x = side ? w - 70 : 0;
            c.fill(rect(x, 0, 70, h), Paint::linear({x, 0}, hex("#c62828"), {x + 70, 0}, hex("#8e0000")));
        }
        c.fill(rect(0, h - 50, w, 50), hex("#6d4c41"));
        // Stars keep clear of the set: their centres stay between x = 80 and w - 80, beside the
        // 70-point curtains, and between y = 30 and h - 70, above the 50-point floor. Changing the
        // curtains or the floor means changing these margins.
        for (int i = 0; i < 10; ++i)
            c.fill(starShape(80 + rng.uniform() * (w - 160), 30 + rng.uniform() * (h - 100), 5, 2, 5),
                   withAlpha(hex("#fff59d"), 0.7f));
    } else {
        throw std::runtime_error("no background theme '" + theme + "'");
    }
}

// A foreground layer: it paints no backdrop, so the untouched parts of the canvas stay as they
// were. The plants stand 22 points apart, at 20 to 108 from the left edge and mirrored on the
// right.
void homeFront(Canvas& c) {
    float w = W(c), h = H(c);
    Rng rng("home_front");
    // Rocks and plants along the bottom and the sides; the middle stays clear for the fish.
    for (int i = 0; i < 10; ++i)
        seaweed(c, i < 5 ? 20 + i * 22.0f : w - 20 - (i - 5) * 22.0f, h, 120 + rng.uniform() * 90,
                hex(i % 2 ? "#1b5e20" : "#388e3c"), i * 1.3f);
    // Rocks and sand follow the plants to hide their roots. The two rocks are centred on the
    // bottom edge, so their upper half shows.
    c.fill(ellipse(60, h, 120, 44), hex("#795548"));
    c.fill(ellipse(w - 70, h, 130, 50), hex("#6d4c41"));
    c.fill(ellipse(w / 2, h + 8, 260, 34), hex("#e6c27a"));
    for (int i = 0; i < 7; ++i) {
        float x = 120 + rng.uniform() * (w - 240);
        c.fill(ellipse(x, h - 14, 10, 6), hex(i % 2 ? "#ff8a80" : "#ffd180"));
    }
    // Corals stand at x = 90 and 130 and at w - 130 and w - 90. Their four branches fan out from
    // one foot by -21, -7, 7 and 21 points, and every second branch is 16 points taller.
    for (int i = 0; i < 4; ++i) {
        float x = i < 2 ? 90 + i * 40.0f : w - 130 + (i - 2) * 40.0f;
        for (int k = 0; k < 4; ++k)
            c.fill(capsule(x, h - 30, x + (k - 1.5f) * 14, h - 70 - k % 2 * 16, 6), hex("#ff7043"));
    }
}

// A single flat colour over the whole canvas. The alpha parameter is given as 0 to 255 and turned
// into a fraction, so 128 becomes about 0.5.
void fade(Canvas& c, const Entry& e) {
    c.clear(withAlpha(colorParam(e, "#000000"), num(e, "alpha", 255) / 255.0f));
}

// Draws 16 wedges of 11.25 degrees with gaps of the same width. On a square of 200 the wedges are
// 144 long, just past the half diagonal of 141.4, but the gradient already reaches full
// transparency at 100, half the shorter side. Tying the fade to the shorter side is what keeps the
// rays from being cut off at an edge.
void rays(Canvas& c, const Entry& e) {
    float cx = W(c) / 2, cy = H(c) / 2, r = std::max(W(c), H(c)) * 0.72f;
    Color col = withAlpha(colorParam(e, "#fff3b0"), num(e, "alpha", 255) / 255.0f);
    for (int i = 0; i < 16; ++i) {
        float a0 = i * kPi / 8, a1 = a0 + kPi / 16;
        c.fill(polygon({{cx, cy},
                        {cx + std::cos(a0) * r, cy + std::sin(a0) * r},
                        {cx + std::cos(a1) * r, cy + std::sin(a1) * r}}),
               Paint::radialFrom({cx, cy}, std::min(W(c), H(c)) / 2, col, withAlpha(col, 0)));
    }
    // The rays fade towards the edge so the turning picture has no visible corners.
    c.fill(circle(cx, cy, r * 0.12f), withAlpha(col, col.a * 0.6f));
}

// The medal is lifted by 8 points to leave room for the ribbon tails, which are drawn first so
// that the medal hides their upper ends. The medal grows with the width, but the ribbon uses fixed
// points and ends 72 below the middle, so the canvas has to be at least 144 high.
void badge(Canvas& c) {
    float cx = W(c) / 2, cy = H(c) / 2 - 8, r = W(c) * 0.36f;
    c.fill(polygon({{cx - 30, cy + 20},
                    {cx - 48, cy + 78},
                    {cx - 30, cy + 70},
                    {cx - 20, cy + 80},
                    {cx - 6, cy + 26}}),
           hex("#e53935"));
    c.fill(polygon({{cx + 30, cy + 20},
                    {cx + 48, cy + 78},
                    {cx + 30, cy + 70},
                    {cx + 20, cy + 80},
                    {cx + 6, cy + 26}}),
           hex("#1e88e5"));
    // With 16 points and two nearly equal radii the star reads as a serrated rim; the disc of 0.92
    // r laid over it leaves just the teeth visible.
    c.fill(starShape(cx, cy, r * 1.18f, r * 0.98f, 16), hex("#f9a825"));
    c.fill(circle(cx, cy, r * 0.92f),
           Paint::linear({cx, cy - r}, hex("#fff59d"), {cx, cy + r}, hex("#fbc02d")));
    c.fill(ring(cx, cy, r * 0.78f, 3), withAlpha(hex("#f57f17"), 0.8f));
    c.fill(starShape(cx, cy + 2, r * 0.6f, r * 0.27f, 5), hex("#ff7043"));
    c.fill(ellipse(cx - r * 0.3f, cy - r * 0.5f, r * 0.3f, r * 0.14f), withAlpha(kWhite, 0.5f));
}

// The radius comes from the width alone, so the canvas is expected to be square or taller than
// wide. Star and flower are chosen by name; other values, a missing one included, give the bubble
// instead of an error.
void particle(Canvas& c, const Entry& e) {
    std::string s = str(e, "shape");
    float cx = W(c) / 2, cy = H(c) / 2, r = W(c) / 2 - 1;
    if (s == "star") {
        c.fill(starShape(cx, cy, r, r * 0.45f, 5), hex("#ffeb3b"));
        c.stroke(starShape(cx, cy, r * 0.95f, r * 0.43f, 5), 1.2f, hex("#f57f17"));
    } else if (s == "flower") {
        // Five petals centred at half the radius, each 0.45 r wide from its centre, so together
        // they reach 0.95 r and stay on the canvas.
        for (int i = 0; i < 5; ++i) {
            float a = i * 2 * kPi / 5;
            c.fill(circle(cx + std::cos(a) * r * 0.5f, cy + std::sin(a) * r * 0.5f, r * 0.45f),
                   hex("#f06292"));
        }
        c.fill(circle(cx, cy, r * 0.35f), hex("#fff176"));
    } else {
        c.fill(circle(cx, cy, r), withAlpha(hex("#b3e5fc"), 0.5f));
        c.fill(ring(cx, cy, r * 0.9f, 2), withAlpha(kWhite, 0.9f));
        c.fill(circle(cx - r * 0.35f, cy - r * 0.35f, r * 0.18f), kWhite);
    }
}

void starButton(Canvas& c) {
    float cx = W(c) / 2, cy = H(c) / 2 + 1, r = std::min(W(c), H(c)) / 2;
    // The shadow is the same star moved 1 right and 2 down, and has to be painted before the star
    // it belongs to.
    c.fill(starShape(cx + 1, cy + 2, r, r * 0.48f, 5), withAlpha(kInk, 0.3f));
    c.fill(starShape(cx, cy, r * 0.98f, r * 0.47f, 5),
           Paint::linear({cx, cy - r}, hex("#fff176"), {cx, cy + r}, hex("#ff9800")));
    c.stroke(starShape(cx, cy, r * 0.9f, r * 0.43f, 5), 2, withAlpha(kWhite, 0.8f));
    // The tip lies further from cx than the back edge does, 10 against 6, because a triangle looks
    // centred when its centre of mass is: here (-6 + 10 - 6) / 3, about -0.7.
    c.fill(polygon({{cx - 6, cy - 8}, {cx + 10, cy}, {cx - 6, cy + 8}}), hex("#e65100")); // a "play" triangle
}

// [SECTION] Parental gate
void gateBox(Canvas& c, const Entry& e) {
    std::string s = str(e, "state");
    // Begin is blue, swipe is orange and other states fall through to green. The tick below is
    // tied to "complete" alone, so a new state would get green with fingertips.
    Color col = hex(s == "begin" ? "#5c6bc0" : s == "swipe" ? "#ffa726" : "#43a047");
    c.fill(roundRect(1, 1, W(c) - 2, H(c) - 2, 14), col);
    c.stroke(roundRect(3, 3, W(c) - 6, H(c) - 6, 12), 2.5f, withAlpha(kWhite, 0.85f));
    float cy = H(c) / 2;
    // The finished box shows a tick in place of the fingertips and the two discs, hence the early
    // return.
    if (s == "complete") {
        c.fill(polyline({{W(c) / 2 - 22, cy}, {W(c) / 2 - 6, cy + 16}, {W(c) / 2 + 24, cy - 16}}, 9), kWhite);
        return;
    }
    // Two fingertips; while swiping they have motion lines behind them.
    for (int i = 0; i < 2; ++i) {
        // The fingertips sit 14 points to either side of the middle. Each finger's motion lines
        // trail to its left, 6 points long and starting 34, 48 and 62 points away, each 5 points
        // lower than the one before.
        float x = W(c) / 2 - 14 + i * 28.0f;
        c.fill(ellipse(x, cy, 10, 14), hex("#ffe0bd"));
        c.fill(ellipse(x, cy - 6, 6, 5), withAlpha(kWhite, 0.7f));
        if (s == "swipe")
            for (int k = 1; k <= 3; ++k)
                c.fill(capsule(x - 20 - k * 14, cy - 10 + k * 5, x - 14 - k * 14, cy - 10 + k * 5, 3),
                       withAlpha(kWhite, 0.8f));
    }
    c.fill(circle(40, cy, 16), kWhite);
    c.text(s == "begin" ? "2" : "2", 40, cy, 20, col);
    c.fill(circle(W(c) - 40, cy, 16), kWhite);
    c.text(s == "begin" ? "?" : "!", W(c) - 40, cy, 20, col);
}

void gateDirection(Canvas& c, const Entry& e) {
    std::string d = str(e, "direction");
    float w = W(c), h = H(c);
    // Arrow in the direction of the swipe, and the instruction beside it.
    float ax = 44, ay = h / 2, L = 24;
    // A unit vector for the swipe. As y grows downwards, top to bottom is dy = 1. The shaft and
    // the head are both built from it, so the four directions need no drawing code of their own.
    float dx = 0, dy = 0;
    if (d == "leftright")
        dx = 1;
    else if (d == "rightleft")
        dx = -1;
    else if (d == "topbottom")
        dy = 1;
    else if (d == "bottomtop")
        dy = -1;
    else
        throw std::runtime_error("no direction '" + d + "'");
    c.fill(roundRect(0.5f, 0.5f, w - 1, h - 1, 12), withAlpha(hex("#1a237e"), 0.85f));
    // The shaft ends 6 points short of the head's reference point, so that its rounded end stays
    // hidden under the head. For leftright it runs from x = 20 to 62.
    c.fill(capsule(ax - dx * L, ay - dy * L, ax + dx * (L - 6), ay + dy * (L - 6), 9), hex("#ffeb3b"));
    float tx = ax + dx * L, ty = ay + dy * L;
    // The pair (-dy, dx) is at right angles to the swipe and spreads the two back corners. For
    // leftright the tip is at x = 76 and the corners are at x = 56, 14 points above and below the
    // middle.
    c.fill(polygon({{tx + dx * 8, ty + dy * 8},
                    {tx - dx * 12 - dy * 14, ty - dy * 12 + dx * 14},
                    {tx - dx * 12 + dy * 14, ty - dy * 12 - dx * 14}}),
           hex("#ffeb3b"));
    // The last case needs no test: a value other than the four directions has already thrown
    // above.
    const char* arrowText = d == "leftright"   ? "\u2192"
                            : d == "rightleft" ? "\u2190"
                            : d == "topbottom" ? "\u2193"
                                               : "\u2191";
    // The text is centred 36 points right of the middle to keep clear of the arrow, which can
    // reach x = 76.
    c.text(str(e, "label") + " " + arrowText, w / 2 + 36, h / 2, 19, kWhite, w - 110);
}

// The corner radius of half the height turns the box into a pill, and the text size follows the
// height, so one painter serves headlines of different sizes.
void headline(Canvas& c, const Entry& e) {
    c.fill(roundRect(0.5f, 0.5f, W(c) - 1, H(c) - 1, H(c) / 2), hex("#ffb300"));
    c.text(str(e, "label"), W(c) / 2, H(c) / 2, H(c) * 0.62f, kWhite, W(c) - 16, 1, hex("#6d4c41"));
}

// [SECTION] Menus
void poster(Canvas& c, const Entry& e) {
    float w = W(c), h = H(c);
    std::string pkg = str(e, "package");
    c.fill(roundRect(0, 0, w, h, 16), hex("#ffffff"));
    c.fill(roundRect(4, 4, w - 8, h - 8, 13), hex("#fff8e1"));
    // The scene gets a canvas of its own so that nothing in it can spill over the poster's border,
    // and the same scale so that it is as sharp as the rest. A poster of 200 x 200 gives a scene
    // of 180 x 144. The poster must be more than 20 wide and 56 high.
    Canvas scene(static_cast<int>(w) - 20, static_cast<int>(h) - 56, c.scale());
    drawScene(scene, pkg, 1, 0, 0, scene.widthPts(), scene.heightPts());
    c.drawCanvas(scene, 10, 10);
    c.stroke(roundRect(10, 10, w - 20, h - 56, 4), 2, hex("#8d6e63"));
    // at() throws for a package without a colour, so a new package needs an entry here before its
    // poster can be drawn. The label band fills the strip left under the scene, from h - 42 to h -
    // 8.
    static const std::map<std::string, std::string> colours{
        {"bear", "#8e5b33"}, {"forest", "#2e7d32"}, {"spider", "#6a1b9a"}, {"star", "#f9a825"}};
    c.fill(roundRect(14, h - 42, w - 28, 34, 17), hex(colours.at(pkg)));
    c.text(str(e, "label"), w / 2, h - 25, 21, kWhite, w - 44, 1.2f, withAlpha(kInk, 0.8f));
}

void labelButton(Canvas& c, const Entry& e) {
    Color col = colorParam(e, "#e67e22");
    // The dark shape goes first and ends at H - 1, the bright one over it at H - 4. The 3 points
    // left between them look like the button's thickness.
    c.fill(roundRect(1, 3, W(c) - 2, H(c) - 4, H(c) / 2 - 2), shade(col, 0.6f));
    c.fill(roundRect(1, 1, W(c) - 2, H(c) - 5, H(c) / 2 - 2),
           Paint::linear({0, 0}, shade(col, 1.3f), {0, H(c)}, col));
    symbol(c, "music", 24, H(c) / 2 - 1, 30, kWhite);
    // The label is centred 14 points right of the middle because the note symbol takes the space
    // up to x = 39.
    c.text(str(e, "label"), W(c) / 2 + 14, H(c) / 2 - 1, 20, kWhite, W(c) - 56, 1, shade(col, 0.5f));
}

// The letter, its disc and the label scale with the icon, so the painter works for several sizes;
// the corner radius and the 1-point margin stay fixed.
void appIcon(Canvas& c, const Entry& e) {
    float w = W(c), h = H(c);
    c.fill(roundRect(1, 1, w - 2, h - 2, 12), Paint::linear({0, 0}, hex("#ff7043"), {0, h}, hex("#d84315")));
    c.fill(circle(w / 2, h * 0.42f, w * 0.26f), hex("#fff3e0"));
    c.text("S", w / 2, h * 0.42f, w * 0.38f, hex("#d84315"));
    c.text(str(e, "label"), w / 2, h * 0.83f, w * 0.17f, kWhite, w - 6);
}

void logo(Canvas& c, const Entry& e) {
    float w = W(c), h = H(c);
    c.fill(ellipse(w / 2, h / 2, w / 2 - 2, h / 2 - 4), withAlpha(hex("#0277bd"), 0.85f));
    c.stroke(ellipse(w / 2, h / 2, w / 2 - 6, h / 2 - 8), 4, hex("#ffeb3b"));
    c.text(str(e, "label"), w / 2, h * 0.45f, h * 0.36f, hex("#ffeb3b"), w - 50, 3, hex("#e65100"));
    std::string lang = str(e, "lang");
    for (auto& ch : lang)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    c.text(lang, w / 2, h * 0.78f, h * 0.13f, kWhite);
}

// Draws a white card with the text lines centred on it and a motif in each lower corner, all over
// a full-size gradient. The margins of 130 and 40 are fixed, so the page needs a canvas well above
// 260 x 80.
void infoPage(Canvas& c, const Entry& e) {
    float w = W(c), h = H(c);
    c.fill(rect(0, 0, w, h), Paint::linear({0, 0}, hex("#e1f5fe"), {0, h}, hex("#81d4fa")));
    c.fill(roundRect(130, 40, w - 260, h - 80, 20), withAlpha(kWhite, 0.9f));
    // Unlike the optional parameters read through str() and num(), the lines are required: at()
    // throws when they are missing. An empty list gives a card without text.
    auto lines = e.params.at("lines");
    float y = 80;
    for (size_t i = 0; i < lines.size(); ++i) {
        // The first line is the title, larger and followed by a wider step. Lines land at y = 80,
        // 138, 174 and so on; a tenth line would be at 426, and the motifs centred at h - 80 have
        // to stay below the last one.
        bool title = i == 0;
        c.text(lines[i].get<std::string>(), w / 2, y, title ? 36 : 19, title ? hex("#0277bd") : kInk,
               w - 290);
        y += title ? 58 : 36;
    }
    drawMotif(c, "star", 1, 190, h - 80, 50);
    drawMotif(c, "bear", 1, w - 190, h - 80, 50);
}

// [SECTION] Memory
void cardFront(Canvas& c) {
    c.fill(roundRect(1, 1, W(c) - 2, H(c) - 2, 10), kWhite);
    c.stroke(roundRect(2.5f, 2.5f, W(c) - 5, H(c) - 5, 9), 2, hex("#d7ccc8"));
}

void cardBack(Canvas& c, const Entry& e) {
    Color col = colorParam(e, "#2ecc71");
    c.fill(roundRect(1, 1, W(c) - 2, H(c) - 2, 10), kWhite);
    c.fill(roundRect(5, 5, W(c) - 10, H(c) - 10, 7), col);
    // The dots use fixed counts and distances, with odd rows moved right by 11. They cover x from
    // 9 to 99 and y from 9 to 114 whatever the canvas size, so a card of another size needs new
    // numbers here.
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            c.fill(circle(14 + x * 23.0f + (y % 2) * 11, 14 + y * 19.0f, 5), withAlpha(kWhite, 0.3f));
    c.fill(circle(W(c) / 2, H(c) / 2, 20), withAlpha(kWhite, 0.9f));
    c.text("?", W(c) / 2, H(c) / 2, 28, col);
}

void levelButton(Canvas& c, const Entry& e) {
    Color col = colorParam(e, "#2ecc71");
    c.fill(roundRect(1, 1, W(c) - 2, H(c) - 2, 10),
           Paint::linear({0, 0}, shade(col, 1.3f), {0, H(c)}, shade(col, 0.85f)));
    // Half the cards go in each row, so the count should be even and must be at least 2, or cols
    // becomes 0 and is divided by. For 6 cards on a width of 66, cols is 3 and a card is (66 - 12)
    // / 3 - 2 = 16 wide; they start at x = 7, 25 and 43 and end at 59, which leaves 7 on both
    // sides.
    int n = num(e, "cards", 4), cols = n / 2;
    float cw = (W(c) - 12) / cols - 2, ch = 14;
    for (int i = 0; i < n; ++i) {
        float x = 7 + (i % cols) * (cw + 2), y = 8 + (i / cols) * (ch + 3);
        c.fill(roundRect(x, y, cw, ch, 2), kWhite);
    }
    c.text(std::to_string(n), W(c) / 2, H(c) - 12, 13, kWhite, 0, 1, shade(col, 0.5f));
}

// The index counts from 1 and selects both the tint and the motif. Tints repeat after four, so
// index 5 gets the first again; an index below 1 would reach outside the table.
void memoryPicture(Canvas& c, const Entry& e) {
    static const char* tints[] = {"#ffebee", "#e8f5e9", "#e3f2fd", "#fff8e1"};
    int i = num(e, "index", 1);
    c.fill(roundRect(3, 3, W(c) - 6, H(c) - 6, 8), hex(tints[(i - 1) % 4]));
    drawMotif(c, str(e, "package"), i, W(c) / 2, H(c) / 2, W(c) * 0.86f);
}

// [SECTION] Jigsaw
void piecesButton(Canvas& c, const Entry& e) {
    Color col = colorParam(e, "#2ecc71");
    c.fill(roundRect(1, 1, W(c) - 2, H(c) - 2, 10),
           Paint::linear({0, 0}, shade(col, 1.3f), {0, H(c)}, shade(col, 0.85f)));
    int n = num(e, "pieces", 4);
    // Maps 4 to 2 x 2, 6 to 2 rows of 3 and 9 to 3 x 3. Another count would be printed as given
    // but drawn as 2 x 3. The grid keeps its size of 30 x 26, so more pieces means smaller ones:
    // 15 x 13 cells for 4 pieces, each shrunk by 0.8 on all sides for the gaps.
    int rows = n == 9 ? 3 : 2, cols = n == 4 ? 2 : 3;
    float gw = 30, gh = 26, x0 = (W(c) - gw) / 2, y0 = 5;
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < cols; ++k)
            c.fill(roundRect(x0 + k * gw / cols + 0.8f, y0 + r * gh / rows + 0.8f, gw / cols - 1.6f,
                             gh / rows - 1.6f, 1.5f),
                   kWhite);
    c.text(std::to_string(n), W(c) / 2, H(c) - 10, 12, kWhite, 0, 1, shade(col, 0.5f));
}

// The frame is cut around a fixed 288 x 288 opening, which stays unpainted so that what lies
// behind can show through. The opening is centred vertically and sits 3 points left of the centre:
// on 320 x 320 it starts at (13, 16).
void puzzleFrame(Canvas& c) {
    float w = W(c), h = H(c);
    Shape outer = roundRect(0.5f, 0.5f, w - 1, h - 1, 12),
          inner = rect((w - 288) / 2 - 3, (h - 288) / 2 + 3 - 3, 288, 288);
    c.fill(subtract(outer, inner), Paint::linear({0, 0}, hex("#a1887f"), {w, h}, hex("#5d4037")));
    c.stroke(inner, 2, hex("#3e2723"));
    // i % 2 chooses left or right and i / 2 chooses top or bottom, which gives the four corners.
    for (int i = 0; i < 4; ++i)
        c.fill(circle(i % 2 ? w - 8 : 8, i / 2 ? h - 8 : 8, 3), hex("#ffd54f"));
}

// White marks the piece and black the rest. The tile is drawn in its own frame without any shift,
// exactly as in jigsawBevel(), so the mask and the bevel of one tile line up; moving one means
// moving the other.
void jigsawMask(Canvas& c, const Entry& e) {
    c.clear(hex("#000000"));
    c.fill(jigsawTile(num(e, "tile", 1)), kWhite);
}

void jigsawBevel(Canvas& c, const Entry& e) {
    Shape s = jigsawTile(num(e, "tile", 1));
    // The outline is stroked after the bevel, otherwise the bevel would paint over its inner half.
    paintBevel(c, s, 9, 0.75f);
    c.stroke(s, 1.6f, withAlpha(kInk, 0.45f));
}

// [SECTION] Shapes
void shapeBoard(Canvas& c) {
    float w = W(c), h = H(c);
    c.fill(roundRect(0.5f, 0.5f, w - 1, h - 1, 18),
           Paint::linear({0, 0}, hex("#ffcc80"), {0, h}, hex("#ef6c00")));
    c.fill(roundRect(8, 8, w - 16, h - 16, 12), hex("#ffe0b2"));
    for (int i = 0; i < 4; ++i)
        c.fill(circle(i % 2 ? w - 14 : 14, i / 2 ? h - 14 : 14, 4), hex("#bf360c"));
}

void questionMark(Canvas& c) {
    c.fill(ellipse(W(c) / 2, H(c) / 2, W(c) / 2 - 2, H(c) / 2 - 2), withAlpha(kWhite, 0.85f));
    c.text("?", W(c) / 2, H(c) / 2, H(c) * 0.78f, hex("#7b1fa2"), 0, 2, kWhite);
}

// Centres the shape in a cell of 130 x 130. Slot and bevel both come from here and so coincide
// when placed at the same spot; the shadow uses its own centre, 3 points right and 5 down.
Shape shapeIn130(const Entry& e) {
    return gameShape(str(e, "shape"), 65, 65, kShapeRadius);
}

void shapeSlot(Canvas& c, const Entry& e) {
    Shape s = shapeIn130(e);
    c.fill(s, withAlpha(hex("#4e342e"), 0.85f));
    // The darker inner area is the shape shrunk by 4 and moved by (2, 4). On a straight upper edge
    // that leaves a lighter strip of 8 points, on a lower one none, which makes the slot look sunk
    // in. The intersection keeps the moved copy from spilling over the slot's outline.
    c.fill(intersect(s, grow(gameShape(str(e, "shape"), 67, 69, kShapeRadius), -4)),
           withAlpha(hex("#3e2723"), 0.9f));
    c.stroke(s, 2, withAlpha(kWhite, 0.6f));
}

// Five faint layers, from 4 points larger down to the exact shape, make a soft edge. The outermost
// band has one layer at 12 percent; the middle has all five, which add up to 1 - 0.88^5, about 47
// percent.
void shapeShadow(Canvas& c, const Entry& e) {
    Shape s = gameShape(str(e, "shape"), 68, 70, kShapeRadius);
    for (int i = 4; i >= 0; --i)
        c.fill(grow(s, static_cast<float>(i)), withAlpha(hex("#000000"), 0.12f));
}

void shapeBevel(Canvas& c, const Entry& e) {
    Shape s = shapeIn130(e);
    paintBevel(c, s, 8, 0.8f);
    c.stroke(s, 3, withAlpha(kWhite, 0.9f));
}

// The centre is taken from the width for both axes, so the mask has to be square. The radius comes
// from shapeMaskRadius() with a fixed argument and doesn't follow the canvas.
void shapeMask(Canvas& c, const Entry& e) {
    c.clear(hex("#000000"));
    float half = W(c) / 2;
    c.fill(gameShape(str(e, "shape"), half, half, shapeMaskRadius(390)), kWhite);
}

void shapePicture(Canvas& c, const Entry& e) {
    std::string pkg = str(e, "package");
    int idx = num(e, "index", 1);
    drawScene(c, pkg, idx, 0, 0, W(c), H(c));
    // Six cells of 130 x 130, each with its own motif in the middle, so every piece shows something.
    for (int i = 0; i < 6; ++i) {
        // Cells are spaced by a third of the width and half of the height, but the motif is always
        // 65 points into its cell. The two agree on a canvas of 390 x 260.
        float x = (i % 3) * W(c) / 3, y = (i / 3) * H(c) / 2;
        c.fill(circle(x + 65, y + 65, 42), withAlpha(kWhite, 0.55f));
        // The remainder keeps the motif number between 1 and motifCount(). If there were four
        // motifs, index 1 would give 2, 3, 4, 1, 2, 3, and the next index the same row moved on by
        // one.
        drawMotif(c, pkg, 1 + (i + idx) % motifCount(), x + 65, y + 65, 70);
    }
}

// [SECTION] Sing-along
void tvFrame(Canvas& c) {
    float w = W(c), h = H(c);
    float vh = h - 54, vw = vh * 59 / 27;
    Shape screen = roundRect((w - vw) / 2 + 1, (h - vh) / 2 - 3, vw, vh, 6);
    c.fill(subtract(roundRect(0.5f, 0.5f, w - 1, h - 1, 22), screen),
           Paint::linear({0, 0}, hex("#ffb74d"), {0, h}, hex("#e65100")));
    c.stroke(screen, 4, hex("#4e342e"));
    for (int i = 0; i < 2; ++i)
        c.fill(circle(w - 12, 40 + i * 30.0f, 6), hex("#fff3e0"));
    c.fill(capsule(w / 2 - 40, 10, w / 2 - 70, -10, 4), hex("#5d4037"));
}

// Offsets are fixed points around the canvas centre and don't scale. The drawings reach up to
// about 36 points sideways and 28 upwards, so a smaller canvas would cut them. An unknown name
// throws instead of leaving an empty picture.
void instrument(Canvas& c, const Entry& e) {
    std::string ins = str(e, "instrument");
    float w = W(c), h = H(c), cx = w / 2, cy = h / 2;
    if (ins == "cowbell") {
        c.fill(polygon({{cx - 12, cy - 18}, {cx + 12, cy - 18}, {cx + 22, cy + 18}, {cx - 22, cy + 18}}),
               Paint::linear({cx - 20, 0}, hex("#ffd54f"), {cx + 20, 0}, hex("#ff8f00")));
        c.fill(ring(cx, cy - 20, 6, 3), hex("#5d4037"));
        c.fill(circle(cx, cy + 20, 5), hex("#5d4037"));
    } else if (ins == "tambourine") {
        c.fill(ring(cx, cy, 20, 7), hex("#8d6e63"));
        // The skin goes over the ring and the jingles over both, spaced 60 degrees apart along the
        // rim.
        c.fill(circle(cx, cy, 17), hex("#fff3e0"));
        for (int i = 0; i < 6; ++i) {
            float a = i * kPi / 3;
            c.fill(ellipse(cx + std::cos(a) * 20, cy + std::sin(a) * 20, 5, 3), hex("#ffd600"));
        }
    } else if (ins == "fart") {
        // A whoopee cushion with a comic puff.
        c.fill(ellipse(cx - 4, cy + 4, 20, 15), hex("#ec407a"));
        c.fill(roundRect(cx + 12, cy - 2, 10, 8, 3), hex("#d81b60"));
        // The puffs rise to the right and grow from 3.5 to 5.5 points in radius.
        for (int i = 0; i < 3; ++i)
            c.fill(circle(cx + 26 + i * 2.0f, cy - 10 - i * 6.0f, 3.5f + i), withAlpha(hex("#c5e1a5"), 0.9f));
    } else if (ins == "drum") {
        c.fill(roundRect(cx - 22, cy - 10, 44, 26, 4), hex("#e53935"));
        for (int i = 0; i < 5; ++i)
            c.fill(capsule(cx - 20 + i * 10.0f, cy - 8, cx - 15 + i * 10.0f, cy + 14, 2), hex("#ffeb3b"));
        c.fill(ellipse(cx, cy - 10, 22, 7), hex("#fafafa"));
        c.fill(capsule(cx - 4, cy - 14, cx - 20, cy - 24, 3), hex("#8d6e63"));
        c.fill(circle(cx - 20, cy - 24, 3.5f), hex("#8d6e63"));
    } else if (ins == "kazoo") {
        c.fill(
            polygon(
                {{cx - 26, cy - 4}, {cx + 18, cy - 9}, {cx + 26, cy}, {cx + 18, cy + 9}, {cx - 26, cy + 4}}),
            hex("#7e57c2"));
        c.fill(circle(cx, cy - 8, 6), hex("#b39ddb"));
        for (int i = 0; i < 3; ++i)
            c.fill(capsule(cx + 28, cy - 8 + i * 8.0f, cx + 31, cy - 8 + i * 8.0f, 2), kInk);
    } else if (ins == "bicyclebell") {
        c.fill(halfDisc(cx, cy + 8, 19),
               Paint::linear({cx, cy - 10}, hex("#eceff1"), {cx, cy + 8}, hex("#90a4ae")));
        c.fill(rect(cx - 21, cy + 8, 42, 5), hex("#607d8b"));
        c.fill(capsule(cx + 14, cy + 10, cx + 26, cy + 18, 5), hex("#455a64"));
        c.fill(circle(cx, cy - 12, 3), hex("#455a64"));
    } else if (ins == "trumpet") {
        c.fill(capsule(cx - 24, cy, cx + 8, cy, 6), hex("#ffca28"));
        c.fill(polygon({{cx + 4, cy - 4}, {cx + 26, cy - 15}, {cx + 26, cy + 15}, {cx + 4, cy + 4}}),
               hex("#ffb300"));
        for (int i = 0; i < 3; ++i)
            c.fill(roundRect(cx - 12 + i * 7.0f, cy - 13, 4, 10, 2), hex("#ff8f00"));
        c.fill(rect(cx - 28, cy - 3, 5, 6), hex("#ff8f00"));
    } else {
        throw std::runtime_error("no instrument '" + ins + "'");
    }
}

// White disc on black with a 4-point black margin at the sides. The radius follows the width, so
// the canvas should be square.
void circleMask(Canvas& c) {
    c.clear(hex("#000000"));
    c.fill(circle(W(c) / 2, H(c) / 2, W(c) / 2 - 4), kWhite);
}

using Painter = std::function<void(Canvas&, const Entry&)>;
// Maps an entry's art name to its painter; painters without parameters are wrapped to fit the
// common signature. The table is built on the first call and shared by paintPicture() and
// knownArt(), so one new line here makes a name both paintable and known.
const std::map<std::string, Painter>& painters() {
    static const std::map<std::string, Painter> p{
        {"fade", fade},
        {"background", background},
        {"rays", rays},
        {"circle_mask", [](Canvas& c, const Entry&) { circleMask(c); }},
        {"home_front", [](Canvas& c, const Entry&) { homeFront(c); }},
        {"bubble", [](Canvas& c, const Entry&) { bubble(c); }},
        {"star_button", [](Canvas& c, const Entry&) { starButton(c); }},
        {"game_button", gameButton},
        {"round_button", roundButton},
        {"badge", [](Canvas& c, const Entry&) { badge(c); }},
        {"particle", particle},
        {"gate_box", gateBox},
        {"gate_direction", gateDirection},
        {"headline", headline},
        {"card_front", [](Canvas& c, const Entry&) { cardFront(c); }},
        {"card_back", cardBack},
        {"level_button", levelButton},
        {"memory_picture", memoryPicture},
        {"puzzle_frame", [](Canvas& c, const Entry&) { puzzleFrame(c); }},
        {"pieces_button", piecesButton},
        {"jigsaw_mask", jigsawMask},
        {"jigsaw_bevel", jigsawBevel},
        {"jigsaw_picture",
         [](Canvas& c, const Entry& e) {
             drawScene(c, str(e, "package"), num(e, "index", 1), 0, 0, W(c), H(c));
         }},
        {"shape_board", [](Canvas& c, const Entry&) { shapeBoard(c); }},
        {"question_mark", [](Canvas& c, const Entry&) { questionMark(c); }},
        {"shape_mask", shapeMask},
        {"shape_slot", shapeSlot},
        {"shape_shadow", shapeShadow},
        {"shape_bevel", shapeBevel},
        {"shape_picture", shapePicture},
        {"tv_frame", [](Canvas& c, const Entry&) { tvFrame(c); }},
        {"instrument", instrument},
        {"poster", poster},
        {"label_button", labelButton},
        {"app_icon", appIcon},
        {"logo", logo},
        {"info_page", infoPage},
    };
    return p;
}
} // namespace

// Looks the painter up before touching the canvas, so an unknown art name throws and leaves the
// canvas as it was. Exceptions from the painter itself pass through to the caller, possibly with
// the picture half drawn.
void paintPicture(Canvas& canvas, const Entry& e) {
    auto it = painters().find(e.art);
    if (it == painters().end()) throw std::runtime_error("no painter '" + e.art + "'");
    // JPEG has no transparency, so places a painter leaves open need a solid ground. It has to be
    // laid before the painter runs, or it would wipe the picture.
    if (e.kind == "jpeg") canvas.clear(hex("#ffffff"));
    it->second(canvas, e);
}

// Tells whether an art name exists for a kind without drawing anything. Pictures are checked
// against the painter table, while the names of sheets, effects and songs are listed here by hand,
// so a new one is reported as unknown until it is added.
bool knownArt(const std::string& kind, const std::string& art) {
    static const std::set<std::string> sheets{"fish", "home_dolphin", "dira_zidar",
                                              "dira", "dolphin",      "language_flags"};
    // The last seven names are also the instruments that instrument() can draw, so a new
    // instrument touches both places.
    static const std::set<std::string> effects{
        "click",   "tap",   "tap_poster",     "tap_bubble",   "bubble_burst", "card_flip", "fish_caught",
        "correct", "wrong", "level_complete", "pickup_piece", "pickup",       "cowbell",   "tambourine",
        "fart",    "drum",  "kazoo",          "bicyclebell",  "trumpet"};
    static const std::set<std::string> songs{"theme", "bear_went_over_the_mountain", "frere_jacques",
                                             "itsy_bitsy_spider", "twinkle_twinkle"};
    // The three picture kinds share one table, so this confirms that a painter exists, not that it
    // suits the kind.
    if (kind == "image" || kind == "jpeg" || kind == "mask") return painters().count(art) > 0;
    if (kind == "sheet") return sheets.count(art) > 0;
    if (kind == "font") return art == "bitmap_font";
    if (kind == "sound") return effects.count(art) > 0;
    if (kind == "song") return songs.count(art) > 0;
    if (kind == "video") return art == "song_video";
    // Speech accepts every art name, and a kind not handled above gives false.
    return kind == "speech";
}

} // namespace assetgen
