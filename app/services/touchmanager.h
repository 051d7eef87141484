// SPDX-License-Identifier: GPL-3.0-or-later
// The touch manager `touchmanager`: one input rule over the platform's touches. Only the touch
// that began last is acted upon, however many fingers are down; a handler may take focus of the
// touch it handles, so that the rest of that touch reaches its object wherever the finger goes.
// HUD pieces and the button manager register their objects here instead of with the platform.
//
// It rides on the platform's delivery: one hook per registered object on that object's touches,
// and one on the app-wide touches (what no object consumed). A handler's true result ends the
// touch's journey there. The focus here is the app's own table, not the platform's capture.
//
// Registrations and focus hold their objects weakly: an object that is gone takes its focus with it.
#pragma once
#include "app/frame/jobs.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/lifetime.h"

#include <map>
#include <memory>
#include <optional>

namespace app {

class App;

namespace services {

// An object registered without a handler receives its touches through its own touch().
class Touchable {
public:
    virtual ~Touchable() = default;
    virtual bool touch(engine::TouchEvent& e) = 0;
};

class TouchManager {
public:
    explicit TouchManager(App& app);
    TouchManager(const TouchManager&) = delete;
    TouchManager& operator=(const TouchManager&) = delete;

    // False: the single-touch rule. True: every touch is served, focus per given touch id.
    bool multitouch = false;

    // Registers the object, or gives a registered one the new handler. Without a handler the
    // object must be Touchable.
    void addEventListener(const engine::DisplayPtr& object, TouchHandler handler = {});
    // The handler argument is not used: an object has one registration.
    void removeEventListener(const engine::DisplayPtr& object, const TouchHandler& handler = {});
    // Single-touch mode uses the current touch whatever id is given.
    void setFocus(const engine::DisplayPtr& object, std::optional<engine::TouchId> id = std::nullopt);
    void removeFocus(const engine::DisplayPtr& object = nullptr,
                     std::optional<engine::TouchId> id = std::nullopt);
    int getNumberOfListeners() const;
    // Spelled so since the app's first version: its callers know it by this name.
    bool hasEventLister(const engine::DisplayPtr& object) const;
    // The next touch to begin is accepted whatever is still held; focus entries stay. Every scene
    // change does it.
    void resetCurrentTouchId();

    std::optional<engine::TouchId> currentTouchId() const { return current_; }
    // The object holding focus of a touch, or null.
    engine::DisplayPtr focusOf(engine::TouchId id) const;

private:
    using SharedHandler = std::shared_ptr<const TouchHandler>;
    struct Entry {
        SharedHandler handler; // null: the object's own touch()
        engine::ScopedListener hook;
    };
    struct Focus {
        engine::DisplayRef object;
        SharedHandler handler;
    };

    bool hook(engine::TouchEvent& e, const engine::DisplayRef& own);
    static bool call(const SharedHandler& handler, engine::DisplayObject& object, engine::TouchEvent& e);
    std::optional<engine::TouchId> idFor(std::optional<engine::TouchId> given) const;
    void forgetGone();

    App& app_;
    std::map<engine::DisplayRef, Entry, std::owner_less<engine::DisplayRef>> listeners_;
    std::map<engine::TouchId, Focus> focus_;
    std::optional<engine::TouchId> current_;
    engine::ScopedListener appHook_, sceneChangeHook_;
    engine::Lifetime lifetime_; // hooks left on objects that outlive the manager do nothing
};

} // namespace services
} // namespace app
