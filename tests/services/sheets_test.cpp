// SPDX-License-Identifier: GPL-3.0-or-later
// Sheet modules (loading, bad data, the picture variant), the animation sets made on them, and the
// bitmap font that lays its glyphs out from one.
#include "app/services/animation_sets.h"
#include "app/services/sheets.h"
#include "tests/services/core_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

using namespace engine;
using namespace app::services;
using core_testing::CoreRun;
using core_testing::TempAssets;
namespace fs = std::filesystem;

namespace {

// Frame 2 is stored trimmed: 6x8 points cut from a 12x10 picture at offset 3,1. Frame indices
// count from 1, and two names may share a frame, as the last two do here.
const char* kTrimmed = R"({
  "sheet": {"frames": [{"x": 0, "y": 0, "width": 20, "height": 10},
                       {"x": 20, "y": 0, "width": 6, "height": 8,
                        "sourceX": 3, "sourceY": 1, "sourceWidth": 12, "sourceHeight": 10}],
            "sheetContentWidth": 40, "sheetContentHeight": 10},
  "frameIndex": {"Fish/swim_0000": 1, "Fish/swim_0001": 2, "Fish/swim_0002": 2}
})";

} // namespace

TEST(SheetModules, AModuleIsLoadedOnceAndReadAfreshAfterItIsUnloaded) {
    TempAssets assets;
    assets.writeText("images/menu/fish_frames.json", kTrimmed);
    assets.writePicture("images/menu/fish_frames.png", 40, 10);
    // Exactly twice the 40x10 sheet in both directions, so the base rectangles fit it once
    // multiplied by 2.
    assets.writePicture("images/menu/fish_frames@2.png", 80, 20);
    CoreRun run(assets.root().string());

    auto m = loadSheetModule(run.app(), "images/menu/fish_frames");
    ASSERT_TRUE(m);
    // A reference into the module, so m has to outlive d.
    const SheetDescription& d = m->getSheet();
    ASSERT_EQ(d.frames.size(), 2u);
    EXPECT_EQ(d.sheetContentWidth, 40);
    EXPECT_FALSE(d.frames[0].trimmed);
    EXPECT_TRUE(d.frames[1].trimmed);
    // The point size of a trimmed frame is that of the untrimmed picture, 12, not the 6 points
    // actually stored.
    EXPECT_EQ(d.frames[1].pointWidth(), 12);
    EXPECT_EQ(d.frames[1].sourceX, 3);
    EXPECT_EQ(m->getFrameIndex("Fish/swim_0002"), 2); // a repeated picture is stored once
    EXPECT_EQ(m->getFrameIndex("Fish/jump_0000"), std::nullopt);
    EXPECT_EQ(loadSheetModule(run.app(), "images/menu/fish_frames"), m);

    // The denser picture is read, the base rectangles scaled to it.
    run.rt().images().setVariantFactor(2);
    // The base path is passed although the variant is wanted: the factor set above selects the @2
    // file. The scale follows from the widths, 80 pixels over 40 points.
    SheetPtr sheet = newImageSheet(run.app(), "images/menu/fish_frames.png", *m);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->bitmap->width(), 80);
    EXPECT_DOUBLE_EQ(sheet->pixelScale(), 2);

    // The file changes while its module is still loaded, so the next load must return the old
    // object. Only after the unload may the name "one", which exists just in the new text, be
    // found.
    assets.writeText("images/menu/fish_frames.json", R"({"sheet": {"frames": [{"x": 0, "y": 0, "width": 5,
        "height": 5}], "sheetContentWidth": 40, "sheetContentHeight": 10}, "frameIndex": {"one": 1}})");
    EXPECT_EQ(loadSheetModule(run.app(), "images/menu/fish_frames"), m);
    unloadSheetModule(run.app(), "images/menu/fish_frames");
    auto fresh = loadSheetModule(run.app(), "images/menu/fish_frames");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->getFrameIndex("one"), 1);
}

