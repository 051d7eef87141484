// Scripted input: one command a line, '#' starts a comment.
//   wait MS | touch ID PHASE X Y | tap X Y | drag X1 Y1 X2 Y2 MS [ID] | key NAME PHASE
//   system TYPE | lowmemory | screenshot NAME | quit
// Commands run in order on the runtime's clock; tap and drag take their frames before the next
// command runs (tap: began, then ended one frame later; drag: began, a move every frame, ended).
#pragma once
#include "engine/input.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace engine {

class ScriptError : public std::runtime_error {
public:
    ScriptError(int line, const std::string& what)
        : std::runtime_error("script line " + std::to_string(line) + ": " + what), line(line) {}
    int line;
};

struct ScriptCommand {
    enum Kind { Wait, Touch, Tap, Drag, Key, System, LowMemory, Screenshot, Quit } kind;
    int line = 0;
    double ms = 0;
    TouchId id = 1;
    TouchPhase phase = TouchPhase::Began;
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    std::string text; // key name, system type, screenshot name
    std::string keyPhase;
};

std::vector<ScriptCommand> parseScript(const std::string& source); // throws ScriptError

// Plays a parsed script one frame at a time.
class ScriptPlayer {
public:
    explicit ScriptPlayer(std::vector<ScriptCommand> commands) : commands_(std::move(commands)) {}

    struct Output {
        std::vector<InputEvent> input;
        std::vector<std::string> screenshots;
        bool quit = false;
    };
    // Runs what is due at this frame's time.
    Output step(double nowMs);
    bool finished() const { return next_ >= commands_.size() && !active_; }

private:
    std::vector<ScriptCommand> commands_;
    std::size_t next_ = 0;
    std::optional<double> waitUntil_;
    // A tap or drag in progress.
    std::optional<ScriptCommand> active_;
    double activeStart_ = 0;
};

} // namespace engine
