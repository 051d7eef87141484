// SPDX-License-Identifier: GPL-3.0-or-later
// The end of a window's run: however it ends, the app binary leaves its trace whole up to the last
// line and its settings file whole, and ends with the run's exit code.
#include "engine/json.h"
#include "tests/sdl/sdl_window.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

struct Ending {
    const char* name;
    const char* lastLines; // of the script, after a dump of home
    const char* options;
};

// The ways a window's run ends: the script's quit, the window's close request nobody answers, and
// the duration.
const Ending kEndings[] = {
    {"quit", "quit\n", ""},
    {"close request", "close\n", ""},
    {"duration", "", "--duration 600"},
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(WindowExit, HoweverTheRunEndsItsTraceAndSettingsAreWhole) {
    setenv("SDL_AUDIODRIVER", "dummy", 0); // a real device only when the caller asks for one
    { SDL_TEST_OPEN_WINDOW(probe, 64, 64, ""); }
    for (const Ending& ending : kEndings) {
        SCOPED_TRACE(ending.name);
        testing_support::TempDir dir;
        const fs::path script = dir.path() / "script.txt", trace = dir.path() / "trace.jsonl",
                       documents = dir.path() / "documents", log = dir.path() / "run.log";
        std::ofstream(script) << "wait 300\ndump\nwait 17\n" << ending.lastLines;
        // The bound only keeps a broken build from hanging the suite.
        const std::string command = std::string("timeout -k 5 300 '") + NOBBELO_BINARY +
                                    "' --fixed-clock --window 480x320 --language dk --seed 3 " +
                                    ending.options + " --assets '" + NOBBELO_FIXTURES + "' --script '" +
                                    script.string() + "' --documents '" + documents.string() + "' --trace '" +
                                    trace.string() + "' > '" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        ASSERT_TRUE(WIFEXITED(status)) << readAll(log);
        EXPECT_EQ(WEXITSTATUS(status), 0) << readAll(log);

        // Every line of the trace is whole, the dump of home among them.
        const std::string text = readAll(trace);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\n') << "the trace ends in the middle of a line";
        std::istringstream lines(text);
        bool dumped = false;
        for (std::string line; std::getline(lines, line);) {
            const engine::Json j = engine::Json::parse(line, nullptr, false);
            ASSERT_FALSE(j.is_discarded()) << "a line cut short: " << line.substr(0, 200);
            dumped |= j.value("ev", "") == "tree";
        }
        EXPECT_TRUE(dumped) << "the dump of home is missing from the trace";

        // The settings the run began with are on disk, whole.
        const engine::Json settings =
            engine::Json::parse(readAll(documents / "settings.json"), nullptr, false);
        ASSERT_TRUE(settings.is_object()) << readAll(documents / "settings.json");
        EXPECT_EQ(settings.value("playerCoins", -1), 0);
    }
}

} // namespace