TEST(SheetModules, ModulesThatAreNotValidDataAreLoggedAndSkipped) {
    const std::string frame = R"({"x": 0, "y": 0, "width": 4, "height": 4})";
    // Builds a module text from raw JSON pieces, so a case can put any token in any place. The
    // size is split at its comma and pasted in unquoted, which lets "8.5, 8" give a fractional
    // width; the space left before the second number is harmless in JSON.
    auto module = [](const std::string& frames, const std::string& index, const std::string& size = "8, 8") {
        const auto comma = size.find(',');
        return R"({"sheet": {"frames": [)" + frames + R"(], "sheetContentWidth": )" + size.substr(0, comma) +
               R"(, "sheetContentHeight": )" + size.substr(comma + 1) + R"(}, "frameIndex": )" + index + "}";
    };
    // Most entries break one rule of an otherwise valid module. The rules seen here: at least one
    // frame, whole numbers that fit, no negative position, no zero size, and frames inside the
    // sheet (6 + 4 exceeds 8). The source fields come together or not at all, and indices run from
    // 1 to the frame count, so with one frame both 0 and 2 fail. The last entry nests 100000
    // arrays, a depth that could exhaust the stack of a recursive parser.
    const std::string bad[] = {
        "",
        "not json at all",
        "[1, 2, 3]",
        R"({"frameIndex": {}})",
        R"({"sheet": [], "frameIndex": {}})",
        module("", "{}"),
        module(R"({"x": 0, "y": 0, "width": 4})", R"({"a": 1})"),
        module(R"({"x": 0.5, "y": 0, "width": 4, "height": 4})", R"({"a": 1})"),
        module(R"({"x": -1, "y": 0, "width": 4, "height": 4})", R"({"a": 1})"),
        module(R"({"x": "0", "y": 0, "width": 4, "height": 4})", R"({"a": 1})"),
        module(R"({"x": 1e300, "y": 0, "width": 4, "height": 4})", R"({"a": 1})"),
        module(R"({"x": 0, "y": 0, "width": 0, "height": 4})", R"({"a": 1})"),
        module(R"({"x": 6, "y": 0, "width": 4, "height": 4})", R"({"a": 1})"), // beyond the sheet
        module(R"({"x": 0, "y": 0, "width": 4, "height": 4, "sourceX": 1})", R"({"a": 1})"),
        module(frame, R"({"a": 0})"),
        module(frame, R"({"a": 2})"),
        module(frame, R"({"a": "1"})"),
        module(frame, R"([1])"),
        module(frame, R"({"a": 1})", "0, 8"),
        module(frame, R"({"a": 1})", "8.5, 8"),
        std::string(100000, '[') + std::string(100000, ']'),
    };
    TempAssets assets;
    CoreRun run(assets.root().string());
    int n = 0;
    for (const std::string& text : bad) {
        // Each text gets a path of its own, because a failure is logged once a run for each path
        // and a reused one would spoil the count below.
        const std::string path = "images/bad/sheet" + std::to_string(++n);
        assets.writeText(path + ".json", text);
        EXPECT_EQ(loadSheetModule(run.app(), path), nullptr) << text.substr(0, 200);
        // The tab ends the path in the message, so "sheet1" can't be taken for "sheet10".
        EXPECT_EQ(run.logCount("Sheet module not loaded: " + path + "\t"), 1) << text.substr(0, 200);
        // A refused module must not stay registered as loaded.
        EXPECT_FALSE(run.app().modules().loaded(path));
    }
    EXPECT_EQ(loadSheetModule(run.app(), "images/bad/missing"), nullptr);
    EXPECT_EQ(run.logCount("Sheet module not loaded: images/bad/missing\t"), 1);
    // rfind with position 0 can match only at the start, so this checks that the newest log line
    // begins with "sheets:".
    EXPECT_EQ(run.logs().back().rfind("sheets:", 0), 0u);

    // The same frame with whole numbers written as decimals is fine.
    assets.writeText("images/good.json",
                     module(R"({"x": 0.0, "y": 0, "width": 4.0, "height": 4})", R"({"a": 1.0})"));
    // What counts is the value, not how it is written: 4.0 and index 1.0 pass where 0.5 was
    // refused above.
    EXPECT_NE(loadSheetModule(run.app(), "images/good"), nullptr);
}

