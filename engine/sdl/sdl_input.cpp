// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/sdl_input.h"

namespace engine::sdl {

// Turns one SDL event at a time into engine inputs appended to the caller's vector. Pointer
// positions first go through the geometry last given to the mapper, which yields content points.
// Mouse presses and fingers take their ids from one shared counter and are remembered while down,
// so a move or release without a remembered press yields nothing. Suspending cancels and forgets
// those presses, then reports itself once until a resume.
Point PointerGeometry::windowToContent(double wx, double wy) const {
    // A window side of zero or less gives a scale of 1, which avoids a division by zero.
    const double sx = windowWidth > 0 ? double(metrics.pixelWidth) / windowWidth : 1;
    const double sy = windowHeight > 0 ? double(metrics.pixelHeight) / windowHeight : 1;
    // With a window 1136 wide, 2272 drawable pixels and 2 pixels per point, wx = 100 becomes pixel
    // 200, then point 100, before originX is added.
    return {wx * sx / metrics.pixelsPerPoint + metrics.originX,
            wy * sy / metrics.pixelsPerPoint + metrics.originY};
}

// The input is already a fraction of the window, so the window's size plays no part: nx = 0.5 of
// 2272 pixels at 2 pixels per point gives 568 plus originX.
Point PointerGeometry::normalisedToContent(double nx, double ny) const {
    return {nx * metrics.pixelWidth / metrics.pixelsPerPoint + metrics.originX,
            ny * metrics.pixelHeight / metrics.pixelsPerPoint + metrics.originY};
}

namespace {

bool isBackKey(SDL_Keycode key) {
    return key == SDLK_ESCAPE || key == SDLK_BACKSPACE || key == SDLK_AC_BACK;
}

// The keys the app hears besides the back key: the digits and Enter (a kiosk's code), by name.
const char* keyName(SDL_Keycode key) {
    static const char* const digits[] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};
    if (key >= SDLK_0 && key <= SDLK_9) return digits[key - SDLK_0];
    // SDL's keypad codes run from 1 to 9 with 0 after them, hence the + 1 here (keypad 1 is index
    // 1) and the separate test for 0.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return digits[key - SDLK_KP_1 + 1];
    if (key == SDLK_KP_0) return digits[0];
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) return "enter";
    return isBackKey(key) ? "back" : nullptr;
}

// Touchpads report positions on the pad, not on the window; they move the mouse instead.
bool isScreenTouch(SDL_TouchID device) {
    if (device == SDL_MOUSE_TOUCHID) return false;
    const SDL_TouchDeviceType type = SDL_GetTouchDeviceType(device);
    return type != SDL_TOUCH_DEVICE_INDIRECT_ABSOLUTE && type != SDL_TOUCH_DEVICE_INDIRECT_RELATIVE;
}

} // namespace

void InputMapper::touch(std::vector<InputEvent>& out, TouchPhase phase, TouchId id, Point p) {
    out.push_back(TouchInput{phase, id, p.x, p.y});
}

void InputMapper::cancelAll(std::vector<InputEvent>& out) {
    if (mouseDown_) {
        // No event brings a position for a cancel, so the last one seen stands in.
        touch(out, TouchPhase::Cancelled, mouseTouch_, mouseLast_);
        mouseDown_ = false;
    }
    for (const auto& [key, finger] : fingers_)
        touch(out, TouchPhase::Cancelled, finger.id, finger.last);
    // Once forgotten, a finger's later motion or release finds no entry, so no Ended follows its
    // Cancelled.
    fingers_.clear();
}

void InputMapper::suspend(std::vector<InputEvent>& out) {
    // One trip to the background can bring several of the events that lead here; only the first
    // gets through.
    if (suspended_) return;
    suspended_ = true;
    // The cancels go into the list before applicationSuspend, so a reader taking it in order sees
    // the touches end first.
    cancelAll(out);
    out.push_back(SystemInput{SystemEvent{"applicationSuspend"}});
}

