// SPDX-License-Identifier: GPL-3.0-or-later
// The binary as a program drives it: a script streamed on standard input, the trace read from
// standard output while the app runs.
#include "engine/json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct AppRun {
    int exitCode = -1;
    std::string out, err;
};

std::string readAll(int fd) {
    std::string text;
    char buf[8192];
    for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    return text;
}

// Runs the binary with `args`, writing `lines` to its standard input one at a time with `pause`
// before each, then closing it.
AppRun runBinary(const std::vector<std::string>& args, const std::vector<std::string>& lines,
                 std::chrono::milliseconds pause = {}) {
    std::signal(SIGPIPE, SIG_IGN); // the app may end before it has read everything
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]})
            ::close(fd);
        std::vector<char*> argv{const_cast<char*>(NOBBELO_BINARY)};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(NOBBELO_BINARY, argv.data());
        ::_exit(127);
    }
    for (int fd : {in[0], out[1], err[1]})
        ::close(fd);
    AppRun r;
    std::thread readOut([&] { r.out = readAll(out[0]); });
    std::thread readErr([&] { r.err = readAll(err[0]); });
    for (const std::string& line : lines) {
        std::this_thread::sleep_for(pause);
        const std::string text = line + "\n";
        if (::write(in[1], text.data(), text.size()) != static_cast<ssize_t>(text.size())) break;
    }
    ::close(in[1]);
    readOut.join();
    readErr.join();
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

const std::vector<std::string> kAppArgs = {"--headless", "--assets", NOBBELO_PACK, "--language", "dk",
                                           "--seed",     "3",        "--trace",    "-"};

// Home with its splash, the carousel, a flick and a tap on the middle poster, looking at the
// screen now and then.
const std::vector<std::string> kVisit = {"wait 3000",  "dump", "tap 240 160",
                                         "wait 12000", "dump", "tap 240 160",
                                         "wait 1500",  "dump", "drag 300 160 200 160 200",
                                         "wait 700",   "dump", "tap 240 140",
                                         "wait 1500",  "dump"};

std::vector<std::string> with(std::vector<std::string> args, std::initializer_list<std::string> more) {
    args.insert(args.end(), more);
    return args;
}

} // namespace

// Streamed at once, streamed a line at a time with pauses, or read from a file: the same trace,
// because a headless frame that has run out of commands waits for the next line with the clock
// standing still. Standard output holds the trace's lines only; the log goes to standard error.
TEST(Protocol, AStreamedRunIsTheSameWhateverThePaceOfItsWriter) {
    const std::string file = ::testing::TempDir() + "/visit-" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream script(file);
        for (const std::string& line : kVisit)
            script << line << "\n";
        script << "quit\n";
    }
    const AppRun fromFile = runBinary(with(kAppArgs, {"--script", file}), {});
    const AppRun atOnce = runBinary(with(kAppArgs, {"--script", "-"}), kVisit);
    const AppRun fed = runBinary(with(kAppArgs, {"--script", "-"}), kVisit, std::chrono::milliseconds(5));
    for (const AppRun* r : {&fromFile, &atOnce, &fed})
        EXPECT_EQ(r->exitCode, 0) << r->err;

    const std::vector<std::string> lines = linesOf(fromFile.out);
    ASSERT_GT(lines.size(), 50u) << fromFile.err;
    int scenes = 0, logs = 0, trees = 0;
    for (const std::string& line : lines) {
        const engine::Json j = engine::Json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object() && j.contains("ev")) << line;
        if (j["ev"] == "scene") ++scenes;
        if (j["ev"] == "tree" && !j["objects"].empty()) ++trees;
        if (j["ev"] == "log") {
            ++logs;
            EXPECT_NE(fromFile.err.find(j["text"].get<std::string>()), std::string::npos) << line;
        }
    }
    EXPECT_GE(scenes, 2); // home and the carousel
    EXPECT_GT(logs, 0);
    EXPECT_EQ(trees, 5);
    EXPECT_EQ(atOnce.out, fromFile.out);
    EXPECT_EQ(fed.out, fromFile.out);
}

// An unknown command and numbers that would run forever or overflow alike: the run ends at the
// line, with code 2, naming it on standard error and in the trace.
TEST(Protocol, AStreamedLineThatCannotBeReadEndsAHeadlessRunNamingIt) {
    struct Case {
        const char* line;
        const char* message;
    } cases[] = {
        {"fly away", "script line 2: unknown command 'fly'"},
        {"wait inf", "script line 2: milliseconds must be a number from 0 to 86400000, got 'inf'"},
        {"touch 1e300 began 10 10", "script line 2: touch id must be a whole number from 0, got '1e300'"},
        {"drag 0 0 nan 10 100", "script line 2: x2 must be a number from -1000000 to 1000000, got 'nan'"},
    };
    for (const Case& c : cases) {
        const AppRun r = runBinary(with(kAppArgs, {"--script", "-"}), {"wait 10", c.line, "wait 10"});
        EXPECT_EQ(r.exitCode, 2) << c.line;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
        std::vector<engine::Json> trace;
        for (const std::string& line : linesOf(r.out))
            trace.push_back(engine::Json::parse(line, nullptr, false));
        auto error = std::find_if(trace.begin(), trace.end(),
                                  [](const engine::Json& j) { return j["ev"] == "error"; });
        ASSERT_NE(error, trace.end()) << r.out;
        EXPECT_EQ((*error)["text"], c.message);
        EXPECT_EQ((*error)["t"], trace.back()["t"]); // the run ends with that frame
    }
}
