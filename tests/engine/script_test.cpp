// SPDX-License-Identifier: GPL-3.0-or-later
// Scripts: parsing with line numbers, the frames that taps and drags take, and scripts streamed
// line by line.
#include "engine/script.h"
#include "tests/support/sim_fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace engine;

TEST(Script, BadLinesNameTheirLineNumber) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"wait 10\njump 1 2\n", 2},
        {"# comment\n\ntouch 1 pressed 3 4\n", 3},
        {"tap 1\n", 1},
        {"wait soon\n", 1},
        {"key back sideways\n", 1},
        {"drag 1 2 3 4\n", 1},
    };
    for (const Case& c : cases) {
        try {
            parseScript(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, c.line) << c.text;
        }
    }
    EXPECT_EQ(parseScript("wait 5 # trailing comment\nquit\n").size(), 2u);
}

// A number that is not finite, out of reach or of the wrong kind stops the script at its line,
// saying which number; the edges of each range still read.
TEST(Script, EveryNumberIsFiniteAndInRange) {
    struct Case {
        const char* line;
        const char* names; // what the message names; nothing: the line is good
    } cases[] = {
        {"wait inf", "milliseconds"},
        {"wait nan", "milliseconds"},
        {"wait -1", "milliseconds"},
        {"wait -0.001", "milliseconds"},
        {"wait 86400001", "milliseconds"},
        {"wait 1e300", "milliseconds"},
        {"touch nan began 1 2", "touch id"},
        {"touch 1.5 began 1 2", "touch id"},
        {"touch -1 began 1 2", "touch id"},
        {"touch 1e3 began 1 2", "touch id"},
        {"touch 99999999999999999999 began 1 2", "touch id"},
        {"touch 1 began inf 2", "x"},
        {"touch 1 moved 2 -nan", "y"},
        {"tap 1000001 0", "x"},
        {"tap 0 -1e7", "y"},
        {"drag 0 0 1 1 inf", "milliseconds"},
        {"drag 0 0 1 1 -5", "milliseconds"},
        {"drag nan 0 1 1 10", "x1"},
        {"drag 0 0 1 infinity 10", "y2"},
        {"drag 0 0 1 1 10 inf", "touch id"},
        {"wait 0", nullptr},
        {"wait 86400000", nullptr},
        {"wait 16.667", nullptr},
        {"tap -1000000 1000000", nullptr},
        {"touch 0 began -0.5 320", nullptr},
        {"touch 9223372036854775807 ended 1 1", nullptr},
        {"drag 0 0 1 1 0 2", nullptr},
    };
    for (const Case& c : cases) {
        const std::string script = std::string("wait 10\n") + c.line + "\nquit\n";
        try {
            const auto commands = parseScript(script);
            EXPECT_EQ(c.names, nullptr) << "accepted: " << c.line;
            EXPECT_EQ(commands.size(), 3u) << c.line;
        } catch (const ScriptError& e) {
            ASSERT_NE(c.names, nullptr) << "refused: " << c.line << ": " << e.what();
            EXPECT_EQ(e.line, 2) << c.line;
            EXPECT_EQ(std::string(e.what()).find(std::string("script line 2: ") + c.names + " must"), 0u)
                << e.what();
        }
    }
}

TEST(Script, TapsAndDragsDriveTouchesFrameByFrame) {
    testing_support::SimRuntime sim;
    auto r = sim->newRect(240, 160, 480, 320);
    std::vector<std::pair<TouchPhase, double>> seen;
    r->addTouchListener([&](TouchEvent& e) {
        seen.push_back({e.phase, sim->now()});
        return true;
    });
    sim->setScript(parseScript("wait 100\ntap 10 10\ndrag 0 0 100 0 50 7\nquit\n"));
    const int code = sim->run();
    EXPECT_EQ(code, 0);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[0].first, TouchPhase::Began);
    EXPECT_NEAR(seen[0].second, 100, 17);
    EXPECT_EQ(seen[1].first, TouchPhase::Ended);
    EXPECT_NEAR(seen[1].second - seen[0].second, SimBackend::kFrameMs, 1e-9);
    EXPECT_EQ(seen[2].first, TouchPhase::Began);
    EXPECT_EQ(seen.back().first, TouchPhase::Ended);
    for (std::size_t i = 3; i + 1 < seen.size(); ++i)
        EXPECT_EQ(seen[i].first, TouchPhase::Moved);
    EXPECT_EQ(seen.size(), 3u + 3u); // 50 ms of moves at 60 fps: two moves, then the end
}

