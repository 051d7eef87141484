// SPDX-License-Identifier: GPL-3.0-or-later
// The app's layers, as docs/DESIGN.md draws them ("The app's own layout"), held against the includes
// of every file under app/: a file includes the app's headers of its own layer and of the layers
// below, and nothing of another game's folder; the exceptions are the few named below, which the
// design names too. The layers are read from the design's diagram, so that the picture and the
// check cannot part.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Includes that go upwards on purpose. `from` is a path under app/ (a folder or a file without its
// extension); with `andAbove`, the files of every layer above that folder's are allowed too.
struct Exception {
    std::string_view from;
    bool andAbove;
    std::string_view header;
    std::string_view why;
};
constexpr Exception kExceptions[] = {
    {"app/hud", true, "app/startup/pelko.h",
     "the namespace record: the layers above the services reach the services and the HUD through it"},
};

// The layers from the top down, each the folders (or files) the diagram names on its line.
using Layers = std::vector<std::vector<std::string>>;

// The layout is the first fenced block after the words "The app's own layout": every line of it
// that begins with an app/ path is a layer, and every app/ path on that line is one of its folders.
Layers readLayers(const std::string& design) {
    static const std::regex path(R"(app/[a-z_]+(?:/[a-z_]+)*(?:\.cpp)?)");
    const auto start = design.find("The app's own layout");
    std::istringstream in(start == std::string::npos ? std::string() : design.substr(start));
    Layers layers;
    bool inBlock = false;
    for (std::string line; std::getline(in, line);) {
        const std::string_view text =
            std::string_view(line).substr(std::min(line.find_first_not_of(' '), line.size()));
        if (text.starts_with("```")) {
            if (inBlock) break;
            inBlock = true;
            continue;
        }
        if (!inBlock || !text.starts_with("app/")) continue;
        std::vector<std::string> folders;
        for (std::sregex_iterator it(line.begin(), line.end(), path), end; it != end; ++it)
            folders.push_back(it->str());
        layers.push_back(std::move(folders));
    }
    return layers;
}

bool under(std::string_view file, std::string_view folder) {
    return file == folder || (file.starts_with(folder) && file.size() > folder.size() &&
                              (file[folder.size()] == '/' || file[folder.size()] == '.'));
}

// The layer of a path (0 is the top), by the longest folder it lies under.
std::optional<int> layerOf(const Layers& layers, std::string_view file) {
    std::optional<int> layer;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < layers.size(); ++i)
        for (const std::string& folder : layers[i])
            if (under(file, folder) && folder.size() > longest) {
                longest = folder.size();
                layer = static_cast<int>(i);
            }
    return layer;
}

// The game folder of a path ("app/games/memory"), if it lies in one.
std::optional<std::string> gameOf(std::string_view file) {
    constexpr std::string_view games = "app/games/";
    if (!file.starts_with(games)) return std::nullopt;
    const auto slash = file.find('/', games.size());
    if (slash == std::string_view::npos) return std::nullopt;
    return std::string(file.substr(0, slash));
}

bool excepted(const Layers& layers, std::string_view file, std::string_view header) {
    return std::any_of(std::begin(kExceptions), std::end(kExceptions), [&](const Exception& e) {
        if (header != e.header) return false;
        if (under(file, e.from)) return true;
        const auto own = layerOf(layers, file), lowest = layerOf(layers, e.from);
        return e.andAbove && own && lowest && *own <= *lowest;
    });
}

// What is wrong with `file` including the app header `header`; nothing when it may.
std::optional<std::string> offence(const Layers& layers, std::string_view file, std::string_view header) {
    const auto from = layerOf(layers, file), to = layerOf(layers, header);
    if (!from) return "the file is in no layer";
    if (!to) return "the header is in no layer";
    if (excepted(layers, file, header)) return std::nullopt;
    if (*to < *from) return "a layer above";
    const auto game = gameOf(file), other = gameOf(header);
    if (game && other && *game != *other) return "another game";
    return std::nullopt;
}

// The app header a line includes, if it includes one.
std::optional<std::string> includedAppHeader(const std::string& line) {
    static const std::regex include(R"re(^\s*#\s*include\s*[<"](app/[^">]+)[">])re");
    std::smatch m;
    if (!std::regex_search(line, m, include)) return std::nullopt;
    return m[1].str();
}

