// SPDX-License-Identifier: GPL-3.0-or-later
// Scripted input: one command a line, '#' starts a comment.
//   wait MS | touch ID PHASE X Y | tap X Y | drag X1 Y1 X2 Y2 MS [ID] | key NAME PHASE
//   system TYPE | lowmemory | close | screenshot NAME | dump | quit
// `close` is the window's close request, as its close button or Alt+F4 makes it; `quit` ends the
// run outright.
// Commands run in order on the runtime's clock; tap and drag take their frames before the next
// command runs (tap: began, then ended one frame later; drag: began, a move every frame, ended).
//
// A script comes from a file, parsed whole before the run, or as lines arrive on a stream
// (`--script -`, standard input). A streamed script ends the run where its input ends. Headless, a
// frame that has nothing left to run waits for the next line, so the virtual clock stands still
// and a run is the same whatever the pace of the program writing to it; in a window a frame never
// waits for a line, it takes what has arrived and goes on.
#pragma once
#include "engine/input.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& what)
        : std::runtime_error("script line " + std::to_string(line) + ": " + what), line(line) {}
    int line;
};

struct ScriptCommand {
    enum Kind { Wait, Touch, Tap, Drag, Key, System, LowMemory, Close, Screenshot, Dump, Quit } kind;
    int line = 0;
    double ms = 0;
    TouchId id = 1;
    TouchPhase phase = TouchPhase::Began;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string text; // key name, system type, screenshot name
    std::string keyPhase;
};

// One line (numbered `line` for the messages); nothing for a blank line or a comment.
std::optional<ScriptCommand> parseScriptLine(const std::string& lineText, int line); // throws ScriptError
std::vector<ScriptCommand> parseScript(const std::string& source);                   // throws ScriptError

// The text of a script file. Only a regular file is read, and only up to kMaxScriptBytes: a
// folder, a FIFO or a device is refused at once, without waiting for a writer. Nothing, with the
// reason in `error`, when the file cannot be read.
std::optional<std::string> readScriptFile(const std::string& path, std::string& error);
inline constexpr std::size_t kMaxScriptBytes = 64 << 20;

// The descriptor of standard input, on every platform.
inline constexpr int kStandardInput = 0;

// The lines of a file descriptor (standard input, a pipe) as they arrive. The descriptor stays
// open; it is the caller's. Natively they are read on a thread of their own, so that taking a line
// never has to wait (engine/posix/line_reader.cpp); in WebAssembly, which runs no threads, a call
// that may wait reads them itself (engine/web/line_reader.cpp).
class LineReader {
public:
    explicit LineReader(int fd);
    ~LineReader(); // stops the reading, even while it waits for input
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next whole line (a last line without a newline counts). With `wait`, blocks until one
    // arrives or the input ends. Nothing: no line yet (without `wait`) or the input has ended.
    std::optional<std::string> next(bool wait);
    // The input has ended and every line has been taken.
    bool ended();

    struct State; // the platform's

private:
    std::unique_ptr<State> state_;
};

// Plays a script one frame at a time.
class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptCommand> commands);
    // A script streamed line by line. `headless`: a frame with nothing left to run waits for the
    // next line, and a line that cannot be read ends the run; otherwise (a window) a frame takes
    // only the lines that have arrived, and a bad line is reported and skipped.
    ScriptPlayer(std::unique_ptr<LineReader> lines, bool headless);

    struct Output {
        std::vector<InputEvent> input;
        bool quit = false;
        int exitCode = 0;
        std::string badLine; // the message for a streamed line that could not be read
    };
    // Commands that look at the screen (screenshot, dump) run the moment they come, before the
    // player reads further: a program that streams a script sees their result before it writes on.
    using Observe = std::function<void(const ScriptCommand&)>;
    // Runs what is due at this frame's time.
    Output step(double nowMs, const Observe& observe);

private:
    // Moves the next streamed line's command into the queue; false when there is none (yet).
    bool fetch(Output& out);

    std::deque<ScriptCommand> commands_;
    std::unique_ptr<LineReader> lines_;
    bool headless_ = true;
    int linesRead_ = 0;
    std::optional<double> waitUntil_;
    // A tap or drag in progress.
    std::optional<ScriptCommand> active_;
    double activeStart_ = 0;
};

} // namespace engine