// Only a regular file is a script: the others are refused with a reason, and at once, a FIFO
// that nobody writes and a device that never ends included.
TEST(Script, OnlyARegularFileIsReadAsAScript) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("script-files-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "tour.txt") << "wait 10\nquit\n";
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    {
        std::ofstream(dir / "huge.txt");
        std::filesystem::resize_file(dir / "huge.txt", kMaxScriptBytes + 1); // sparse: no disk taken
    }
    struct Case {
        std::filesystem::path path;
        const char* error; // nothing: read
    } cases[] = {
        {dir / "tour.txt", nullptr},
        {dir, "a folder, not a file"},
        {dir / "fifo", "not a regular file"},
        {"/dev/zero", "not a regular file"},
        {dir / "missing.txt", "No such file or directory"},
        {dir / "huge.txt", "longer than 64 MiB"},
    };
    for (const Case& c : cases) {
        std::string error;
        const std::optional<std::string> text = readScriptFile(c.path.string(), error);
        if (c.error) {
            EXPECT_FALSE(text) << c.path;
            EXPECT_EQ(error, c.error) << c.path;
        } else {
            EXPECT_EQ(text, "wait 10\nquit\n") << c.path << ": " << error;
        }
    }
    std::filesystem::remove_all(dir);
}

// [SECTION] Streamed scripts