// A screen that loads a module on every visit (an animation set unloads its module when it is
// disposed) must not log the same missing file on every visit; and a module that is no regular
// file (a FIFO with no writer, a folder) is refused at once instead of blocking the app.
TEST(SheetModules, AModuleThatCannotBeHadIsLoggedOnceARunAndNeverBlocks) {
    TempAssets assets;
    // This also creates the images folder, which mkfifo needs to exist. Mode 0600 lets the owner
    // open the FIFO, so its refusal doesn't come from file permissions.
    fs::create_directories(assets.root() / "images/folder.json");
    ASSERT_EQ(::mkfifo((assets.root() / "images/fifo.json").c_str(), 0600), 0);
    assets.writeText("images/broken.json", "{ broken");
    CoreRun run(assets.root().string());
    for (const char* path : {"images/missing", "images/folder", "images/fifo", "images/broken"}) {
        SCOPED_TRACE(path);
        for (int visit = 0; visit < 3; ++visit) {
            EXPECT_EQ(loadSheetModule(run.app(), path), nullptr);
            // Unloading between visits mimics a screen being left. The record of what was already
            // logged has to survive it, or the count below would be 3.
            unloadSheetModule(run.app(), path);
        }
        EXPECT_EQ(run.logCount(std::string("Sheet module not loaded: ") + path + "\t"), 1);
    }
}

namespace {

// One expected animation set. The path is given without the "_frames" ending that its sheet module
// carries.
struct SetCase {
    std::string path;
    int frames; // what its sheet must hold at least
    std::vector<SpriteSequence> sequences;
};

// Every set writes a sheet of just enough 8-point frames.
void writeSets(const TempAssets& assets, const std::vector<SetCase>& sets) {
    for (const SetCase& s : sets)
        assets.writeSheet(s.path + "_frames", s.frames, 8, 8);
}

} // namespace

TEST(AnimationSets, EachSetHasItsSequencesInOrder) {
    // A sequence reads name, first frame, frame count, milliseconds for one pass, and loop count,
    // where 0 repeats without end. The last frame used is start + count - 1, so dira's "talk" ends
    // at 63 + 13 - 1 = 75, the size of its sheet. The home dolphin asks for 30 frames although its
    // sequences end at 26. List order matters and need not follow frame order: the dolphin's
    // "swim" at 71 comes before its "smile" at 27.
    const std::vector<SetCase> sets = {
        {"images/hud/dira",
         75,
         {{"idle", 1, 42, 1500, 1}, {"smile", 43, 20, 1500, 1}, {"talk", 63, 13, 700, 0}}},
        {"images/hud/dolphin",
         127,
         {{"blink", 1, 26, 700, 1},
          {"swim", 71, 44, 700, 1},
          {"smile", 27, 44, 1500, 1},
          {"talk", 115, 13, 700, 0}}},
        {"images/menu/fish",
         40,
         {{"blue", 1, 10, 500, 0},
          {"green1", 11, 10, 500, 0},
          {"green2", 21, 10, 500, 0},
          {"fat", 31, 10, 500, 0}}},
        {"images/menu/home_dolphin", 30, {{"play", 1, 13, 600, 0}, {"talk", 14, 13, 600, 0}}},
        {"images/menu/dira_zidar", 13, {{"play", 1, 13, 500, 0}}},
    };
    TempAssets assets;
    writeSets(assets, sets);
    CoreRun run(assets.root().string());
    for (const SetCase& s : sets) {
        auto set = requireAnimationSet(run.app(), s.path);
        const auto& got = set->sequences();
        // Stops here on a different length, since the loop indexes both lists by the same i.
        ASSERT_EQ(got.size(), s.sequences.size()) << s.path;
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].name, s.sequences[i].name) << s.path;
            EXPECT_EQ(got[i].start, s.sequences[i].start) << s.path << " " << got[i].name;
            EXPECT_EQ(got[i].count, s.sequences[i].count) << s.path << " " << got[i].name;
            EXPECT_EQ(got[i].time, s.sequences[i].time) << s.path << " " << got[i].name;
            EXPECT_EQ(got[i].loopCount, s.sequences[i].loopCount) << s.path << " " << got[i].name;
        }
        auto sprite = set->newSprite();
        ASSERT_TRUE(sprite) << s.path;
        EXPECT_EQ(sprite->sequence(), s.sequences.front().name); // the first one, not playing
        EXPECT_FALSE(sprite->isPlaying());
        // A new sprite is already on the stage, so a caller has to remove it and not merely drop
        // its pointer.
        EXPECT_EQ(sprite->parent(), &run.rt().stage());
    }
    // An unknown set name throws, whereas a known set whose sheet can't be used gives null
    // sprites.
    EXPECT_THROW(requireAnimationSet(run.app(), "images/menu/shark"), ProgrammingError);
}

