/*
 * Routes touches through a display tree and derives taps from them. A record per finger, made when
 * it begins and dropped when it ends or is cancelled, supplies the start point and whether a tap
 * is still possible. The touch goes to its captured object alone, or to the listening objects
 * under the point and then to the app-wide listeners. A release that qualifies is followed by a
 * tap, which ignores capture and collects its objects afresh.
 */
#include "engine/input.h"

#include <cmath>

namespace engine {

const char* toString(TouchPhase p) {
    switch (p) {
    case TouchPhase::Began:
        return "began";
    case TouchPhase::Moved:
        return "moved";
    case TouchPhase::Ended:
        return "ended";
    case TouchPhase::Cancelled:
        return "cancelled";
    }
    return "?";
}

// Leaves out unchanged when nothing matches.
bool parseTouchPhase(const std::string& text, TouchPhase& out) {
    for (TouchPhase p : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled})
        if (text == toString(p)) {
            out = p;
            return true;
        }
    return false;
}

namespace {

// The hit-testable flag admits an object even when it is hidden or has zero alpha. A group that
// fails this test hides its whole subtree from touches.
bool takesHits(const DisplayObject& o) {
    return (o.isVisible && o.alpha > 0) || o.isHitTestable;
}

bool listens(const DisplayObject& o, bool forTaps) {
    return forTaps ? o.hasTapListeners() : o.hasTouchListeners();
}

// Collects the listening objects of the subtree under p, topmost first; returns whether anything
// in the subtree lies under p.
bool collect(const DisplayPtr& o, Point p, bool forTaps, std::vector<DisplayPtr>& out) {
    if (!takesHits(*o)) return false;
    bool hit = false;
    if (o->kind() == DisplayKind::Group) {
        const auto& kids = static_cast<const Group&>(*o).children();
        // No early exit on a hit: siblings beneath must be listed too, in case those above decline
        // the event.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (collect(*it, p, forTaps, out)) hit = true;
    } else {
        hit = o->hitTest(p);
    }
    if (hit && listens(*o, forTaps)) out.push_back(o);
    return hit;
}

bool attachedTo(const DisplayObject& o, const Group& root) {
    const DisplayObject* top = &o;
    while (top->parent())
        top = top->parent();
    return top == &root;
}

} // namespace

// The walk starts at the root's children, so the root itself is never listed.
std::vector<DisplayPtr> TouchDispatcher::hitObjects(const Group& root, Point p, bool forTaps) {
    std::vector<DisplayPtr> out;
    const auto& kids = root.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        collect(*it, p, forTaps, out);
    return out;
}

void TouchDispatcher::setFocus(const DisplayPtr& object, TouchId id) {
    if (object)
        focus_[id] = object;
    else
        focus_.erase(id);
}

void TouchDispatcher::releaseFocus(TouchId id) {
    focus_.erase(id);
}

// A captured object that has been destroyed gives null, and deliver then falls back to hit
// testing.
DisplayPtr TouchDispatcher::focus(TouchId id) const {
    auto it = focus_.find(id);
    return it == focus_.end() ? nullptr : it->second.lock();
}

bool TouchDispatcher::deliver(const Group& root, const TouchInput& in) {
    if (in.phase == TouchPhase::Began) fingers_[in.id] = {in.x, in.y, true};
    auto finger = fingers_.find(in.id);
    // A finger never seen to begin (its press went elsewhere, or a script made it up) has no
    // start to measure from and no object that expects its release: nothing hears of it.
    if (finger == fingers_.end()) return false;
    // Once cleared, the flag stays cleared, even if the finger returns. A move of (6, 8) is
    // exactly 10 points and can still tap; (8, 8) is about 11.3 and cannot.
    if (std::hypot(in.x - finger->second.xStart, in.y - finger->second.yStart) > kTapSlop)
        finger->second.mayTap = false;

    TouchEvent e;
    e.phase = in.phase;
    e.id = in.id;
    e.x = in.x;
    e.y = in.y;
    e.xStart = finger->second.xStart;
    e.yStart = finger->second.yStart;
    const bool ends = in.phase == TouchPhase::Ended || in.phase == TouchPhase::Cancelled;
    const bool tap = in.phase == TouchPhase::Ended && finger->second.mayTap;
    // The start point and the tap decision are copied out first, since erasing invalidates the
    // iterator.
    if (ends) fingers_.erase(finger);

    bool consumed = false;
    if (DisplayPtr captured = focus(in.id)) {
        e.target = captured;
        consumed = captured->dispatchTouch(e);
    } else {
        for (const DisplayPtr& o : hitObjects(root, {in.x, in.y}, false)) {
            if (!attachedTo(*o, root)) continue; // removed by an earlier handler of this touch
            e.target = o;
            if ((consumed = o->dispatchTouch(e))) break;
        }
        if (!consumed) {
            e.target.reset();
            consumed = appTouchListeners.dispatchUntilConsumed(e);
        }
    }
    // Capture is dropped only after dispatch, so the capturing object still hears the end of its
    // touch.
    if (ends) focus_.erase(in.id);

    // A tap is sent even when the touch was consumed, and its own outcome does not affect the
    // returned value.
    if (tap) {
        TapEvent t;
        t.x = in.x;
        t.y = in.y;
        bool tapped = false;
        for (const DisplayPtr& o : hitObjects(root, {in.x, in.y}, true)) {
            if (!attachedTo(*o, root)) continue;
            t.target = o;
            if ((tapped = o->dispatchTap(t))) break;
        }
        if (!tapped) {
            t.target.reset();
            appTapListeners.dispatchUntilConsumed(t);
        }
    }
    return consumed;
}

} // namespace engine
