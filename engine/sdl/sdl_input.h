// SPDX-License-Identifier: GPL-3.0-or-later
// Turns SDL's events into the engine's input: the mouse as one finger, real fingers from SDL's
// touch events, the back key, and the system events, all in content points.
//   [X] Mouse: left button as a finger, a fresh id each press; SDL's touch-to-mouse copies are
//       dropped.
//   [X] Touch: fingers from normalised window coordinates; mouse-to-touch copies are dropped.
//   [X] Keys: Escape, Backspace and AC Back are the key "back" (no key repeat).
//   [X] System: background/foreground, minimise/restore, terminate, low memory, the close request
//       (SDL_QUIT: the close button, and Alt+F4 where no window manager takes it).
#pragma once
#include "engine/backend.h"
#include "engine/geometry.h"
#include "engine/input.h"

#include <SDL.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace engine::sdl {

// Where the window's coordinates land in content points. Mouse positions come in window
// coordinates, which on high-DPI screens are fewer than the drawable's pixels.
struct PointerGeometry {
    int windowWidth = 1136, windowHeight = 640;
    ScreenMetrics metrics;

    Point windowToContent(double wx, double wy) const;
    // SDL finger positions: 0 to 1 across the window.
    Point normalisedToContent(double nx, double ny) const;
};

class InputMapper {
public:
    void setGeometry(const PointerGeometry& g) { geometry_ = g; }
    const PointerGeometry& geometry() const { return geometry_; }

    // Appends what the event means to the engine (often nothing).
    void translate(const SDL_Event& e, std::vector<InputEvent>& out);

    // Ends every touch that is down, as cancelled (the app lost the screen).
    void cancelAll(std::vector<InputEvent>& out);

    bool suspended() const { return suspended_; }
    int activeTouches() const { return static_cast<int>(fingers_.size()) + (mouseDown_ ? 1 : 0); }

private:
    void touch(std::vector<InputEvent>& out, TouchPhase phase, TouchId id, Point p);
    void suspend(std::vector<InputEvent>& out);
    void resume(std::vector<InputEvent>& out);

    PointerGeometry geometry_;
    // Every press of the mouse and every finger gets an id of its own from 1 upwards, never reused in
    // a run: what an earlier press left behind (a capture, a focus) cannot catch a later one.
    TouchId nextTouch_ = 1;
    bool mouseDown_ = false;
    TouchId mouseTouch_ = 0; // the id of the press that is down
    Point mouseLast_;
    struct Finger {
        TouchId id;
        Point last;
    };
    std::map<std::pair<SDL_TouchID, SDL_FingerID>, Finger> fingers_;
    bool suspended_ = false;
};

} // namespace engine::sdl
