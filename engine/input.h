// SPDX-License-Identifier: GPL-3.0-or-later
// Input as the platform reports it, and its delivery: touches go to the topmost object under the
// finger first, then to the objects beneath, then to the app-wide touch listeners; a true result
// ends the journey. A touch captured by an object (setFocus) goes to that object alone.
// A tap goes only to what the finger began on: the objects under it at its press, down to the one
// that took the press, and of those only the ones still under it, with nothing else come between,
// at its release; a finger captured at its release taps its captor alone.
#pragma once
#include "engine/display.h"
#include "engine/listeners.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace engine {

using TouchId = std::int64_t;
enum class TouchPhase { Began, Moved, Ended, Cancelled };
const char* toString(TouchPhase);
// "began", "moved", "ended", "cancelled"; false for anything else.
bool parseTouchPhase(const std::string& text, TouchPhase& out);

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    TouchId id = 0;
    double x = 0, y = 0;           // content points
    double xStart = 0, yStart = 0; // where this finger began
    DisplayRef target;             // the object it is delivered to; empty on the app-wide stream
    // Fields the app's touch manager may set on the way.
    bool isFocused = false;
    DisplayRef dispatcher;
};

struct TapEvent {
    double x = 0, y = 0;
    int numTaps = 1;
    DisplayRef target;
};

struct KeyEvent {
    std::string keyName; // "back", "f11", ...
    std::string phase;   // "down" or "up"
};

struct SystemEvent {
    std::string type; // "applicationStart", "applicationSuspend", "applicationResume", "applicationExit", ...
};

// What a backend or a script puts into the runtime's input queue.
struct TouchInput {
    TouchPhase phase = TouchPhase::Began;
    TouchId id = 0;
    double x = 0, y = 0;
};
struct KeyInput {
    KeyEvent key;
};
struct SystemInput {
    SystemEvent event;
};
struct LowMemoryInput {};
struct QuitInput {}; // the window's close request (Runtime::addCloseRequestListener)
using InputEvent = std::variant<TouchInput, KeyInput, SystemInput, LowMemoryInput, QuitInput>;

// Touch and tap delivery over a display tree.
class TouchDispatcher {
public:
    enum class Listening { Touches, Taps, Either };
    // The objects under a content point that listen for touches, taps or either, topmost first.
    // A group comes after the children of its that were hit.
    static std::vector<DisplayPtr> hitObjects(const Group& root, Point p, Listening which);

    // The platform's touch capture: until released, the touch goes to this object only.
    void setFocus(const DisplayPtr& object, TouchId id);
    void releaseFocus(TouchId id);
    DisplayPtr focus(TouchId id) const;

    // Delivers one touch; returns whether something consumed it. A touch that began and ended
    // close together on the same spot also produces a tap at the release point, for what it began
    // on (above). Moves, ends and cancels of a touch id that has not begun (or has already ended)
    // are dropped.
    bool deliver(const Group& root, const TouchInput& in);

    ListenerList<TouchEvent&> appTouchListeners;
    ListenerList<TapEvent&> appTapListeners;

    // Travel, in points, beyond which a touch is no longer a tap.
    static constexpr double kTapSlop = 10;

private:
    struct Finger {
        double xStart = 0, yStart = 0;
        bool mayTap = true;
        // What the press lay on, topmost first, down to the object that took it; the app-wide tap
        // listeners too when no object took it.
        std::vector<DisplayRef> pressedOn{};
        bool appWidePressed = false;
    };
    // The tap of a lifted finger; `captor` is what held it then, if anything did.
    void tap(const Group& root, const TouchInput& in, const Finger& finger,
             const std::optional<DisplayRef>& captor);
    std::map<TouchId, DisplayRef> focus_;
    std::map<TouchId, Finger> fingers_;
};

} // namespace engine
