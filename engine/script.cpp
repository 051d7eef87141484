#include "engine/script.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace engine {

namespace {

double number(const std::string& word, int line, const char* what) {
    double v = 0;
    auto [p, ec] = std::from_chars(word.data(), word.data() + word.size(), v);
    if (ec != std::errc() || p != word.data() + word.size())
        throw ScriptError(line, std::string("expected ") + what + ", got '" + word + "'");
    return v;
}

void expectArgs(const std::vector<std::string>& w, std::size_t min, std::size_t max, int line) {
    if (w.size() - 1 < min || w.size() - 1 > max)
        throw ScriptError(line, "wrong number of arguments for '" + w[0] + "'");
}

} // namespace

std::vector<ScriptCommand> parseScript(const std::string& source) {
    std::vector<ScriptCommand> out;
    std::istringstream in(source);
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        if (auto hash = text.find('#'); hash != std::string::npos) text.resize(hash);
        std::istringstream words(text);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        if (w.empty()) continue;

        ScriptCommand c{};
        c.line = line;
        const std::string& op = w[0];
        if (op == "wait") {
            expectArgs(w, 1, 1, line);
            c.kind = ScriptCommand::Wait;
            c.ms = number(w[1], line, "milliseconds");
        } else if (op == "touch") {
            expectArgs(w, 4, 4, line);
            c.kind = ScriptCommand::Touch;
            c.id = static_cast<TouchId>(number(w[1], line, "a touch id"));
            if (!parseTouchPhase(w[2], c.phase))
                throw ScriptError(line, "phase must be began, moved, ended or cancelled");
            c.x1 = number(w[3], line, "x");
            c.y1 = number(w[4], line, "y");
        } else if (op == "tap") {
            expectArgs(w, 2, 2, line);
            c.kind = ScriptCommand::Tap;
            c.x1 = number(w[1], line, "x");
            c.y1 = number(w[2], line, "y");
        } else if (op == "drag") {
            expectArgs(w, 5, 6, line);
            c.kind = ScriptCommand::Drag;
            c.x1 = number(w[1], line, "x1");
            c.y1 = number(w[2], line, "y1");
            c.x2 = number(w[3], line, "x2");
            c.y2 = number(w[4], line, "y2");
            c.ms = number(w[5], line, "milliseconds");
            if (w.size() == 7) c.id = static_cast<TouchId>(number(w[6], line, "a touch id"));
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
            c.text = w[1];
        } else if (op == "lowmemory") {
            expectArgs(w, 0, 0, line);
            c.kind = ScriptCommand::LowMemory;
        } else if (op == "screenshot") {
            expectArgs(w, 1, 1, line);
            c.kind = ScriptCommand::Screenshot;
            c.text = w[1];
        } else if (op == "quit") {
            expectArgs(w, 0, 0, line);
            c.kind = ScriptCommand::Quit;
        } else {
            throw ScriptError(line, "unknown command '" + op + "'");
        }
        out.push_back(c);
    }
    return out;
}

ScriptPlayer::Output ScriptPlayer::step(double nowMs) {
    Output out;
    auto touch = [&](TouchPhase phase, TouchId id, double x, double y) {
        out.input.push_back(TouchInput{phase, id, x, y});
    };
    // A tap or drag in progress takes this frame.
    if (active_) {
        const ScriptCommand& c = *active_;
        if (c.kind == ScriptCommand::Tap) {
            touch(TouchPhase::Ended, c.id, c.x1, c.y1);
            active_.reset();
        } else {
            const double p = c.ms <= 0 ? 1 : std::min(1.0, (nowMs - activeStart_) / c.ms);
            const double x = c.x1 + (c.x2 - c.x1) * p, y = c.y1 + (c.y2 - c.y1) * p;
            touch(p >= 1 ? TouchPhase::Ended : TouchPhase::Moved, c.id, x, y);
            if (p >= 1) active_.reset();
        }
        return out;
    }
    while (next_ < commands_.size()) {
        if (waitUntil_) {
            if (nowMs + 1e-9 < *waitUntil_) return out;
            waitUntil_.reset();
        }
        const ScriptCommand& c = commands_[next_++];
        switch (c.kind) {
        case ScriptCommand::Wait:
            waitUntil_ = nowMs + c.ms;
            break;
        case ScriptCommand::Touch:
            touch(c.phase, c.id, c.x1, c.y1);
            break;
        case ScriptCommand::Tap:
        case ScriptCommand::Drag:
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
            out.input.push_back(LowMemoryInput{});
            break;
        case ScriptCommand::Screenshot:
            out.screenshots.push_back(c.text);
            break;
        case ScriptCommand::Quit:
            out.quit = true;
            return out;
        }
    }
    return out;
}

} // namespace engine
