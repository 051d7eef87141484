// The app binary itself, headless, driven by a script and read through its trace.
#include "engine/json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

struct AppRun {
    int exitCode = -1;
    std::vector<engine::Json> trace;
    std::string other; // lines of standard output that are not trace lines
};

AppRun runApp(const std::string& args, const std::string& script = "") {
    std::string cmd = std::string(NOBBELO_BINARY) + " --headless --trace - " + args;
    if (!script.empty()) {
        // ctest runs the cases in parallel processes: one file each.
        static int n = 0;
        const std::string file =
            ::testing::TempDir() + "/script-" + std::to_string(getpid()) + "-" + std::to_string(++n) + ".txt";
        std::ofstream(file) << script;
        cmd += " --script " + file;
    }
    AppRun r;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[8192];
    while (fgets(buf, sizeof buf, p)) {
        std::string line(buf);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        auto j = engine::Json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.is_object() && j.contains("ev"))
            r.trace.push_back(j);
        else
            r.other += line + "\n";
    }
    const int status = pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

} // namespace

TEST(HeadlessRun, AScriptedRunProducesTheTraceAndEndsOnQuit) {
    AppRun r = runApp("--assets " NOBBELO_FIXTURES, "wait 100\ntap 240 160\nwait 50\nquit\n");
    EXPECT_EQ(r.exitCode, 0) << r.other;
    ASSERT_FALSE(r.trace.empty()) << r.other;
    bool sawScene = false;
    double lastT = 0;
    for (const auto& j : r.trace) {
        EXPECT_GE(j["t"].get<double>(), lastT); // the clock never runs backwards
        lastT = j["t"];
        if (j["ev"] == "scene") sawScene = true;
    }
    EXPECT_TRUE(sawScene);
    EXPECT_LT(lastT, 400);
}

TEST(HeadlessRun, BadInputEndsWithAMessageAndANonZeroCode) {
    struct Case {
        std::string args, script, message;
    } cases[] = {
        {"", "wait 10\nfly away\n", "script line 2"},
        {"--window 12", "", "--window takes"},
        {"--bogus", "", "unknown option --bogus"},
        {"--script /nonexistent/script.txt", "", "cannot read script"},
    };
    for (const Case& c : cases) {
        AppRun r = runApp(c.args, c.script);
        EXPECT_NE(r.exitCode, 0) << c.args;
        EXPECT_NE(r.other.find(c.message), std::string::npos) << r.other;
    }
}

// The standing check against the asset pack: a tour of the app names no file the pack lacks.
TEST(HeadlessRun, ATourOfTheAppFindsEveryPictureAndSound) {
    std::ifstream in(NOBBELO_TOUR);
    std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char* language : {"all", "dk", "se", "no", "nl"}) {
        AppRun r = runApp(std::string("--assets " NOBBELO_PACK " --language ") + language, script);
        EXPECT_EQ(r.exitCode, 0) << r.other;
        int scenes = 0;
        for (const auto& j : r.trace) {
            EXPECT_FALSE(j["ev"] == "image" && j["op"] == "missing") << language << " " << j.dump();
            if (j["ev"] == "sound" && (j["op"] == "load" || j["op"] == "stream")) {
                EXPECT_TRUE(j["ok"].get<bool>()) << language << " " << j.dump();
            }
            if (j["ev"] == "scene") ++scenes;
        }
        EXPECT_GT(scenes, 0) << language;
    }
}

// The run ends at its duration, neither before nor after: a system event scripted shortly before
// the end is on the trace, and one scripted after it would be stamped later than the last stamp.
TEST(HeadlessRun, StopsAtItsDuration) {
    AppRun r = runApp("--assets " NOBBELO_FIXTURES " --duration 500",
                      "wait 480\nsystem applicationSuspend\nwait 40\nsystem applicationResume\n");
    EXPECT_EQ(r.exitCode, 0) << r.other;
    ASSERT_FALSE(r.trace.empty()) << r.other;
    bool suspended = false;
    for (const auto& j : r.trace)
        if (j["ev"] == "log" &&
            j["text"].get<std::string>().find("type applicationSuspend") != std::string::npos)
            suspended = true;
    EXPECT_TRUE(suspended);
    const double lastT = r.trace.back()["t"];
    EXPECT_GE(lastT, 480);
    EXPECT_LE(lastT, 500);
}
