// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the page's events into the engine's input, in content points. Plain data in, so that the
// mapping is the same in every browser and can be tested without one.
//   [X] Mouse: the left button as one finger, a fresh id each press (the desktop simulator's
//       pointer). The page takes the touches' default, so no browser makes mouse events of them.
//   [X] Touch: every finger of the touch events by the browser's identifier, several at once.
//   [X] Keys: Escape, Backspace and the browser's back key are the key "back", and so is the
//       history's back (popstate, the system's back on Android); the digits and Enter by name; no
//       key repeat.
//   [X] System: the page hidden (visibilitychange, pagehide) as suspend, every touch cancelled
//       first, and shown again as resume.
#pragma once
#include "engine/backend.h"
#include "engine/geometry.h"
#include "engine/input.h"

#include <map>
#include <string_view>
#include <vector>

namespace engine::web {

// The canvas as the page lays it out: `cssWidth` x `cssHeight` CSS pixels holding the screen's
// drawable pixels (the device's pixel ratio more of them).
struct CanvasGeometry {
    double cssWidth = 1, cssHeight = 1;
    ScreenMetrics metrics;

    // A position on the canvas, in CSS pixels from its top-left corner.
    Point toContent(double cssX, double cssY) const;
};

class PageInput {
public:
    void setGeometry(const CanvasGeometry& g) { geometry_ = g; }
    const CanvasGeometry& geometry() const { return geometry_; }

    // The mouse's buttons as the browser numbers them (0: the left one).
    void mouseDown(int button, double cssX, double cssY, std::vector<InputEvent>& out);
    void mouseMove(double cssX, double cssY, std::vector<InputEvent>& out);
    void mouseUp(int button, double cssX, double cssY, std::vector<InputEvent>& out);
    // One changed finger of a touch event, by the browser's identifier.
    void touch(TouchPhase phase, long identifier, double cssX, double cssY, std::vector<InputEvent>& out);
    // A key by its `key` value; true when the app takes it (the page's default is then not done).
    bool key(std::string_view key, bool down, bool repeat, std::vector<InputEvent>& out);
    // The history's back: the back key pressed and released.
    void historyBack(std::vector<InputEvent>& out);
    void pageHidden(bool hidden, std::vector<InputEvent>& out);

    bool suspended() const { return suspended_; }
    int activeTouches() const { return static_cast<int>(fingers_.size()) + (mouseDown_ ? 1 : 0); }

private:
    void cancelAll(std::vector<InputEvent>& out);

    CanvasGeometry geometry_;
    // Every press and finger gets an id of its own, never reused in a run, as natively.
    TouchId nextTouch_ = 1;
    bool mouseDown_ = false;
    TouchId mouseTouch_ = 0;
    Point mouseLast_;
    struct Finger {
        TouchId id;
        Point last;
    };
    std::map<long, Finger> fingers_; // by the browser's identifier
    bool suspended_ = false;
};

} // namespace engine::web