namespace {

// A pipe whose read end a LineReader takes; the test writes the other end.
class Pipe {
public:
    Pipe() {
        if (::pipe(fds_) != 0) throw std::runtime_error("pipe");
    }
    ~Pipe() {
        closeWriteEnd();
        ::close(fds_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int readEnd() const { return fds_[0]; }
    void write(const std::string& text) {
        ASSERT_EQ(::write(fds_[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
    void closeWriteEnd() {
        if (fds_[1] >= 0) ::close(fds_[1]);
        fds_[1] = -1;
    }

private:
    int fds_[2] = {-1, -1};
};

// A little app that puts what it is given on the trace: touches, keys, a timer every 50 ms and a
// transition whose end it notes.
std::vector<Json> traceOfScriptedRun(const std::function<void(Runtime&)>& giveScript) {
    testing_support::SimRuntime sim;
    auto area = sim->newRect(240, 160, 480, 320);
    area->addTouchListener([&](TouchEvent& e) {
        sim->trace().write("touch", {{"phase", int(e.phase)}, {"id", e.id}, {"x", e.x}, {"y", e.y}});
        return true;
    });
    sim->addKeyListener([&](const KeyEvent& k) {
        sim->trace().write("key", {{"name", k.keyName}, {"phase", k.phase}});
        return true;
    });
    sim->startTimer(
        50, [&] { sim->trace().write("tick", {}); }, 0);
    TransitionParams p;
    p.to = {{Prop::X, 100.0}};
    p.time = 300;
    p.onComplete = [&] { sim->trace().write("moved", {{"x", area->x}}); };
    sim->transitionTo(area, p);
    giveScript(sim.rt());
    EXPECT_EQ(sim->run(), 0);
    return sim.trace();
}

// Two touches in one frame, waits, a tap, a drag, a key, comments and blank lines.
const std::vector<std::string> kStreamedLines = {
    "wait 40",
    "touch 1 began 10 10",
    "touch 2 began 20 20 # same frame",
    "",
    "touch 1 ended 10 10",
    "wait 100",
    "touch 2 ended 20 20",
    "tap 30 30",
    "drag 0 0 90 0 70 3",
    "key back down",
    "wait 250",
    "tap 40 40",
};

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    return text;
}

} // namespace

TEST(StreamedScript, TheReaderHandsOverWholeLinesAsTheyArrive) {
    Pipe pipe;
    LineReader reader(pipe.readEnd());
    EXPECT_EQ(reader.next(false), std::nullopt); // nothing written yet: no waiting
    EXPECT_FALSE(reader.ended());
    pipe.write("wait 1");
    pipe.write("0\ntap 1 2\nqu");
    EXPECT_EQ(reader.next(true), "wait 10");
    EXPECT_EQ(reader.next(true), "tap 1 2");
    pipe.write("it");
    pipe.closeWriteEnd();
    EXPECT_EQ(reader.next(true), "quit"); // the last line needs no newline
    EXPECT_EQ(reader.next(true), std::nullopt);
    EXPECT_TRUE(reader.ended());
}

TEST(StreamedScript, AReaderStillWaitingForInputStopsWhenItGoes) {
    Pipe pipe;
    auto reader = std::make_unique<LineReader>(pipe.readEnd());
    pipe.write("wait 10\n");
    EXPECT_EQ(reader->next(true), "wait 10");
    reader.reset(); // the writer never closed its end: destruction must not wait for it
    SUCCEED();
}

// Headless, a frame that has run out of commands waits for the next line, so the virtual clock
// stands still however slowly the lines come: fed one by one with pauses, all at once, or as a
// file, the run is the same. The end of the input ends the run as quit does.
TEST(StreamedScript, HeadlessTheRunIsTheSameWhateverThePaceOfTheWriter) {
    const std::vector<Json> fromFile =
        traceOfScriptedRun([](Runtime& rt) { rt.setScript(parseScript(joined(kStreamedLines) + "quit\n")); });

    Pipe atOnce;
    atOnce.write(joined(kStreamedLines));
    atOnce.closeWriteEnd();
    const std::vector<Json> piped = traceOfScriptedRun([&](Runtime& rt) {
        rt.setScript(ScriptPlayer(std::make_unique<LineReader>(atOnce.readEnd()), true));
    });

    Pipe slow;
    std::thread writer([&] {
        for (const std::string& line : kStreamedLines) {
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
            slow.write(line + "\n");
        }
        slow.closeWriteEnd();
    });
    const std::vector<Json> fed = traceOfScriptedRun(
        [&](Runtime& rt) { rt.setScript(ScriptPlayer(std::make_unique<LineReader>(slow.readEnd()), true)); });
    writer.join();

    ASSERT_GT(fromFile.size(), 10u);
    EXPECT_EQ(piped, fromFile);
    EXPECT_EQ(fed, fromFile);
    // The touches of one frame stay in one frame.
    std::vector<Json> touches;
    for (const Json& j : fromFile)
        if (j["ev"] == "touch") touches.push_back(j);
    ASSERT_GE(touches.size(), 2u);
    EXPECT_EQ(touches[0]["t"], touches[1]["t"]);
}

// Headless, a line that cannot be read ends the run there, naming the line; in a window it is
// reported and skipped, before anything the lines after it do, and those still play.
TEST(StreamedScript, ABadLineEndsAHeadlessRunAndIsSkippedInAWindow) {
    for (const bool headless : {true, false}) {
        Pipe pipe;
        pipe.write("wait 10\nfly away\ndump\ntap 5 5\n");
        pipe.closeWriteEnd();
        testing_support::SimRuntime sim;
        int taps = 0;
        sim->newRect(240, 160, 480, 320)->addTapListener([&](TapEvent&) {
            ++taps;
            return true;
        });
        sim->setScript(ScriptPlayer(std::make_unique<LineReader>(pipe.readEnd()), headless));
        EXPECT_EQ(sim->run(), headless ? 2 : 0);
        EXPECT_EQ(taps, headless ? 0 : 1);
        const auto errors = sim.trace("error");
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0]["text"], "script line 2: unknown command 'fly'");
        std::vector<std::string> order;
        for (const Json& j : sim.trace())
            if (j["ev"] == "error" || j["ev"] == "tree") order.push_back(j["ev"]);
        const std::vector<std::string> expected =
            headless ? std::vector<std::string>{"error"} : std::vector<std::string>{"error", "tree"};
        EXPECT_EQ(order, expected);
    }
}

// In a window a frame never waits for a line: with nothing written, frames go on.
TEST(StreamedScript, InAWindowAFrameNeverWaitsForALine) {
    Pipe pipe;
    testing_support::SimRuntime sim;
    sim->setScript(ScriptPlayer(std::make_unique<LineReader>(pipe.readEnd()), false));
    sim->advance(100);
    EXPECT_FALSE(sim->quitting());
    pipe.closeWriteEnd();
    EXPECT_EQ(sim->run(), 0); // the end of the input ends the run
}
