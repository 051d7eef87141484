// SPDX-License-Identifier: GPL-3.0-or-later
// Sprite sheets: frame layouts, the sheet modules beside the pictures, and the frames' art.
// Several frame numbers may share one rectangle: a repeated picture is stored once.
#include "art.h"
#include "characters.h"
#include "util.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

namespace assetgen {

namespace {
using CellArt = std::function<void(Canvas& c, float w, float h)>; // draws one picture at (0, 0)

// One stored picture. art draws the whole srcW x srcH picture, and makeSheet copies the w x h part
// that starts at (offX, offY) to (x, y) in the sheet. Without trimming, w and h equal srcW and
// srcH and both offsets are 0.
struct Cell {
    int x, y, w, h; // rectangle in the sheet, base pixels
    int srcW, srcH; // the untrimmed picture
    int offX = 0, offY = 0;
    CellArt art;
};

// The result of each layout function. cells holds the pictures to draw, and layout.frames the
// names that point at them, so a picture shown in many frames is drawn once per scale. A cell has
// to be added before a frame can refer to it, because frame() copies its rectangle.
struct Plan {
    SheetLayout layout;
    std::vector<Cell> cells;
};

// Pads with zeros on the left: pad(7, 4) is "0007". A number longer than width stays whole, since
// max keeps the count from going negative before the cast to size_t.
std::string pad(int n, int width) {
    std::string s = std::to_string(n);
    return std::string(static_cast<size_t>(std::max(0, width - static_cast<int>(s.size()))), '0') + s;
}

// Fills the cells row by row. With 8 columns and a pitch of 127, cell 9 is in column 1 of row 1,
// at (129, 129). art(i) is called here at once, but the CellArt it returns runs later and must own
// whatever it uses.
void grid(Plan& plan, int count, int cols, int x0, int y0, int pitchX, int pitchY, int w, int h,
          const std::function<CellArt(int)>& art) {
    for (int i = 0; i < count; ++i)
        plan.cells.push_back({x0 + (i % cols) * pitchX, y0 + (i / cols) * pitchY, w, h, w, h, 0, 0, art(i)});
}

// Gives an existing cell a name; an index out of range throws from at(). The order of these calls
// matters, because sheetModule numbers the frames in it, starting from 1.
void frame(Plan& plan, const std::string& name, int cell) {
    const Cell& c = plan.cells.at(static_cast<size_t>(cell));
    SheetFrame f{name, c.x, c.y, c.w, c.h};
    if (c.w != c.srcW || c.h != c.srcH || c.offX || c.offY) {
        f.trimmed = true;
        f.sourceX = c.offX, f.sourceY = c.offY, f.sourceW = c.srcW, f.sourceH = c.srcH;
    }
    plan.layout.frames.push_back(f);
}

// [SECTION] Dira of the HUD: 75 frames of 125 x 125 on 40 pictures.
Plan diraPlan() {
    Plan p;
    // Eight columns and five rows with a 2 pixel margin: 2 + 8 * 127 = 1018 and 2 + 5 * 127 = 637.
    // planFor compares the size with the manifest, so a change to the grid must be made in both
    // places.
    p.layout.contentW = 1018, p.layout.contentH = 637;
    grid(p, 40, 8, 2, 2, 127, 127, 125, 125, [](int i) -> CellArt {
        Pose pose;
        if (i < 15) { // idle: a wave and a blink in the middle
            // t runs from 0 to 1 inclusive, so the first and last idle pictures are both at rest.
            float t = i / 14.0f;
            pose.bob = -std::sin(t * kPi) * 3;
            pose.swing = std::sin(t * kPi);
            pose.eye = (i == 7) ? 0 : (i == 6 || i == 8) ? 0.5f : 1;
        } else if (i < 27) { // smile grows in
            // Starts at 1/12 in picture 15 and reaches 1 in picture 26; the neutral face is
            // already the last idle picture.
            pose.smile = (i - 14) / 12.0f;
            pose.swing = pose.smile * 0.6f;
            pose.bob = -pose.smile * 2;
        } else { // talk: the mouth opens and shuts
            int k = i - 27;
            // The mouth is shut at k = 0, 4, 8 and 12 and widest halfway between, so the talk
            // starts and ends with it closed.
            pose.mouth = std::abs(std::sin(k * kPi / 4.0f));
            pose.bob = -pose.mouth;
        }
        // The pose is captured by value because the drawing runs long after this call has
        // returned.
        return [pose](Canvas& c, float w, float h) { drawDira(c, w / 2, h / 2 + 10, 122, pose); };
    });
    for (int i = 0; i < 42; ++i) {
        // Plays pictures 0 to 14 and then back: q = 15 shows 13 and q = 27 shows 1, so neither end
        // is shown twice in a row when the round of 28 repeats.
        int q = i % 28;
        frame(p, "Dira/idle_" + pad(i, 4), q < 15 ? q : 28 - q);
    }
    // Frame 11 reaches picture 26, the full smile, and the rest hold it.
    for (int i = 0; i < 20; ++i)
        frame(p, "Dira/smile_" + pad(i, 4), 15 + std::min(i, 11));
    for (int i = 0; i < 13; ++i)
        frame(p, "Dira/talk_" + pad(i, 4), 27 + i);
    return p;
}

// [SECTION] Dolphin of the HUD: blink 1-26, smile 27-70, swim 71-114, talk 115-127.
Plan dolphinPlan() {
    Plan p;
    // Seven columns and seven rows: 2 + 7 * 142 = 996 and 2 + 7 * 122 = 856. The pictures are 0-7
    // blink, 8-19 smile, 20-35 swim and 36-48 talk, and the frame loops below rely on these
    // ranges.
    p.layout.contentW = 996, p.layout.contentH = 856;
    grid(p, 49, 7, 2, 2, 142, 122, 140, 120, [](int i) -> CellArt {
        Pose pose;
        if (i < 8) {
            static const float eye[8] = {1, 0.8f, 0.5f, 0.2f, 0, 0.2f, 0.5f, 0.8f};
            pose.eye = eye[i];
        } else if (i < 20) {
            pose.smile = (i - 7) / 12.0f;
            pose.tilt = -pose.smile * 6;
        } else if (i < 36) {
            // Dividing by 16, the number of swim pictures, makes the step from the last picture
            // back to the first as large as the others.
            float t = (i - 20) / 16.0f * 2 * kPi;
            pose.swing = std::sin(t);
            pose.bob = std::cos(t) * 3;
            pose.tilt = std::sin(t) * 4;
        } else {
            pose.mouth = std::abs(std::sin((i - 36) * kPi / 4.0f));
        }
        return [pose](Canvas& c, float w, float h) { drawDolphin(c, w / 2, h / 2, 132, pose); };
    });
    // Picture 0 has the eye open. Frames 9 to 16 run through pictures 0 to 7, which makes one
    // blink in the 26 frames.
    for (int i = 0; i < 26; ++i)
        frame(p, "Dolphin/blink_" + pad(i, 4), i >= 9 && i < 17 ? i - 9 : 0);
    // Each picture lasts two frames until frame 22 reaches picture 19, which is then held.
    for (int i = 0; i < 44; ++i)
        frame(p, "Dolphin/smile_" + pad(i, 4), 8 + std::min(i / 2, 11));
    for (int i = 0; i < 44; ++i)
        frame(p, "Dolphin/swim_" + pad(i, 4), 20 + i % 16);
    for (int i = 0; i < 13; ++i)
        frame(p, "Dolphin/talk_" + pad(i, 4), 36 + i);
    return p;
}

// [SECTION] Fish of the home screen: 40 trimmed frames of an 88 x 88 picture.
Plan fishPlan() {
    Plan p;
    p.layout.contentW = 247, p.layout.contentH = 864;
    // first is the number of the kind's first frame: blue-fish runs from 00001 to 00010, fat-fish
    // from 00000 to 00009.
    struct Group {
        const char* kind;
        int first;
    } groups[] = {{"blue-fish", 1}, {"fat-fish", 0}, {"green-fish2", 1}, {"green-fish", 0}};
    // Counts on across the groups. One cell is added per slot, so slot is also the cell's index in
    // the call to frame.
    int slot = 0;
    for (auto& g : groups) {
        for (int k = 0; k < 10; ++k, ++slot) {
            std::string kind = g.kind;
            float phase = k * 2 * kPi / 10;
            CellArt art = [kind, phase](Canvas& c, float w, float h) {
                drawFish(c, kind, w / 2, h / 2, 88, phase);
            };
            // Trim to the picture's visible pixels, measured at base resolution with a pixel to spare.
            Canvas probe(88, 88, 1);
            art(probe, 88, 88);
            auto b = probe.alphaBounds();
            // Grows the bounds by a pixel on each side without leaving the picture: visible pixels
            // from x = 10 with width 60 give x0 = 9 and w = 71 - 9 = 62.
            int x0 = std::max(0, b.x - 1), y0 = std::max(0, b.y - 1);
            int w = std::min(88, b.x + b.w + 1) - x0, h = std::min(88, b.y + b.h + 1) - y0;
            // Slots are 82 x 61 apart, so a frame of at most 80 x 59 keeps 2 pixels clear of the
            // next one.
            if (w > 80 || h > 59) throw std::runtime_error("fish frame too large for its slot");
            p.cells.push_back({1 + (slot % 3) * 82, 2 + (slot / 3) * 61, w, h, 88, 88, x0, y0, art});
            frame(p, kind + "_" + pad(g.first + k, 5), slot);
        }
    }
    return p;
}

// [SECTION] Dolphin of the home screen: 30 frames of 153 x 145.
Plan homeDolphinPlan() {
    Plan p;
    p.layout.contentW = 777, p.layout.contentH = 884;
    // Cell i shows the picture numbered n(i), named as the frame list below lays them out.
    auto number = [](int i) { return i == 0 ? 0 : i == 1 ? 13 : i < 14 ? i - 1 : i; };
    // Capturing number by reference works because grid calls this lambda before it returns; the
    // inner one lives on and copies its pose.
    grid(p, 30, 5, 2, 2, 155, 147, 153, 145, [&](int i) -> CellArt {
        // The pose follows the picture's number, not the cell: cell 1 shows 13, cell 2 shows 1 and
        // cell 13 shows 12. The names given below must keep the same mapping.
        int n = number(i);
        Pose pose;
        if (n < 14) {
            float t = n / 14.0f * 2 * kPi;
            pose.bob = -std::abs(std::sin(t)) * 10;
            pose.tilt = std::cos(t) * -12;
            pose.swing = std::sin(2 * t);
            pose.smile = 0.5f;
        } else {
            pose.mouth = std::abs(std::sin((n - 14) * kPi / 4.0f));
            pose.swing = std::sin(n * 0.8f) * 0.3f;
        }
        return [pose](Canvas& c, float w, float h) { drawDolphin(c, w / 2, h / 2 + 6, 150, pose); };
    });
    frame(p, "Dolphin/play_00000", 0);
    frame(p, "Dolphin/play_00013", 1);
    for (int i = 1; i <= 12; ++i)
        frame(p, "Dolphin/play_" + pad(i, 5), i + 1);
    for (int i = 14; i <= 29; ++i)
        frame(p, "Dolphin/talk_" + pad(i, 5), i);
    return p;
}

// [SECTION] Dira and Zidar of the home screen: 13 frames of 250 x 250.
Plan diraZidarPlan() {
    Plan p;
    p.layout.contentW = 1010, p.layout.contentH = 1010;
    grid(p, 13, 4, 2, 2, 252, 252, 250, 250, [](int i) -> CellArt {
        float t = i / 13.0f * 2 * kPi;
        Pose dira, zidar;
        // One follows the sine and the other the cosine, so one figure is at the height of its hop
        // while the other is at rest.
        dira.bob = -std::abs(std::sin(t)) * 8;
        dira.swing = std::sin(t);
        dira.smile = 0.7f;
        zidar.bob = -std::abs(std::cos(t)) * 6;
        zidar.swing = std::cos(t);
        zidar.smile = 0.5f;
        return [dira, zidar](Canvas& c, float w, float h) {
            // Drawn first, so that Dira covers Zidar where the two overlap.
            drawZidar(c, w * 0.66f, h * 0.62f, 120, zidar);
            drawDira(c, w * 0.36f, h * 0.5f, 160, dira);
        };
    });
    for (int i = 0; i < 13; ++i)
        frame(p, "dira_zidar_" + pad(i, 5), i);
    return p;
}

// [SECTION] The language screen's flag bubbles.
void flag(Canvas& c, const std::string& code, float x, float y, float w, float h) {
    // Later fills cover earlier ones, so in the last branch the narrow blue cross has to follow
    // the white one. Any code other than "da" and "se" takes that branch.
    Color red = hex("#c8102e"), white = hex("#ffffff");
    if (code == "da") {
        c.fill(rect(x, y, w, h), red);
        c.fill(rect(x + w * 0.32f, y, w * 0.12f, h), white);
        c.fill(rect(x, y + h * 0.43f, w, h * 0.14f), white);
    } else if (code == "se") {
        c.fill(rect(x, y, w, h), hex("#006aa7"));
        c.fill(rect(x + w * 0.31f, y, w * 0.14f, h), hex("#fecc02"));
        c.fill(rect(x, y + h * 0.41f, w, h * 0.18f), hex("#fecc02"));
    } else {
        c.fill(rect(x, y, w, h), hex("#ba0c2f"));
        c.fill(rect(x + w * 0.28f, y, w * 0.18f, h), white);
        c.fill(rect(x, y + h * 0.38f, w, h * 0.24f), white);
        c.fill(rect(x + w * 0.32f, y, w * 0.1f, h), hex("#00205b"));
        c.fill(rect(x, y + h * 0.44f, w, h * 0.12f), hex("#00205b"));
    }
}

Plan languagePlan() {
    Plan p;
    p.layout.contentW = 256, p.layout.contentH = 256;
    // The cells are 89 x 90, so the next ones start at 2 + 89 + 2 = 93 and 2 + 90 + 2 = 94, with a
    // gap of 2.
    const std::pair<const char*, Pt> bubbles[] = {{"da", {2, 2}}, {"no", {2, 94}}, {"se", {93, 2}}};
    for (auto& [code, at] : bubbles) {
        std::string cc = code;
        p.cells.push_back(
            {static_cast<int>(at.x), static_cast<int>(at.y), 89, 90, 89, 90, 0, 0,
             [cc](Canvas& c, float w, float h) {
                 Shape body =
                     unite(ellipse(w / 2, h * 0.44f, w / 2 - 2, h * 0.42f),
                           polygon({{w * 0.3f, h * 0.7f}, {w * 0.22f, h - 2}, {w * 0.52f, h * 0.8f}}));
                 c.fill(grow(body, 1), hex("#0d47a1"));
                 c.fill(body, hex("#ffffff"));
                 Shape inner = ellipse(w / 2, h * 0.44f, w / 2 - 12, h * 0.3f);
                 // A canvas of its own at c's scale lets the clipping change the flag's pixels
                 // without touching the bubble, and gives both the same pixel grid.
                 Canvas flagArt(static_cast<int>(w), static_cast<int>(h), c.scale());
                 flag(flagArt, cc, 10, h * 0.14f, w - 20, h * 0.6f);
                 // Clip the flag to the bubble's inside.
                 for (int y = 0; y < flagArt.height(); ++y)
                     for (int x = 0; x < flagArt.width(); ++x) {
                         float px = (x + 0.5f) / c.scale(), py = (y + 0.5f) / c.scale();
                         float cover = std::clamp(0.5f - inner.d(px, py) * c.scale(), 0.0f, 1.0f);
                         auto v = flagArt.pixel(x, y);
                         // Alpha is scaled together with the colours, as premultiplied pixels
                         // require.
                         for (auto& ch : v)
                             ch *= cover;
                         flagArt.setPixel(x, y, v);
                     }
                 c.drawCanvas(flagArt, 0, 0);
                 c.stroke(inner, 2, hex("#0d47a1"));
             }});
        frame(p, std::string("bubble-") + code, static_cast<int>(p.cells.size()) - 1);
    }
    return p;
}

// [SECTION] Bitmap font "pelko_script": one frame per character, all as high as the "1".
Plan fontPlan(const Entry& e) {
    Plan p;
    p.layout.contentW = e.width, p.layout.contentH = e.height;
    int gh = e.params.value("glyphHeight", 44);
    std::string chars = e.params.value("characters", std::string("ABC"));
    float size = gh * 0.72f;
    int x = 2, y = 2;
    for (char ch : chars) {
        // char may be signed, so without the cast a byte from 128 up could compare as negative and
        // slip through.
        if (static_cast<unsigned char>(ch) >= 128)
            throw std::runtime_error("bitmap font glyphs must be single bytes");
        std::string s(1, ch);
        int w = static_cast<int>(std::ceil(textWidth(s, size))) + 4;
        // Starts a new row when the glyph and its 2 pixel margin would pass the right edge. The
        // height is checked after that, for the row the glyph really lands in.
        if (x + w + 2 > e.width) x = 2, y += gh + 2;
        if (y + gh + 2 > e.height) throw std::runtime_error("the glyphs do not fit into the font sheet");
        p.cells.push_back({x, y, w, gh, w, gh, 0, 0, [s, size](Canvas& c, float cw, float chh) {
                               c.text(s, cw / 2, chh / 2, size, hex("#ffffff"), 0, size * 0.08f,
                                      hex("#6a1b9a"));
                           }});
        // Lower-case letters get an underscore: "a" becomes "_a", while "A" stays "A".
        frame(p, ch >= 'a' && ch <= 'z' ? "_" + s : s, static_cast<int>(p.cells.size()) - 1);
        x += w + 2;
    }
    return p;
}

// The kind "font" wins over art; otherwise art selects the layout function, and just that one is
// run. The checks against the manifest come before makeSheet writes anything, so a mismatch leaves
// the existing files alone.
Plan planFor(const Entry& e) {
    static const std::map<std::string, Plan (*)()> plans{{"dira", diraPlan},
                                                         {"dolphin", dolphinPlan},
                                                         {"fish", fishPlan},
                                                         {"home_dolphin", homeDolphinPlan},
                                                         {"dira_zidar", diraZidarPlan},
                                                         {"language_flags", languagePlan}};
    Plan p;
    if (e.kind == "font")
        p = fontPlan(e);
    else if (auto it = plans.find(e.art); it != plans.end())
        p = it->second();
    else
        throw std::runtime_error("no sheet layout '" + e.art + "'");
    if (p.layout.contentW != e.width || p.layout.contentH != e.height)
        throw std::runtime_error("sheet layout is " + std::to_string(p.layout.contentW) + "x" +
                                 std::to_string(p.layout.contentH) + ", the manifest says " +
                                 std::to_string(e.width) + "x" + std::to_string(e.height));
    // The frame count is optional in the manifest and counts names, not stored pictures: the
    // "dira" sheet has 75 frames on 40 cells.
    if (e.raw.contains("frames") && e.raw["frames"].get<size_t>() != p.layout.frames.size())
        throw std::runtime_error("sheet has " + std::to_string(p.layout.frames.size()) +
                                 " frames, the manifest says " +
                                 std::to_string(e.raw["frames"].get<size_t>()));
    return p;
}

// Writes under a temporary name and renames it, so an interruption in the middle leaves the final
// name untouched. The inner block closes the stream before the rename.
void writeText(const fs::path& file, const std::string& text) {
    fs::path part = file;
    part += ".part";
    {
        std::ofstream out(part);
        if (!out) throw std::runtime_error("cannot write " + file.string());
        out << text;
    }
    fs::rename(part, file);
}
} // namespace

SheetLayout sheetLayout(const Entry& e) {
    return planFor(e).layout;
}

// Turns base pixels into those of one variant by multiplying each length by factor. The source
// fields appear just for trimmed frames, and frameIndex maps a name to its position counted from
// 1.
nlohmann::json sheetModule(const SheetLayout& layout, int factor) {
    nlohmann::json frames = nlohmann::json::array(), index = nlohmann::json::object();
    int n = 0;
    for (auto& f : layout.frames) {
        nlohmann::json j{
            {"x", f.x * factor}, {"y", f.y * factor}, {"width", f.w * factor}, {"height", f.h * factor}};
        if (f.trimmed) {
            j["sourceX"] = f.sourceX * factor;
            j["sourceY"] = f.sourceY * factor;
            j["sourceWidth"] = f.sourceW * factor;
            j["sourceHeight"] = f.sourceH * factor;
        }
        frames.push_back(j);
        index[f.name] = ++n;
    }
    return {{"sheet",
             {{"frames", frames},
              {"sheetContentWidth", layout.contentW * factor},
              {"sheetContentHeight", layout.contentH * factor}}},
            {"frameIndex", index}};
}

void makeSheet(const Entry& e, const std::string& outDir) {
    Plan plan = planFor(e);
    fs::path out(outDir);
    for (int i = 0; i < 3; ++i) {
        // Scales 1, 2 and 4, so kVariantSuffixes must list its suffixes in that order.
        int f = 1 << i;
        Canvas sheet(plan.layout.contentW, plan.layout.contentH, static_cast<float>(f));
        for (auto& cell : plan.cells) {
            // Each picture is drawn afresh at the sheet's scale, not enlarged, and on its own
            // canvas, so what reaches past its edge cannot spill into a neighbour.
            Canvas src(cell.srcW, cell.srcH, static_cast<float>(f));
            cell.art(src, static_cast<float>(cell.srcW), static_cast<float>(cell.srcH));
            for (int y = 0; y < cell.h * f; ++y)
                for (int x = 0; x < cell.w * f; ++x)
                    sheet.setPixel(cell.x * f + x, cell.y * f + y,
                                   src.pixel(cell.offX * f + x, cell.offY * f + y));
        }
        std::string rel = variantPath(e.path, kVariantSuffixes[static_cast<size_t>(i)]);
        sheet.savePng((out / (rel + ".part")).string());
        fs::rename(out / (rel + ".part"), out / rel);
    }
    // The modules are written after the three pictures are in place. Without "modules" there is a
    // single one, in base pixels.
    if (e.raw.contains("modules")) {
        for (auto& [suffix, module] : e.raw["modules"].items()) {
            // Any suffix other than "@4" and "@2" means base pixels.
            int f = suffix == "@4" ? 4 : suffix == "@2" ? 2 : 1;
            nlohmann::json m = sheetModule(plan.layout, f);
            // The largest flag module records the artwork's own untrimmed size as well.
            if (e.art == "language_flags" && f == 4)
                for (auto& fr : m["sheet"]["frames"])
                    fr.update({{"sourceX", 0}, {"sourceY", 0}, {"sourceWidth", 356}, {"sourceHeight", 359}});
            writeText(out / module.get<std::string>(), m.dump(1) + "\n");
        }
    } else {
        writeText(out / e.raw["module"].get<std::string>(), sheetModule(plan.layout, 1).dump(1) + "\n");
    }
}

} // namespace assetgen