void InputMapper::resume(std::vector<InputEvent>& out) {
    if (!suspended_) return;
    suspended_ = false;
    out.push_back(SystemInput{SystemEvent{"applicationResume"}});
}

void InputMapper::translate(const SDL_Event& e, std::vector<InputEvent>& out) {
    switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || mouseDown_) return;
        mouseDown_ = true;
        mouseTouch_ = nextTouch_++;
        mouseLast_ = geometry_.windowToContent(e.button.x, e.button.y);
        touch(out, TouchPhase::Began, mouseTouch_, mouseLast_);
        return;
    case SDL_MOUSEMOTION:
        if (e.motion.which == SDL_TOUCH_MOUSEID || !mouseDown_) return;
        mouseLast_ = geometry_.windowToContent(e.motion.x, e.motion.y);
        touch(out, TouchPhase::Moved, mouseTouch_, mouseLast_);
        return;
    case SDL_MOUSEBUTTONUP:
        if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) return;
        mouseDown_ = false;
        mouseLast_ = geometry_.windowToContent(e.button.x, e.button.y);
        touch(out, TouchPhase::Ended, mouseTouch_, mouseLast_);
        return;

    case SDL_FINGERDOWN: {
        // Only the press needs this test: a finger refused here never enters the map, so its
        // motion and release are dropped by the lookup below.
        if (!isScreenTouch(e.tfinger.touchId)) return;
        const Point p = geometry_.normalisedToContent(e.tfinger.x, e.tfinger.y);
        // The key pairs device and finger, so equal finger ids on two devices stay apart. The
        // counter advances only after a real insertion, so a duplicate uses up no id.
        auto [it, fresh] =
            fingers_.try_emplace({e.tfinger.touchId, e.tfinger.fingerId}, Finger{nextTouch_, p});
        if (!fresh) return; // a second "down" for a finger that is down already
        ++nextTouch_;
        touch(out, TouchPhase::Began, it->second.id, p);
        return;
    }
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        auto it = fingers_.find({e.tfinger.touchId, e.tfinger.fingerId});
        if (it == fingers_.end()) return;
        it->second.last = geometry_.normalisedToContent(e.tfinger.x, e.tfinger.y);
        if (e.type == SDL_FINGERMOTION) {
            touch(out, TouchPhase::Moved, it->second.id, it->second.last);
        } else {
            // The id is read from the map entry, so the erase has to come after this call.
            touch(out, TouchPhase::Ended, it->second.id, it->second.last);
            fingers_.erase(it);
        }
        return;
    }

    case SDL_KEYDOWN:
    case SDL_KEYUP:
        // Alt+F4 closes the window where no window manager takes it first (a bare X server running the
        // kiosk).
        if (e.type == SDL_KEYDOWN && !e.key.repeat && e.key.keysym.sym == SDLK_F4 &&
            (e.key.keysym.mod & KMOD_ALT)) {
            out.push_back(QuitInput{});
            return;
        }
        if (e.key.repeat) return;
        // Keys without a name give nullptr and produce no input.
        if (const char* name = keyName(e.key.keysym.sym))
            out.push_back(KeyInput{KeyEvent{name, e.type == SDL_KEYDOWN ? "down" : "up"}});
        return;

    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_MINIMIZED)
            suspend(out);
        else if (e.window.event == SDL_WINDOWEVENT_RESTORED)
            resume(out);
        return;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
        suspend(out);
        return;
    case SDL_APP_DIDENTERFOREGROUND:
        resume(out);
        return;
    case SDL_APP_TERMINATING:
        out.push_back(SystemInput{SystemEvent{"applicationExit"}});
        return;
    case SDL_APP_LOWMEMORY:
        out.push_back(LowMemoryInput{});
        return;
    case SDL_QUIT:
        out.push_back(QuitInput{});
        return;
    default:
        return;
    }
}

} // namespace engine::sdl
