// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/script.h"

#include "engine/options.h"
#include "engine/platform_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <sstream>

namespace engine {

namespace {

// Every number of a script is finite and within reach: a coordinate far beyond any screen, a wait
// longer than any run or a touch id that is no whole number would only overflow later, or hold a
// run forever.
constexpr double kMaxCoordinate = 1e6; // content points, either way from the origin
// One day, 86,400,000 ms.
constexpr double kMaxMs = 24 * 60 * 60 * 1000.0;

// Fixed notation without decimals makes a limit read 1000000 in a message instead of 1e+06.
std::string numberText(double v) {
    std::ostringstream s;
    s << std::fixed << std::setprecision(0) << v;
    return s.str();
}

double number(const std::string& word, int line, const char* what, double min, double max) {
    double v = 0;
    // NaN compares false with both limits, so only isfinite catches it. The limits themselves are
    // allowed: 1000000 passes as a coordinate and 1000001 does not.
    if (!parseDecimal(word, v) || !std::isfinite(v) || v < min || v > max)
        throw ScriptError(line, std::string(what) + " must be a number from " + numberText(min) + " to " +
                                    numberText(max) + ", got '" + word + "'");
    return v;
}

double coordinate(const std::string& word, int line, const char* what) {
    return number(word, line, what, -kMaxCoordinate, kMaxCoordinate);
}

double milliseconds(const std::string& word, int line) {
    return number(word, line, "milliseconds", 0, kMaxMs);
}

TouchId touchId(const std::string& word, int line) {
    TouchId id = 0;
    auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), id);
    // from_chars stops at the first character that does not fit, so "12x" would pass as 12 without
    // the test for the end. It accepts a minus sign, hence the test for negative ids, and reports
    // overflow through ec.
    if (ec != std::errc() || p != word.data() + word.size() || id < 0)
        throw ScriptError(line, "touch id must be a whole number from 0, got '" + word + "'");
    return id;
}

void expectArgs(const std::vector<std::string>& w, std::size_t min, std::size_t max, int line) {
    // w[0] is the command itself and does not count. The list must not be empty, or the unsigned
    // subtraction would wrap around.
    if (w.size() - 1 < min || w.size() - 1 > max)
        throw ScriptError(line, "wrong number of arguments for '" + w[0] + "'");
}

} // namespace

std::optional<ScriptCommand> parseScriptLine(const std::string& lineText, int line) {
    std::string text = lineText;
    // A hash cuts the line wherever it stands, even inside a word, so no argument can contain one.
    // Words are then split at white space without quoting, which rules out spaces in names too.
    if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
    std::istringstream words(text);
    std::vector<std::string> w;
    for (std::string word; words >> word;)
        w.push_back(word);
    // Blank lines and lines of comment alone give no command, and this is not an error.
    if (w.empty()) return std::nullopt;

    ScriptCommand c{};
    c.line = line;
    const std::string& op = w[0];
    if (op == "wait") {
        expectArgs(w, 1, 1, line);
        c.kind = ScriptCommand::Wait;
        c.ms = milliseconds(w[1], line);
    } else if (op == "touch") {
        expectArgs(w, 4, 4, line);
        c.kind = ScriptCommand::Touch;
        c.id = touchId(w[1], line);
        // The phase is written straight into the command; a word it does not know ends the parse.
        if (!parseTouchPhase(w[2], c.phase))
            throw ScriptError(line, "phase must be began, moved, ended or cancelled");
        c.x1 = coordinate(w[3], line, "x");
        c.y1 = coordinate(w[4], line, "y");
    } else if (op == "tap") {
        expectArgs(w, 2, 2, line);
        c.kind = ScriptCommand::Tap;
        c.x1 = coordinate(w[1], line, "x");
        c.y1 = coordinate(w[2], line, "y");
    } else if (op == "drag") {
        expectArgs(w, 5, 6, line);
        c.kind = ScriptCommand::Drag;
        c.x1 = coordinate(w[1], line, "x1");
        c.y1 = coordinate(w[2], line, "y1");
        c.x2 = coordinate(w[3], line, "x2");
        c.y2 = coordinate(w[4], line, "y2");
        c.ms = milliseconds(w[5], line);
        // Seven words are the command, its five required arguments and the optional touch id, as
        // in "drag 10 20 110 20 500 3". With six, the id keeps its initial value.
        if (w.size() == 7) c.id = touchId(w[6], line);
    } else if (op == "key") {
        expectArgs(w, 2, 2, line);
        c.kind = ScriptCommand::Key;
        c.text = w[1];
        c.keyPhase = w[2];
        if (c.keyPhase != "down" && c.keyPhase != "up")
            throw ScriptError(line, "key phase must be down or up");
    } else if (op == "system") {
        expectArgs(w, 1, 1, line);
        c.kind = ScriptCommand::System;
        // The name is passed on unchecked, so a misspelt event is not reported here.
        c.text = w[1];
    } else if (op == "lowmemory") {
        expectArgs(w, 0, 0, line);
        c.kind = ScriptCommand::LowMemory;
    } else if (op == "close") {
        expectArgs(w, 0, 0, line);
        c.kind = ScriptCommand::Close;
    } else if (op == "screenshot") {
        expectArgs(w, 1, 1, line);
        c.kind = ScriptCommand::Screenshot;
        c.text = w[1];
    } else if (op == "dump") {
        expectArgs(w, 0, 0, line);
        c.kind = ScriptCommand::Dump;
    } else if (op == "quit") {
        expectArgs(w, 0, 0, line);
        c.kind = ScriptCommand::Quit;
    } else {
        throw ScriptError(line, "unknown command '" + op + "'");
    }
    return c;
}