TEST(AnimationSets, SpritesShareTheSetsSheetUntilItIsDisposedAndLoadedAgain) {
    TempAssets assets;
    assets.writeSheet("images/menu/dira_zidar_frames", 13, 8, 8);
    CoreRun run(assets.root().string());
    const std::string path = "images/menu/dira_zidar";

    auto set = requireAnimationSet(run.app(), path);
    EXPECT_EQ(requireAnimationSet(run.app(), path), set);
    auto a = set->newSprite(), b = set->newSprite();
    EXPECT_EQ(a->sheet(), b->sheet());
    // A weak pointer doesn't keep the sheet alive, so it can show later whether the last owner has
    // let go.
    std::weak_ptr<const ImageSheet> sheet = a->sheet();

    // As the home screen's destroy step does: sprites first, then the set, then its module.
    a->removeSelf();
    b->removeSelf();
    // removeSelf takes a sprite off the stage, but these local pointers would still keep it, and
    // the sheet with it, alive.
    a.reset();
    b.reset();
    set->dispose();
    app::unrequire(run.app(), path);
    set.reset();
    EXPECT_TRUE(sheet.expired());
    // Disposing of the set unloads its sheet module too, so the set required below has to load it
    // again.
    EXPECT_FALSE(run.app().modules().loaded(path + "_frames"));

    auto again = requireAnimationSet(run.app(), path);
    auto c = again->newSprite();
    ASSERT_TRUE(c);
    EXPECT_TRUE(c->sheet());
}

TEST(AnimationSets, APlayOnceSequenceHoldsItsLastFrame) {
    TempAssets assets;
    assets.writeSheet("images/hud/dira_frames", 75, 8, 8);
    CoreRun run(assets.root().string());
    auto dira = requireAnimationSet(run.app(), "images/hud/dira")->newSprite();
    dira->setSequence("idle");
    dira->play();
    run.rt().advance(4000); // well past its 1500 ms
    EXPECT_EQ(dira->sequence(), "idle");
    // The position within the sequence and the frame in the sheet agree here only because "idle"
    // starts at frame 1: 1 + 42 - 1 = 42.
    EXPECT_EQ(dira->frameInSequence(), 42);
    EXPECT_EQ(dira->frame(), 42);
    run.rt().advance(1000);
    EXPECT_EQ(dira->frame(), 42);
    dira->setSequence("talk"); // until a caller changes the sequence
    dira->play();
    // More than seven passes of 700 ms, so a sequence that played only once would have stopped by
    // now.
    run.rt().advance(5000);
    EXPECT_EQ(dira->sequence(), "talk");
    EXPECT_TRUE(dira->isPlaying()); // loops for ever
    EXPECT_GE(dira->frame(), 63);
}

// Three ways to have no usable sheet: too few frames, broken JSON and no file at all. In the
// first, "blink" and "smile" would fit into 100 frames, yet the whole set is refused. Requiring
// the set still succeeds each time, so callers must check newSprite for null.
TEST(AnimationSets, ASetWithoutAUsableSheetMakesNoSprites) {
    TempAssets assets;
    assets.writeSheet("images/hud/dolphin_frames", 100, 8, 8); // fewer than its 127 frames
    assets.writeText("images/menu/fish_frames.json", "{ broken");
    CoreRun run(assets.root().string());
    for (const char* path : {"images/hud/dolphin", "images/menu/fish", "images/menu/home_dolphin"}) {
        auto set = requireAnimationSet(run.app(), path);
        EXPECT_EQ(set->newSprite(), nullptr) << path;
        EXPECT_FALSE(set->imageSheet()) << path;
    }
    // One message, although both newSprite and imageSheet were asked for above.
    EXPECT_EQ(run.logCount("Sheet too short for its animations: images/hud/dolphin_frames\t100\t"), 1);
    EXPECT_EQ(run.logCount("Sheet module not loaded: images/menu/fish_frames"), 1);
    EXPECT_EQ(run.logCount("Sheet module not loaded: images/menu/home_dolphin_frames"), 1);
}

