// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/input.h"

#include <algorithm>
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

// Compares against toString(), so both directions share one set of names. On failure `out` is left
// untouched.
bool parseTouchPhase(const std::string& text, TouchPhase& out) {
    for (TouchPhase p : {TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended, TouchPhase::Cancelled})
        if (text == toString(p)) {
            out = p;
            return true;
        }
    return false;
}

namespace {

// isHitTestable lets an invisible or fully transparent object take hits. A group that fails this
// test hides its whole subtree from hit testing.
bool takesHits(const DisplayObject& o) {
    return (o.isVisible && o.alpha > 0) || o.isHitTestable;
}

using Listening = TouchDispatcher::Listening;

bool listens(const DisplayObject& o, Listening which) {
    switch (which) {
    case Listening::Touches:
        return o.hasTouchListeners();
    case Listening::Taps:
        return o.hasTapListeners();
    case Listening::Either:
        return o.hasTouchListeners() || o.hasTapListeners();
    }
    return false;
}

// Collects the listening objects of the subtree under p, topmost first; returns whether anything
// in the subtree lies under p.
bool collect(const DisplayPtr& o, Point p, Listening which, std::vector<DisplayPtr>& out) {
    if (!takesHits(*o)) return false;
    bool hit = false;
    if (o->kind() == DisplayKind::Group) {
        const auto& kids = static_cast<const Group&>(*o).children();
        // Children are walked from last to first, which puts later siblings on top. The walk does
        // not stop at a hit, because objects beneath are candidates too.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            if (collect(*it, p, which, out)) hit = true;
    } else {
        hit = o->hitTest(p);
    }
    // An object that does not listen still counts as a hit for its parent group but is not listed,
    // so it blocks nothing beneath it.
    if (hit && listens(*o, which)) out.push_back(o);
    return hit;
}

// Climbs to the object without a parent; a removed object, or one inside a removed group, ends at
// some other top.
bool attachedTo(const DisplayObject& o, const Group& root) {
    const DisplayObject* top = &o;
    while (top->parent())
        top = top->parent();
    return top == &root;
}

bool isAmong(const DisplayPtr& o, const std::vector<DisplayRef>& refs) {
    return std::any_of(refs.begin(), refs.end(), [&o](const DisplayRef& r) { return r.lock() == o; });
}

} // namespace

std::vector<DisplayPtr> TouchDispatcher::hitObjects(const Group& root, Point p, Listening which) {
    std::vector<DisplayPtr> out;
    const auto& kids = root.children();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        collect(*it, p, which, out);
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

// Null both when nothing captured the touch and when the captor no longer exists; deliver() then
// falls back to hit testing.
DisplayPtr TouchDispatcher::focus(TouchId id) const {
    auto it = focus_.find(id);
    return it == focus_.end() ? nullptr : it->second.lock();
}

bool TouchDispatcher::deliver(const Group& root, const TouchInput& in) {
    const bool begins = in.phase == TouchPhase::Began;
    // A repeated Began for the same id starts afresh, discarding the earlier start point and
    // pressed objects.
    if (begins) fingers_[in.id] = Finger{.xStart = in.x, .yStart = in.y};
    auto found = fingers_.find(in.id);
    // A finger never seen to begin (its press went elsewhere, or a script made it up) has no
    // start to measure from and no object that expects its release: nothing hears of it.
    if (found == fingers_.end()) return false;
    Finger& finger = found->second;
    // Once cleared, mayTap stays false even if the finger returns. A travel of (6, 8) is exactly
    // 10 and still a tap; (6, 9) is about 10.8 and is not.
    if (std::hypot(in.x - finger.xStart, in.y - finger.yStart) > kTapSlop) finger.mayTap = false;

    TouchEvent e;
    e.phase = in.phase;
    e.id = in.id;
    e.x = in.x;
    e.y = in.y;
    e.xStart = finger.xStart;
    e.yStart = finger.yStart;

    // Whether the finger is captured as it is lifted, whatever the handlers of its end then do.
    const auto capture = focus_.find(in.id);
    // Copied before dispatch, since a handler may change focus_. A captor that has died still
    // counts as one here, so tap() then reaches nobody.
    const std::optional<DisplayRef> captor =
        capture == focus_.end() ? std::nullopt : std::optional<DisplayRef>(capture->second);

    bool consumed = false;
    // A captured touch never goes on to other objects or the app-wide listeners, even when the
    // captor returns false.
    if (DisplayPtr captured = focus(in.id)) {
        if (begins) finger.pressedOn = {captured};
        e.target = captured;
        consumed = captured->dispatchTouch(e);
    } else {
        // Tap-only listeners are gathered as well, since the press must be remembered for them;
        // the loop below skips them for touches.
        const std::vector<DisplayPtr> under = hitObjects(root, {in.x, in.y}, Listening::Either);
        std::size_t taker = under.size();
        for (std::size_t i = 0; i < under.size() && !consumed; ++i) {
            const DisplayPtr& o = under[i];
            // An earlier handler in this loop may have taken the object out of the tree.
            if (!o->hasTouchListeners() || !attachedTo(*o, root)) continue; // or removed meanwhile
            e.target = o;
            if ((consumed = o->dispatchTouch(e))) taker = i;
        }
        if (begins) {
            // Keeps the objects down to and including the taker: with three under the finger and
            // the second consuming, the first two are kept. If none consumed, all three are.
            const auto last = taker == under.size() ? under.end() : under.begin() + long(taker) + 1;
            finger.pressedOn.assign(under.begin(), last);
            finger.appWidePressed = !consumed;
        }
        if (!consumed) {
            e.target.reset();
            consumed = appTouchListeners.dispatchUntilConsumed(e);
        }
    }

    if (in.phase == TouchPhase::Ended || in.phase == TouchPhase::Cancelled) {
        // The record is moved out and both maps are cleared before the tap, so tap handlers find
        // the finger already gone; `finger` must not be used after the erase.
        const Finger ended = std::move(finger);
        fingers_.erase(found);
        focus_.erase(in.id);
        if (in.phase == TouchPhase::Ended && ended.mayTap) tap(root, in, ended, captor);
    }
    return consumed;
}

void TouchDispatcher::tap(const Group& root, const TouchInput& in, const Finger& finger,
                          const std::optional<DisplayRef>& captor) {
    TapEvent t;
    t.x = in.x;
    t.y = in.y;
    const DisplayPtr captorObject = captor ? captor->lock() : nullptr;
    // Hit testing runs again because touch handlers may have changed the tree since the press.
    for (const DisplayPtr& o : hitObjects(root, {in.x, in.y}, Listening::Either)) {
        if (!attachedTo(*o, root)) continue;
        const bool isCaptor = captorObject && o == captorObject;
        // Something the press never lay on has come between the finger and the rest.
        if (!isCaptor && !isAmong(o, finger.pressedOn)) return;
        // Objects the press lay on above the captor are passed over, while one it did not lie on
        // has already ended the tap above.
        if (captor && !isCaptor) continue; // a captured finger taps its captor alone
        t.target = o;
        if (o->hasTapListeners() && o->dispatchTap(t)) return;
    }
    // App-wide listeners hear the tap only if no object took the press and no captor held the
    // finger at its release.
    if (captor || !finger.appWidePressed) return;
    t.target.reset();
    appTapListeners.dispatchUntilConsumed(t);
}

} // namespace engine
