// SPDX-License-Identifier: GPL-3.0-or-later
// The manifest against the app's own names: every file the app asks for is listed, sound paths
// follow the app's rule, and a malformed entry is refused with its path in the message.
#include "manifest.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

using assetgen::Entry;
using assetgen::Manifest;

namespace {
// The tests share one manifest, parsed on the first call, and compare its entries with names that
// expand and soundPath build on their own. Two tests start from a table of expected names and look
// for them among the entries, while two others walk the entries and hold each to a rule. The last
// one leaves the loaded manifest alone: it feeds small JSON documents to parseManifest and looks
// at the exceptions that come back.
const Manifest& manifest() {
    // A function-local static: if loadManifest throws, the object stays unset and the next caller
    // tries the load again.
    static const Manifest m = assetgen::loadManifest(ASSETGEN_MANIFEST);
    return m;
}

std::set<std::string> paths() {
    std::set<std::string> out;
    for (auto& e : manifest().entries)
        out.insert(e.path);
    return out;
}

// Expands {pkg}, {lang} and {n} (from 1 to count) in a path.
std::vector<std::string> expand(std::string pattern, int count) {
    // Each pass reads the patterns in "in" and leaves its results there for the next pass, so the
    // counts multiply. "sounds_{lang}/{lang}_dolphin_jigsaw_idle_{n}.mp3" with count 3 goes from 1
    // pattern to 4 after {lang} and to 12 after {n}.
    std::vector<std::string> in{pattern}, out;
    auto each = [&](const std::string& key, const std::vector<std::string>& values) {
        out.clear();
        for (auto& p : in) {
            // A pattern without the key passes through once; otherwise it would be repeated for
            // every value.
            if (p.find(key) == std::string::npos) {
                out.push_back(p);
                continue;
            }
            for (auto& v : values) {
                std::string q = p;
                // Replaces every occurrence, since {lang} often stands in both the folder and the
                // file name. The loop ends because no value contains the key it replaces.
                for (size_t at; (at = q.find(key)) != std::string::npos;)
                    q.replace(at, key.size(), v);
                out.push_back(q);
            }
        }
        in = out;
    };
    std::vector<std::string> numbers;
    // Plain numbers without padding, so a pattern that wants "01" writes the zero itself, as in
    // "intro_0{n}". With a count of 0 a pattern holding {n} would expand to nothing.
    for (int i = 1; i <= count; ++i)
        numbers.push_back(std::to_string(i));
    each("{pkg}", {"bear", "forest", "spider", "star"});
    each("{lang}", {"dk", "se", "no", "nl"});
    each("{n}", numbers);
    return in;
}

// The sound path rule: "sfx" names are shared, all others live in the language's folder.
std::string soundPath(const std::string& name, const std::string& lang) {
    std::string sub, base = name;
    // Split at the first slash, so that the prefix test and the language prefix below apply to the
    // file name and not to its subfolder.
    if (auto slash = name.find('/'); slash != std::string::npos)
        sub = name.substr(0, slash), base = name.substr(slash + 1);
    std::string folder = "sounds";
    // The language goes into both folder and file name: "a/b" in "dk" becomes
    // "sounds_dk/a/dk_b.mp3", while "a/sfx_b" becomes "sounds/a/sfx_b.mp3" in any language.
    if (base.compare(0, 3, "sfx") != 0) folder += "_" + lang, base = lang + "_" + base;
    // The length test must come first: for a shorter name size() - 4 would wrap round and compare
    // would throw.
    if (base.size() < 4 || base.compare(base.size() - 4, 4, ".mp3") != 0) base += ".mp3";
    return folder + "/" + (sub.empty() ? "" : sub + "/") + base;
}
} // namespace