namespace {

// Glyphs 40 points high (the base height) of different widths.
void writeFont(const TempAssets& assets, const std::string& name, int oneHeight = 40) {
    const engine::Json frames = engine::Json::array({
        {{"x", 0}, {"y", 0}, {"width", 20}, {"height", oneHeight}},
        {{"x", 20}, {"y", 0}, {"width", 30}, {"height", 40}},
        {{"x", 50}, {"y", 0}, {"width", 10}, {"height", 40}},
        {{"x", 60}, {"y", 0}, {"width", 24}, {"height", 40}},
    });
    // Lower-case letters are filed under a leading underscore, so "a" is looked up as "_a", while
    // capitals and digits keep their plain names.
    const engine::Json module = {
        {"sheet", {{"frames", frames}, {"sheetContentWidth", 84}, {"sheetContentHeight", 80}}},
        {"frameIndex", {{"1", 1}, {"_a", 2}, {"_b", 3}, {"C", 4}}}};
    assets.writeText("images/fonts/" + name + ".json", module.dump());
    assets.writePicture("images/fonts/" + name + ".png", 84, 80);
}

struct Glyph {
    int frame;
    double x, scale;
};

// Reads back the laid-out glyphs in child order, which is text order. The cast is unchecked and
// relies on every child being an Image. EXPECT is used because ASSERT needs a function that
// returns void.
std::vector<Glyph> glyphs(const Group& text) {
    std::vector<Glyph> out;
    for (const auto& c : text.children()) {
        const auto& img = static_cast<const Image&>(*c);
        EXPECT_EQ(img.y, 0);
        EXPECT_EQ(img.xScale, img.yScale);
        out.push_back({img.frame(), img.x, img.xScale});
    }
    return out;
}

} // namespace

TEST(BitmapFont, GlyphsAreCentredOnThePenAndScaledToTheTextSize) {
    TempAssets assets;
    writeFont(assets, "pelko_script");
    CoreRun run(assets.root().string());
    auto text = run.font().newText("ab C", 20);
    EXPECT_EQ(text->textSize, 20);
    EXPECT_EQ(text->fontName, "pelko_script");
    const auto g = glyphs(*text);
    // Four characters but three children: a space only moves the pen.
    ASSERT_EQ(g.size(), 3u);
    // "_a" at 0 moves the pen by 15, "_b" at 15 by 5, the space by a quarter of 20, "C" at 25.
    EXPECT_EQ(g[0].frame, 2);
    EXPECT_DOUBLE_EQ(g[0].x, 0);
    EXPECT_EQ(g[1].frame, 3);
    EXPECT_DOUBLE_EQ(g[1].x, 15);
    EXPECT_EQ(g[2].frame, 4);
    EXPECT_DOUBLE_EQ(g[2].x, 25);
    // Text size 20 over base height 40 gives 0.5, the factor that also turns the 30-point width of
    // "_a" into a pen step of 15.
    for (const Glyph& x : g)
        EXPECT_DOUBLE_EQ(x.scale, 0.5);
    EXPECT_EQ(run.logCount("No size"), 0);

    // Empty text still gives a group, just one without children.
    EXPECT_EQ(run.font().newText("", 20)->numChildren(), 0);
}

