// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/touchmanager.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "engine/errors.h"

namespace app::services {

using engine::TouchPhase;

TouchManager::TouchManager(App& app) : app_(app) {
    // The platform reports every finger on its own; nothing needs switching on for that.
    appHook_ = {
        app_.rt().addTouchListener(lifetime_.guard([this](engine::TouchEvent& e) { return hook(e, {}); })),
        [&rt = app_.rt()](engine::ListenerId id) { rt.removeTouchListener(id); }};
    // A finger still down from the old scene must not block the first touch of the new one.
    sceneChangeHook_ = app_.sceneChanges().addScoped([this](const std::string&) {
        resetCurrentTouchId();
        return false;
    });
}

void TouchManager::addEventListener(const engine::DisplayPtr& object, TouchHandler handler) {
    if (!object) throw engine::ProgrammingError("touchmanager: addEventListener without an object");
    if (!handler && !dynamic_cast<Touchable*>(object.get()))
        throw engine::ProgrammingError("touchmanager: an object registered without a handler needs touch()");
    forgetGone();
    SharedHandler shared = handler ? std::make_shared<const TouchHandler>(std::move(handler)) : nullptr;
    if (auto it = listeners_.find(object); it != listeners_.end()) {
        it->second.handler = std::move(shared); // one hook per object, whatever is registered again
        return;
    }
    const engine::DisplayRef own = object;
    engine::ScopedListener hooked(object->addTouchListener(lifetime_.guard(
                                      [this, own](engine::TouchEvent& e) { return hook(e, own); })),
                                  [own](engine::ListenerId id) {
                                      if (auto o = own.lock()) o->removeTouchListener(id);
                                  });
    listeners_.emplace(own, Entry{std::move(shared), std::move(hooked)});
}

void TouchManager::removeEventListener(const engine::DisplayPtr& object, const TouchHandler&) {
    LOG_FUNCTION;
    auto it = object ? listeners_.find(object) : listeners_.end();
    if (it == listeners_.end()) {
        PRINT(app_, "The handler does not exist, or has already been removed.");
        return;
    }
    listeners_.erase(it); // and its hook with it
}

std::optional<engine::TouchId> TouchManager::idFor(std::optional<engine::TouchId> given) const {
    return multitouch ? given : current_;
}

void TouchManager::setFocus(const engine::DisplayPtr& object, std::optional<engine::TouchId> id) {
    const auto touch = idFor(id);
    if (!touch || !object) return;
    auto it = listeners_.find(object);
    if (it == listeners_.end()) return;
    focus_[*touch] = Focus{object, it->second.handler};
}

void TouchManager::removeFocus(const engine::DisplayPtr&, std::optional<engine::TouchId> id) {
    if (const auto touch = idFor(id)) focus_.erase(*touch);
}

int TouchManager::getNumberOfListeners() const {
    int n = 0;
    for (const auto& [ref, entry] : listeners_)
        if (!ref.expired()) ++n;
    return n;
}

bool TouchManager::hasEventLister(const engine::DisplayPtr& object) const {
    return object && listeners_.count(object) > 0;
}

void TouchManager::resetCurrentTouchId() {
    current_.reset();
}

engine::DisplayPtr TouchManager::focusOf(engine::TouchId id) const {
    auto it = focus_.find(id);
    return it == focus_.end() ? nullptr : it->second.object.lock();
}

void TouchManager::forgetGone() {
    std::erase_if(listeners_, [](const auto& kv) { return kv.first.expired(); });
}

bool TouchManager::call(const SharedHandler& handler, engine::DisplayObject& object, engine::TouchEvent& e) {
    if (handler) return (*handler)(e);
    if (auto* t = dynamic_cast<Touchable*>(&object)) return t->touch(e);
    return false;
}

// Runs for every touch that reaches a registered object, and for every touch no object consumed
// (own is empty then). The handlers are copied before they are called: they may change the tables.
bool TouchManager::hook(engine::TouchEvent& e, const engine::DisplayRef& own) {
    bool endsCurrent = false;
    if (!multitouch) {
        if (e.phase == TouchPhase::Began)
            current_ = e.id; // a new finger takes over
        else if ((e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) && current_ == e.id)
            endsCurrent = true;
    }
    const bool eligible = multitouch || !current_ || *current_ == e.id;

    bool result = false;
    engine::DisplayPtr focused;
    SharedHandler focusHandler;
    if (auto f = focus_.find(e.id); f != focus_.end()) {
        focused = f->second.object.lock();
        if (focused)
            focusHandler = f->second.handler;
        else
            focus_.erase(f); // its object is gone: nothing may run for it
    }
    if (focused) {
        if (e.target.expired()) e.dispatcher = focused; // it came on the app-wide stream
        e.target = focused;
        e.isFocused = true;
        if (eligible) result = call(focusHandler, *focused, e);
    } else if (auto object = own.lock(); object && eligible) {
        if (auto it = listeners_.find(own); it != listeners_.end()) {
            const SharedHandler handler = it->second.handler;
            result = call(handler, *object, e);
        }
    }
    // After the delivery, so that the end of the current touch is still served.
    if (endsCurrent) current_.reset();
    return result;
}

} // namespace app::services
