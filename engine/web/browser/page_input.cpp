// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/web/browser/page_input.h"

namespace engine::web {

// Converts canvas positions to content points and appends touch, key and system events to the
// caller's list. Mouse presses and fingers draw ids from one counter, and each keeps its last
// position so that hiding the page can cancel it where it was. Positions depend on the geometry
// set beforehand.
Point CanvasGeometry::toContent(double cssX, double cssY) const {
    // A canvas without width or height scales by 1, which avoids dividing by zero.
    const double sx = cssWidth > 0 ? metrics.pixelWidth / cssWidth : 1;
    const double sy = cssHeight > 0 ? metrics.pixelHeight / cssHeight : 1;
    // With 800 pixels over 400 CSS pixels, 4 pixels per point and origin -10, cssX 100 becomes 200
    // pixels, then 50 points, then 40.
    return {cssX * sx / metrics.pixelsPerPoint + metrics.originX,
            cssY * sy / metrics.pixelsPerPoint + metrics.originY};
}

namespace {

const char* keyName(std::string_view key) {
    static const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    // The size test comes first, so an empty key is never indexed.
    if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return digits[key[0] - '0'];
    if (key == "Enter") return "enter";
    if (key == "Escape" || key == "Backspace" || key == "BrowserBack" || key == "GoBack") return "back";
    return nullptr;
}

} // namespace

void PageInput::mouseDown(int button, double cssX, double cssY, std::vector<InputEvent>& out) {
    if (button != 0 || mouseDown_) return;
    mouseDown_ = true;
    mouseTouch_ = nextTouch_++;
    mouseLast_ = geometry_.toContent(cssX, cssY);
    out.push_back(TouchInput{TouchPhase::Began, mouseTouch_, mouseLast_.x, mouseLast_.y});
}

void PageInput::mouseMove(double cssX, double cssY, std::vector<InputEvent>& out) {
    if (!mouseDown_) return;
    mouseLast_ = geometry_.toContent(cssX, cssY);
    out.push_back(TouchInput{TouchPhase::Moved, mouseTouch_, mouseLast_.x, mouseLast_.y});
}

void PageInput::mouseUp(int button, double cssX, double cssY, std::vector<InputEvent>& out) {
    if (button != 0 || !mouseDown_) return;
    mouseDown_ = false;
    mouseLast_ = geometry_.toContent(cssX, cssY);
    out.push_back(TouchInput{TouchPhase::Ended, mouseTouch_, mouseLast_.x, mouseLast_.y});
}

void PageInput::touch(TouchPhase phase, long identifier, double cssX, double cssY,
                      std::vector<InputEvent>& out) {
    const Point p = geometry_.toContent(cssX, cssY);
    if (phase == TouchPhase::Began) {
        // The id is used up only when the finger is new, so a repeated start leaves nextTouch_
        // unchanged.
        auto [it, fresh] = fingers_.try_emplace(identifier, Finger{nextTouch_, p});
        if (!fresh) return; // a second start of a finger that is down already
        ++nextTouch_;
        out.push_back(TouchInput{phase, it->second.id, p.x, p.y});
        return;
    }
    auto it = fingers_.find(identifier);
    if (it == fingers_.end()) return; // a finger that began while the page was hidden, or outside it
    it->second.last = p;
    out.push_back(TouchInput{phase, it->second.id, p.x, p.y});
    // Forgetting an ended or cancelled finger lets a later start with the same identifier get a
    // new id.
    if (phase != TouchPhase::Moved) fingers_.erase(it);
}

bool PageInput::key(std::string_view key, bool down, bool repeat, std::vector<InputEvent>& out) {
    const char* name = keyName(key);
    if (!name) return false;
    // A repeat adds no event but still counts as taken, so the page's default stays off.
    if (!repeat) out.push_back(KeyInput{KeyEvent{name, down ? "down" : "up"}});
    return true;
}

void PageInput::historyBack(std::vector<InputEvent>& out) {
    out.push_back(KeyInput{KeyEvent{"back", "down"}});
    out.push_back(KeyInput{KeyEvent{"back", "up"}});
}

void PageInput::cancelAll(std::vector<InputEvent>& out) {
    if (mouseDown_) {
        out.push_back(TouchInput{TouchPhase::Cancelled, mouseTouch_, mouseLast_.x, mouseLast_.y});
        mouseDown_ = false;
    }
    // Forgotten after cancelling, these fingers' later moves or ends are ignored by touch.
    for (const auto& [identifier, finger] : fingers_)
        out.push_back(TouchInput{TouchPhase::Cancelled, finger.id, finger.last.x, finger.last.y});
    fingers_.clear();
}

void PageInput::pageHidden(bool hidden, std::vector<InputEvent>& out) {
    // Repeated reports of the same state are dropped, so suspend and resume strictly alternate.
    if (hidden == suspended_) return;
    suspended_ = hidden;
    if (hidden) cancelAll(out);
    out.push_back(SystemInput{SystemEvent{hidden ? "applicationSuspend" : "applicationResume"}});
}

} // namespace engine::web