TEST(BitmapFont, WithoutASizeGlyphsKeepTheirNaturalSize) {
    TempAssets assets;
    writeFont(assets, "pelko_script");
    CoreRun run(assets.root().string());
    auto text = run.font().newText("Ca");
    // With no size given the base height, 40, becomes the text size. The scale is then 1, and "C"
    // moves the pen by its full width of 24.
    EXPECT_EQ(text->textSize, 40);
    const auto g = glyphs(*text);
    ASSERT_EQ(g.size(), 2u);
    EXPECT_DOUBLE_EQ(g[0].scale, 1);
    EXPECT_DOUBLE_EQ(g[1].x, 24);
    EXPECT_EQ(run.logCount("font:"), 1);
    EXPECT_EQ(run.logCount("\tNo size\t"), 1);
}

TEST(BitmapFont, SetTextKeepsTheSizeAndMaySwitchFont) {
    TempAssets assets;
    writeFont(assets, "pelko_script");
    writeFont(assets, "tall", 80); // base height 80: the same size draws glyphs at half the scale
    CoreRun run(assets.root().string());
    auto text = run.font().newText("C", 40);
    // Checked first because the next line reads element 0. The same guard is repeated after the
    // font changes.
    ASSERT_EQ(glyphs(*text).size(), 1u);
    EXPECT_DOUBLE_EQ(glyphs(*text)[0].scale, 1);
    text->setText("ab");
    EXPECT_EQ(glyphs(*text).size(), 2u);
    text->setText("a", "tall"); // a font no newText has loaded yet is loaded now
    EXPECT_EQ(text->fontName, "tall");
    EXPECT_EQ(text->textSize, 40);
    ASSERT_EQ(glyphs(*text).size(), 1u);
    // The size stays 40 while the new font's base height is 80, hence 40 / 80.
    EXPECT_DOUBLE_EQ(glyphs(*text)[0].scale, 0.5);
}

TEST(BitmapFont, UnloadFontMakesTheNextTextReadTheSheetAgain) {
    TempAssets assets;
    writeFont(assets, "pelko_script");
    CoreRun run(assets.root().string());
    EXPECT_EQ(run.font().newText("C", 40)->numChildren(), 1);
    // The glyph "C" is renamed in the file: only a fresh read sees that.
    const engine::Json module = {
        {"sheet",
         {{"frames", engine::Json::array({{{"x", 0}, {"y", 0}, {"width", 20}, {"height", 40}}})},
          {"sheetContentWidth", 84},
          {"sheetContentHeight", 80}}},
        {"frameIndex", {{"1", 1}, {"D", 1}}}};
    assets.writeText("images/fonts/pelko_script.json", module.dump());
    // The loaded font still answers from the old sheet, so "C" is found although the file no
    // longer has it.
    EXPECT_EQ(run.font().newText("C", 40)->numChildren(), 1);
    run.font().unloadFont("pelko_script");
    EXPECT_EQ(run.font().newText("C", 40)->numChildren(), 0);
    EXPECT_EQ(run.font().newText("D", 40)->numChildren(), 1);
}

TEST(BitmapFont, MissingGlyphsAndFontsAreLoggedAndSkipped) {
    TempAssets assets;
    writeFont(assets, "pelko_script");
    CoreRun run(assets.root().string());
    // The literal is split because a hex escape takes in every hex digit that follows, and "C" is
    // one. Text is read byte by byte, so this one letter gives two messages, for 195 and 166.
    auto text = run.font().newText("a\xc3\xa6"
                                   "C",
                                   40); // "ae" ligature: two bytes, no glyphs
    const auto g = glyphs(*text);
    ASSERT_EQ(g.size(), 2u);
    // "a" is 30 wide at scale 1 and the two unknown bytes don't move the pen, so "C" follows
    // directly at 30.
    EXPECT_DOUBLE_EQ(g[1].x, 30);
    EXPECT_EQ(run.logCount("No glyph for character code\t195\t"), 1);
    EXPECT_EQ(run.logCount("No glyph for character code\t166\t"), 1);

    // A font that can't be loaded gives an empty text and not null, so the caller can go on using
    // the result.
    auto none = run.font().newText("abc", 20, "unknown");
    EXPECT_EQ(none->numChildren(), 0);
    EXPECT_EQ(run.logCount("Sheet module not loaded: images/fonts/unknown"), 1);
}
