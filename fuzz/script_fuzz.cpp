// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the script parser: whatever a script file holds, parsing it either gives commands or a
// ScriptError naming a line of the input, and playing what was parsed for a while on a clock of
// frames never fails: every number a command carries is one the player can compute with.
#include "engine/script.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <variant>

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

bool atFinitePoint(const engine::InputEvent& e) {
    const auto* t = std::get_if<engine::TouchInput>(&e);
    return !t || (std::isfinite(t->x) && std::isfinite(t->y));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    const auto lines = 1 + std::count(source.begin(), source.end(), '\n');
    std::vector<engine::ScriptCommand> commands;
    try {
        commands = engine::parseScript(source);
    } catch (const engine::ScriptError& e) {
        check(e.line >= 1 && e.line <= lines);
        return 0;
    }
    for (const engine::ScriptCommand& c : commands) {
        check(c.line >= 1 && c.line <= lines);
        check(std::isfinite(c.ms) && c.ms >= 0);
        check(std::isfinite(c.x1) && std::isfinite(c.y1) && std::isfinite(c.x2) && std::isfinite(c.y2));
    }

    // Ten seconds of frames at 60 a second, as a run plays them.
    engine::ScriptPlayer player(std::move(commands));
    double now = 0;
    for (int frame = 0; frame < 600; ++frame) {
        const engine::ScriptPlayer::Output out = player.step(now, [](const engine::ScriptCommand&) {});
        check(std::all_of(out.input.begin(), out.input.end(), atFinitePoint));
        if (out.quit) break;
        now += 1000.0 / 60;
    }
    return 0;
}