std::string readText(const fs::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const fs::path kSource = NOBBELO_SOURCE_DIR;

TEST(AppLayers, TheCheckReadsAnIncludeLine) {
    const struct {
        const char* line;
        std::optional<std::string> header;
    } cases[] = {
        {"#include \"app/frame/jobs.h\"", "app/frame/jobs.h"},
        {"  #  include <app/startup/pelko.h>", "app/startup/pelko.h"},
        {"#include \"engine/runtime.h\"", std::nullopt},
        {"#include <string>", std::nullopt},
        {"// see app/services/touchmanager.h", std::nullopt},
        {"// #include \"app/hud/hud.h\"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(includedAppHeader(c.line), c.header) << c.line;
}

TEST(AppLayers, TheCheckRefusesWhatGoesUpOrIntoAnotherGame) {
    const Layers layers = readLayers("```\napp/before\n```\nThe app's own layout, app/frame\n```\n"
                                     "  app/startup, app/nobbelo.cpp   the top\n"
                                     "      |        app/hud named on a line that is not a layer's\n"
                                     "  app/games, app/scenes (a scene)\n"
                                     "  app/hud, app/components\n"
                                     "  app/services   the services\n"
                                     "  app/frame      the bottom\n"
                                     "```\n```\napp/other\n```\n");
    ASSERT_EQ(layers, (Layers{{"app/startup", "app/nobbelo.cpp"},
                              {"app/games", "app/scenes"},
                              {"app/hud", "app/components"},
                              {"app/services"},
                              {"app/frame"}}));
    const struct {
        const char* file;
        const char* header;
        bool allowed;
    } cases[] = {
        {"app/services/buttonfactory.cpp", "app/frame/app.h", true},
        {"app/services/buttonfactory.cpp", "app/services/buttonmanager.h", true},
        {"app/hud/hud.cpp", "app/components/body.h", true}, // one layer
        {"app/games/memory/memory_game.cpp", "app/games/game_scene.h", true},
        {"app/nobbelo.cpp", "app/startup/launch.h", true},
        {"app/frame/app.cpp", "app/services/touchmanager.h", false},
        {"app/services/buttonmanager.cpp", "app/hud/hud.h", false},
        {"app/hud/hud.cpp", "app/games/game_scene.h", false},
        {"app/games/memory/memory_game.cpp", "app/games/puzzle/puzzle_rules.h", false},
        {"app/games/game_scene.cpp", "app/games/sing/song_video.h", true}, // the games' own layer
        {"app/other/thing.cpp", "app/frame/app.h", false},                 // in no layer
        {"app/frame/app.cpp", "app/elsewhere/thing.h", false},
        // The exceptions, and no further than they reach.
        {"app/components/flux_tween.cpp", "app/startup/pelko.h", true},
        {"app/games/sing/play_song.cpp", "app/startup/pelko.h", true},
        {"app/services/soundmanager.cpp", "app/startup/pelko.h", false},
        {"app/frame/app.cpp", "app/startup/pelko.h", false},
        {"app/services/datamanager.h", "app/games/game_catalog.h", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(!offence(layers, c.file, c.header), c.allowed) << c.file << " -> " << c.header;
}

TEST(AppLayers, EveryFileOfTheAppIncludesOnlyItsOwnLayerAndThoseBelow) {
    const std::string design = readText(kSource / "docs" / "DESIGN.md");
    const Layers layers = readLayers(design);
    ASSERT_GE(layers.size(), 5u) << "the layout of docs/DESIGN.md";
    for (const auto& layer : layers)
        for (const std::string& folder : layer)
            EXPECT_TRUE(fs::exists(kSource / folder)) << folder << " is drawn but does not exist";
    for (const Exception& e : kExceptions)
        EXPECT_NE(design.find(e.header), std::string::npos) << "the design does not name " << e.header;

    int files = 0;
    std::vector<std::string> offences;
    for (const auto& entry : fs::recursive_directory_iterator(kSource / "app")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        ++files;
        const std::string file = entry.path().lexically_relative(kSource).generic_string();
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (const auto header = includedAppHeader(line))
                if (const auto why = offence(layers, file, *header))
                    offences.push_back(file + ":" + std::to_string(n) + " " + *header + ": " + *why);
    }
    EXPECT_GT(files, 100);
    EXPECT_TRUE(offences.empty()) << ::testing::PrintToString(offences);
}

} // namespace
