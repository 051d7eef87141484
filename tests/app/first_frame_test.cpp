// SPDX-License-Identifier: GPL-3.0-or-later
// The binary itself: the first frame's scene, and log lines on the trace with their prefix.
#include "engine/json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Runs the built binary headless through a shell and reads the trace it writes to standard output,
// one JSON event per line. Lines that are not JSON objects with an "ev" key are dropped, and the
// rest keep their order. The test below starts the binary once per language and searches that list
// for the first scene event and a prefixed log line.
std::vector<engine::Json> traceOf(const std::string& args) {
    const std::string cmd =
        std::string(NOBBELO_BINARY) + " --headless --duration 100 --trace - " + args + " 2>/dev/null";
    std::vector<engine::Json> out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[8192];
    while (fgets(buf, sizeof buf, p)) {
        // With exceptions turned off, a line that is not JSON gives a discarded value instead of
        // throwing.
        auto j = engine::Json::parse(buf, nullptr, false);
        if (!j.is_discarded() && j.is_object() && j.contains("ev")) out.push_back(j);
    }
    EXPECT_EQ(pclose(p), 0) << cmd;
    return out;
}

} // namespace

TEST(FirstFrame, TheBinaryShowsTheFirstSceneOnItsFirstFrame) {
    struct Case {
        const char* language;
        const char* scene;
    } cases[] = {{"all", "SceneLanguage"}, {"no", "home"}};
    for (const Case& c : cases) {
        const auto trace = traceOf(std::string("--language ") + c.language);
        const engine::Json* scene = nullptr;
        for (const auto& j : trace)
            if (j["ev"] == "scene" && !scene) scene = &j;
        // Stops here when no scene event came, since the next lines dereference the pointer.
        ASSERT_TRUE(scene) << c.language;
        EXPECT_EQ((*scene)["name"], c.scene);
        EXPECT_EQ((*scene)["t"], 0); // the first frame
        bool prefixed = false;
        for (const auto& j : trace)
            if (j["ev"] == "log" && j["text"].get<std::string>().starts_with("main:\t\t")) prefixed = true;
        EXPECT_TRUE(prefixed);
    }
}
