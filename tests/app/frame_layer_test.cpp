// The frame is the bottom of the app: its files include the engine, the standard library and each
// other, and nothing of the layers above (services, HUD, menus, games, components, start-up).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

// The app header a line includes, if it includes one from outside app/frame.
std::optional<std::string> includeFromAbove(const std::string& line) {
    static const std::regex include(R"re(^\s*#\s*include\s*[<"](app/[^">]+)[">])re");
    std::smatch m;
    if (!std::regex_search(line, m, include)) return std::nullopt;
    const std::string path = m[1];
    if (path.starts_with("app/frame/")) return std::nullopt;
    return path;
}

TEST(FrameLayer, TheCheckTellsTheFramesOwnIncludesFromThoseOfTheLayersAbove) {
    struct Case {
        const char* line;
        bool fromAbove;
    } cases[] = {
        {"#include \"app/frame/jobs.h\"", false},
        {"#include \"engine/runtime.h\"", false},
        {"#include <string>", false},
        {"// see app/services/touchmanager.h", false},
        {"#include \"app/services/touchmanager.h\"", true},
        {"#include \"app/hud/hud.h\"", true},
        {"  #  include <app/startup/pelko.h>", true},
        {"#include \"app/menu/home.h\"", true},
        {"#include \"app/games/game_placeholder.h\"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(includeFromAbove(c.line).has_value(), c.fromAbove) << c.line;
}

TEST(FrameLayer, NoFrameFileIncludesALayerAboveIt) {
    const std::filesystem::path frame = std::filesystem::path(NOBBELO_SOURCE_DIR) / "app" / "frame";
    ASSERT_TRUE(std::filesystem::is_directory(frame)) << frame;
    int files = 0;
    std::vector<std::string> offences;
    for (const auto& entry : std::filesystem::directory_iterator(frame)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".h" && ext != ".cpp") continue;
        ++files;
        std::ifstream in(entry.path());
        std::string line;
        for (int n = 1; std::getline(in, line); ++n)
            if (auto path = includeFromAbove(line))
                offences.push_back(entry.path().filename().string() + ":" + std::to_string(n) + " " + *path);
    }
    EXPECT_GT(files, 10);
    EXPECT_TRUE(offences.empty()) << ::testing::PrintToString(offences);
}

} // namespace