std::vector<ScriptCommand> parseScript(const std::string& source) {
    std::vector<ScriptCommand> out;
    std::istringstream in(source);
    std::string text;
    // Counts every line, empty ones included, so that an error names the line as an editor shows
    // it. The first bad line throws, and no partial list is returned.
    int line = 0;
    while (std::getline(in, text))
        if (auto c = parseScriptLine(text, ++line)) out.push_back(std::move(*c));
    return out;
}

std::optional<std::string> readScriptFile(const std::string& path, std::string& error) {
    // Opened without blocking, so that a FIFO with no writer does not hold the start; what it is
    // is then asked of the opened file itself.
    files::File in = files::File::openToRead(path);
    if (!in) {
        // errno is read at once, before another call can overwrite it.
        error = std::strerror(errno);
        return std::nullopt;
    }
    const std::optional<files::File::Status> info = in.status();
    if (!info) {
        error = std::strerror(errno);
        return std::nullopt;
    }
    if (!info->regular) {
        error = info->folder ? "a folder, not a file" : "not a regular file";
        return std::nullopt;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        const long n = in.read(buffer, sizeof buffer);
        if (n < 0) {
            error = std::strerror(errno);
            return std::nullopt;
        }
        // Zero bytes mark the end of the file, so an empty file gives an empty text, not an error.
        if (n == 0) return text;
        // Checked before appending, so the text never grows past the limit; a file of exactly that
        // size is accepted.
        if (text.size() + static_cast<std::size_t>(n) > kMaxScriptBytes) {
            // Shifting by 20 divides by 1,048,576, turning bytes into MiB.
            error = "longer than " + std::to_string(kMaxScriptBytes >> 20) + " MiB";
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

// [SECTION] Playing

ScriptPlayer::ScriptPlayer(std::vector<ScriptCommand> commands)
    : commands_(std::make_move_iterator(commands.begin()), std::make_move_iterator(commands.end())) {}

// Starts with no commands; step fetches them line by line as it needs them. The headless flag is
// passed to the reader and also decides whether a bad line ends the run.
ScriptPlayer::ScriptPlayer(std::unique_ptr<LineReader> lines, bool headless)
    : lines_(std::move(lines)), headless_(headless) {}

// True means one command was added to the queue; false means step must return for this frame. The
// loop passes over lines that hold no command. Without a reader, as with a list parsed beforehand,
// it returns false at once.
bool ScriptPlayer::fetch(Output& out) {
    while (lines_) {
        std::optional<std::string> text = lines_->next(headless_);
        if (!text) {
            if (!lines_->ended()) return false; // a window: nothing has arrived yet
            // The end of the input ends the run, as quit does.
            lines_.reset();
            ScriptCommand quit{};
            quit.kind = ScriptCommand::Quit;
            quit.line = ++linesRead_;
            commands_.push_back(quit);
            return true;
        }
        try {
            // The count goes up before parsing, so a line that throws is still counted and its
            // error carries the right number.
            if (auto c = parseScriptLine(*text, ++linesRead_)) {
                commands_.push_back(std::move(*c));
                return true;
            }
        } catch (const ScriptError& e) {
            // The frame ends here, so that the message comes before whatever the next lines do.
            out.badLine = e.what();
            // In a window the reader stays, and the next frame goes on with the following line.
            // Headless, dropping the reader makes sure nothing after the bad line is run.
            if (headless_) {
                lines_.reset();
                out.quit = true;
                out.exitCode = 2;
            }
            return false;
        }
    }
    return false;
}

// Carries out commands until a wait, a tap, a drag, a quit or the lack of a further command ends
// the frame. Simple touches and keys in a row therefore arrive in the same frame, in script order.
ScriptPlayer::Output ScriptPlayer::step(double nowMs, const Observe& observe) {
    Output out;
    auto touch = [&](TouchPhase phase, TouchId id, double x, double y) {
        out.input.push_back(TouchInput{phase, id, x, y});
    };
    // A tap or drag in progress takes this frame.
    if (active_) {
        // A reference into active_, so the reset has to come after the last use of c.
        const ScriptCommand& c = *active_;
        if (c.kind == ScriptCommand::Tap) {
            touch(TouchPhase::Ended, c.id, c.x1, c.y1);
            active_.reset();
        } else {
            // The share of the drag's time that has passed, at most 1. From x 10 to 110 in 500 ms,
            // started at 1000: at 1125 it is 0.25 and x is 35, and at 1600 it is 1 and x is 110,
            // which ends the touch. A duration of zero skips the division and ends on the next
            // frame.
            const double p = c.ms <= 0 ? 1 : std::min(1.0, (nowMs - activeStart_) / c.ms);
            const double x = c.x1 + (c.x2 - c.x1) * p, y = c.y1 + (c.y2 - c.y1) * p;
            touch(p >= 1 ? TouchPhase::Ended : TouchPhase::Moved, c.id, x, y);
            if (p >= 1) active_.reset();
        }
        // Returns even when the touch has just ended, so the next command starts a frame later at
        // the earliest.
        return out;
    }
    for (;;) {
        if (waitUntil_) {
            // The margin absorbs rounding in the clock. No line is fetched while a wait is
            // running.
            if (nowMs + 1e-9 < *waitUntil_) return out;
            waitUntil_.reset();
        }
        if (commands_.empty() && !fetch(out)) return out;
        const ScriptCommand c = std::move(commands_.front());
        commands_.pop_front();
        switch (c.kind) {
        case ScriptCommand::Wait:
            // Counts from this frame, not from when the previous wait was due. With frames every
            // 20 ms, "wait 50" begun at 0 ends at 60, and a second one counts from there. "wait 0"
            // passes within the same frame.
            waitUntil_ = nowMs + c.ms;
            break;
        case ScriptCommand::Touch:
            touch(c.phase, c.id, c.x1, c.y1);
            break;
        case ScriptCommand::Tap:
        case ScriptCommand::Drag:
            // Only the beginning is sent now. A tap ends on the next frame, so it takes two frames
            // in all.
            touch(TouchPhase::Began, c.id, c.x1, c.y1);
            active_ = c;
            activeStart_ = nowMs;
            return out;
        case ScriptCommand::Key:
            out.input.push_back(KeyInput{KeyEvent{c.text, c.keyPhase}});
            break;
        case ScriptCommand::System:
            out.input.push_back(SystemInput{SystemEvent{c.text}});
            break;
        case ScriptCommand::LowMemory:
            out.input.emplace_back(std::in_place_type<LowMemoryInput>);
            break;
        case ScriptCommand::Close:
            out.input.emplace_back(std::in_place_type<QuitInput>);
            break;
        case ScriptCommand::Screenshot:
        case ScriptCommand::Dump:
            // Called at once, while input from earlier commands of this frame is still waiting in
            // out.input, so its effect is not seen yet.
            if (observe) observe(c);
            break;
        case ScriptCommand::Quit:
            // Later commands stay in the queue, and input gathered earlier in this frame is
            // returned along with the quit.
            out.quit = true;
            return out;
        }
    }
}

} // namespace engine
