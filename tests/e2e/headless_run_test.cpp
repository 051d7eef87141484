// SPDX-License-Identifier: GPL-3.0-or-later
// The app binary itself, headless, driven by a script and read through its trace.
#include "engine/json.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <sys/stat.h>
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

// Bad options and scripts end the run before it starts, with code 2 and a message that says
// what was wrong: nothing waits on a FIFO or reads a device that never ends, and no language
// code builds asset paths out of what was typed.
TEST(HeadlessRun, BadInputEndsWithAMessageAndCode2) {
    const std::string fifo = ::testing::TempDir() + "/script-fifo-" + std::to_string(getpid());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string args, script, message;
    } cases[] = {
        {"", "wait 10\nfly away\n", "script line 2"},
        {"", "tap 10 10\nwait inf\n", "script line 2: milliseconds must be a number from 0"},
        {"", "touch nan began 1 2\n", "script line 1: touch id must be a whole number"},
        {"", "wait 10\ntap 1e400 0\n", "script line 2: x must be a number"},
        {"--window 12", "", "--window takes"},
        {"--window 20000x100", "", "--window takes WIDTHxHEIGHT, each from 1 to 16384"},
        {"--window 640x0", "", "--window takes"},
        {"--duration nan", "", "--duration takes milliseconds"},
        {"--duration inf", "", "--duration takes milliseconds"},
        {"--duration -1", "", "--duration takes milliseconds"},
        {"--language xx", "", "--language takes all, dk, se, no or nl, not xx"},
        {"--language ../../etc", "", "--language takes all, dk, se, no or nl, not ../../etc"},
        {"--assets " NOBBELO_TOUR, "", "--assets takes a folder, and " NOBBELO_TOUR " is none"},
        {"--assets /nonexistent/pack", "", "--assets takes a folder"},
        {"--bogus", "", "unknown option --bogus"},
        {"--frame-times", "", "--frame-times needs a value"},
        {"--script /nonexistent/script.txt", "", "cannot read script /nonexistent/script.txt: No such file"},
        {"--script " + ::testing::TempDir(), "", "cannot read script " + ::testing::TempDir() + ": a folder"},
        {"--script " + fifo, "", "cannot read script " + fifo + ": not a regular file"},
        {"--script /dev/zero", "", "cannot read script /dev/zero: not a regular file"},
    };
    for (const Case& c : cases) {
        AppRun r = runApp(c.args, c.script);
        EXPECT_EQ(r.exitCode, 2) << c.args << " " << c.script;
        EXPECT_NE(r.other.find(c.message), std::string::npos) << r.other;
        EXPECT_TRUE(r.trace.empty()) << c.args << " " << c.script << ": the run started";
    }
    ::unlink(fifo.c_str());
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

// Asked for, the trace names each file of the pack the app opens, by its own path, so that a
// page can learn what each screen needs; otherwise it names none.
TEST(HeadlessRun, TheTraceNamesThePackFilesOnlyWhenAsked) {
    for (const bool asked : {false, true}) {
        AppRun r = runApp(std::string("--assets " NOBBELO_FIXTURES) + (asked ? " --trace-files" : ""),
                          "wait 100\nquit\n");
        EXPECT_EQ(r.exitCode, 0) << r.other;
        std::vector<std::string> files;
        for (const auto& j : r.trace)
            if (j["ev"] == "file") files.push_back(j["path"]);
        EXPECT_EQ(!files.empty(), asked);
        for (const std::string& path : files)
            EXPECT_TRUE(path.starts_with("images/") || path.starts_with("images_") ||
                        path.starts_with("sounds"))
                << path;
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
