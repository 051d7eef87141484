// SPDX-License-Identifier: GPL-3.0-or-later
// A page has no standard input: its script's lines come from the page itself (the player's bridge,
// window.nobbelo.send), handed over through the exported functions below. Nothing here can wait,
// since the page's thread is the browser's: a frame takes the lines that have come and goes on,
// as a window's does, and the input ends only when the page says so.
#include "engine/script.h"

#include <emscripten/emscripten.h>

#include <deque>
#include <string>

namespace engine {
namespace {

// The page's one input, whoever reads it: lines sent before the app started wait here for it.
struct PageInput {
    std::string partial;
    std::deque<std::string> lines;
    bool ended = false;
};

PageInput& pageInput() {
    static PageInput input;
    return input;
}

} // namespace

struct LineReader::State {
    PageInput& input;
};

LineReader::LineReader(int) : state_(std::make_unique<State>(State{pageInput()})) {}

LineReader::~LineReader() = default;

std::optional<std::string> LineReader::next(bool) {
    std::deque<std::string>& lines = state_->input.lines;
    if (lines.empty()) return std::nullopt;
    std::string line = std::move(lines.front());
    lines.pop_front();
    return line;
}

bool LineReader::ended() {
    return state_->input.ended && state_->input.lines.empty();
}

} // namespace engine

// The page's end of it: text as standard input would bring it (whole lines end with a newline;
// the rest waits for the next text), and the end of the input, which ends a run as it does natively.
extern "C" EMSCRIPTEN_KEEPALIVE void nobbelo_script_text(const char* text) {
    engine::PageInput& input = engine::pageInput();
    if (input.ended) return;
    input.partial += text;
    for (std::size_t end; (end = input.partial.find('\n')) != std::string::npos;
         input.partial.erase(0, end + 1))
        input.lines.push_back(input.partial.substr(0, end));
}

extern "C" EMSCRIPTEN_KEEPALIVE void nobbelo_script_end() {
    engine::PageInput& input = engine::pageInput();
    if (input.ended) return;
    if (!input.partial.empty()) input.lines.push_back(std::move(input.partial));
    input.partial.clear();
    input.ended = true;
}