// The check runs one way: a listed name that has no entry fails, an entry that no pattern covers
// does not.
TEST(Manifest, ListsEveryFileTheScreensName) {
    struct Case {
        const char* pattern;
        int count;
    } cases[] = {
        {"images/memory/{pkg}/{pkg}-memory-{n}.png", 4},
        {"images/puzzle/{pkg}/jigsaw-{n}.png", 5},
        {"images/shapes/{pkg}/shapematch-{n}.png", 5},
        {"images/puzzle/in-game/tile{n}.png", 9},
        {"images/puzzle/in-game/tile{n}-bevel.png", 9},
        {"images_{lang}/menu/{pkg}-page-{lang}.png", 1},
        {"images_{lang}/menu/info-screen-{lang}.jpg", 1},
        {"images_{lang}/menu/intro-logo-{lang}.png", 1},
        {"images_{lang}/menu/menu-song-btn-{lang}.png", 1},
        {"images_{lang}/menu/home-skorvel-icon-{lang}.png", 1},
        {"images_{lang}/parental_gate/gate-headline-{lang}.png", 1},
        {"images_{lang}/parental_gate/gate-{lang}-topbottom.png", 1},
        {"images_{lang}/parental_gate/gate-{lang}-bottomtop.png", 1},
        {"images_{lang}/parental_gate/gate-{lang}-leftright.png", 1},
        {"images_{lang}/parental_gate/gate-{lang}-rightleft.png", 1},
        {"images_{lang}/sing/{lang}-{pkg}.mp4", 1},
        {"sounds_{lang}/{lang}_{pkg}_mastered.mp3", 1},
        {"sounds_{lang}/{lang}_dolphin_song_select_{pkg}.mp3", 1},
        {"sounds_{lang}/{lang}_dolphin_memory_wrong_{n}.mp3", 4},
        {"sounds_{lang}/{lang}_dolphin_memory_correct_{n}.mp3", 4},
        {"sounds_{lang}/{lang}_dolphin_memory_idle_{n}.mp3", 3},
        {"sounds_{lang}/{lang}_dolphin_jigsaw_wrong_{n}.mp3", 4},
        {"sounds_{lang}/{lang}_dolphin_jigsaw_correct_{n}.mp3", 4},
        {"sounds_{lang}/{lang}_dolphin_jigsaw_idle_{n}.mp3", 3},
        {"sounds_{lang}/{lang}_dolphin_shapematch_wrong_{n}.mp3", 4},
        {"sounds_{lang}/{lang}_dolphin_shapematch_correct_{n}.mp3", 4},
        {"sounds_{lang}/{lang}_dolphin_shapematch_idle_{n}.mp3", 3},
        {"sounds_{lang}/{lang}_dolphin_minigame_select_intro_{n}.mp3", 2},
        {"sounds_{lang}/{lang}_dolphin_video_intro_0{n}.mp3", 2},
        {"sounds_{lang}/{lang}_dira_touch_{n}.mp3", 2},
        {"sounds_{lang}/{lang}_dolphin_memory_touch_{n}.mp3", 2},
        {"images/hud/level-complete-star.png", 1},
        {"images/hud/level-complete-flower.png", 1},
        {"images/hud/level-complete-bubble.png", 1},
        {"images/hud/dira_frames.png", 1},
        {"images/hud/dolphin_frames.png", 1},
        {"images/menu/fish_frames.png", 1},
        {"images/menu/home_dolphin_frames.png", 1},
        {"images/menu/dira_zidar_frames.png", 1},
        {"images/language/language.png", 1},
        {"images/fonts/pelko_script.png", 1},
        {"images/promo/mask.png", 1},
    };
    auto all = paths();
    for (auto& c : cases)
        for (auto& p : expand(c.pattern, c.count))
            EXPECT_TRUE(all.count(p)) << p << " (from " << c.pattern << ")";
}

TEST(Manifest, SizesInPointsMatchWhatTheScreensAskFor) {
    // Width and height as the manifest holds them, before any variant's scale is applied.
    std::map<std::string, std::pair<int, int>> want{
        {"images/hud/back-button.png", {41, 42}},
        {"images/hud/music-button-on.png", {41, 42}},
        {"images/menu/background2.jpg", {700, 380}},
        {"images/language/song-select-background.jpg", {709, 386}},
        {"images/memory/bear/bear-memory-1.png", {97, 120}},
        {"images/memory/in-game/memory-game-button-easy.png", {50, 50}},
        {"images/puzzle/star/jigsaw-5.png", {288, 288}},
        {"images/puzzle/in-game/in-game-frame.png", {306, 309}},
        {"images/puzzle/in-game/tile9.png", {222, 222}},
        {"images/shapes/heart-slot.png", {130, 130}},
        {"images/shapes/blocks-game-questionmark.png", {72, 81}},
        {"images/parental_gate/gate-box-swipe.png", {360, 61}},
        {"images_se/parental_gate/gate-headline-se.png", {235, 27}},
        {"images_no/parental_gate/gate-no-leftright.png", {360, 62}},
        {"images_dk/menu/menu-song-btn-dk.png", {144, 49}},
        {"images/promo/banner-background-rays.png", {653, 648}},
        {"images/hud/dira_frames.png", {1018, 637}},
        {"images/menu/fish_frames.png", {247, 864}},
        {"images/menu/home_dolphin_frames.png", {777, 884}},
        {"images/menu/dira_zidar_frames.png", {1010, 1010}},
        {"images/language/language.png", {256, 256}},
    };
    for (auto& e : manifest().entries) {
        if (auto it = want.find(e.path); it != want.end()) {
            EXPECT_EQ(std::make_pair(e.width, e.height), it->second) << e.path;
            // Found names are struck off, so whatever is left at the end has no entry. Erasing is
            // fine here because the loop runs over the entries, not over this map.
            want.erase(it);
        }
    }
    // The message is only built when the check fails, so begin() is not dereferenced on an empty
    // map.
    EXPECT_TRUE(want.empty()) << want.size() << " sized files are missing, e.g. " << want.begin()->first;
}

TEST(Manifest, EverySoundLiesWhereTheSoundManagerLooks) {
    int checked = 0;
    for (auto& e : manifest().entries) {
        if (e.kind != "sound" && e.kind != "song" && e.kind != "speech") continue;
        std::string name = e.raw.at("name");
        // An entry without "lang" is treated as "dk". For "sfx" names the language makes no
        // difference to the path.
        std::string lang = e.raw.value("lang", std::string("dk"));
        EXPECT_EQ(e.path, soundPath(name, lang)) << name;
        ++checked;
    }
    // Guards against a loop that passes because it found next to nothing to check.
    EXPECT_GT(checked, 250);
    // The worked examples of the rule.
    EXPECT_EQ(soundPath("dolphin_home_welcome", "dk"), "sounds_dk/dk_dolphin_home_welcome.mp3");
    // A name that already ends in ".mp3" does not get the ending twice.
    EXPECT_EQ(soundPath("bear_mastered.mp3", "se"), "sounds_se/se_bear_mastered.mp3");
    EXPECT_EQ(soundPath("sfx_button_01", "no"), "sounds/sfx_button_01.mp3");
}

TEST(Manifest, EverySpeechLineIsSpokenInEveryLanguageByItsSpeaker) {
    // From a line's name to the languages it is spoken in.
    std::map<std::string, std::set<std::string>> langs;
    for (auto& e : manifest().entries) {
        if (e.kind != "speech") continue;
        std::string name = e.raw["name"], speaker = e.raw["speaker"];
        langs[name].insert(e.raw["lang"].get<std::string>());
        // rfind with position 0 can only match at the start, so this asks whether the name begins
        // with "dira_".
        EXPECT_EQ(speaker, name.rfind("dira_", 0) == 0 ? "dira" : "dolphin") << e.path;
        EXPECT_FALSE(e.raw["text"].get<std::string>().empty()) << e.path;
    }
    EXPECT_GE(langs.size(), 60u);
    // The sets must be equal, so an extra language fails just as a missing one does.
    for (auto& [name, set] : langs)
        EXPECT_EQ(set, (std::set<std::string>{"dk", "se", "no", "nl"})) << name;
}

// The table pairs each entry with a piece of the message it must cause, so that an entry refused
// for some other reason still fails.
TEST(Manifest, RefusesMalformedEntriesNamingThem) {
    struct Case {
        const char* entry;
        const char* expect;
    } cases[] = {
        {R"({"path":"images/a.png","kind":"picture","size":[1,1],"art":"bubble"})", "unknown kind"},
        {R"({"path":"images/a.png","kind":"image","art":"bubble"})", "needs 'size'"},
        {R"({"path":"images/a.png","kind":"image","size":[0,4],"art":"bubble"})", "needs 'size'"},
        {R"({"path":"images/a.png","kind":"image","size":[4,4],"art":"teapot"})", "no way to make"},
        {R"({"path":"images/a.jpg","kind":"image","size":[4,4],"art":"bubble"})", "must end in .png"},
        {R"({"path":"../a.png","kind":"image","size":[4,4],"art":"bubble"})", "relative"},
        {R"({"path":"sounds_dk/dk_x.mp3","kind":"speech","name":"x","lang":"dk","speaker":"dolphin"})",
         "needs 'text'"},
        {R"({"path":"sounds_fr/fr_x.mp3","kind":"speech","name":"x","lang":"fr","speaker":"dolphin","text":"Salut"})",
         "no voice"},
        {R"({"path":"images/s.png","kind":"sheet","size":[4,4],"art":"dira","module":"images/other.json"})",
         "module must be"},
    };
    for (auto& c : cases) {
        // The smallest surroundings the entries need: one language with a voice and one speaker.
        // "fr" is absent from the languages, which is what the "no voice" case relies on.
        nlohmann::json doc{{"languages", {{"dk", {{"voice", "da"}}}}},
                           {"speakers", {{"dolphin", nlohmann::json::object()}}},
                           {"entries", {nlohmann::json::parse(c.entry)}}};
        try {
            assetgen::parseManifest(doc);
            // Reached only if parseManifest returns. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << "accepted " << c.entry;
        } catch (const std::runtime_error& ex) {
            std::string msg = ex.what();
            // Only runtime_error is caught above. The JSON library's own exceptions do not derive
            // from it, so one that leaked out of parseManifest would end the test as a failure.
            EXPECT_NE(msg.find(nlohmann::json::parse(c.entry)["path"].get<std::string>()), std::string::npos)
                << msg;
            EXPECT_NE(msg.find(c.expect), std::string::npos) << msg;
        }
    }
    // The two entries are identical, so the path occurs twice in one document.
    nlohmann::json twice{{"entries",
                          {{{"path", "a.png"}, {"kind", "image"}, {"size", {1, 1}}, {"art", "bubble"}},
                           {{"path", "a.png"}, {"kind", "image"}, {"size", {1, 1}}, {"art", "bubble"}}}}};
    EXPECT_THROW(assetgen::parseManifest(twice), std::runtime_error);
}
