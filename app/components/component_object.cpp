// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/component_object.h"

#include "app/components/body.h"
#include "app/components/flux_tween.h"
#include "app/frame/app.h"
#include "app/frame/logger.h"

#include <algorithm>

namespace app::components {

// Keeps a display group's components in a map by id, beside a list of the ids in attach order that
// fixes the order of disposal. create() holds the new object in a shared_ptr before it calls the
// virtual reset(). Snapshots copy the position and custom values, and going back to one writes
// them over the current state. dispose() works from the inside out: components, the parent body's
// record, the object's own state, its subscriptions and jobs, and last its place on the display.
ComponentObject::ComponentObject(App& app) : app_(app) {
    guid = app.random().between(10000, 20000);
}

ComponentObject::~ComponentObject() = default;

std::shared_ptr<ComponentObject> ComponentObject::create(App& app) {
    auto object = std::make_shared<ComponentObject>(app);
    object->reset();
    return object;
}

void ComponentObject::dispose() {
    if (isDisposed) return;
    // Leaving the display may drop the last owner of this object.
    const engine::DisplayPtr keep = shared_from_this();
    // 1. Every component, then its entry.
    const std::vector<std::string> ids = attachOrder_;
    // The walk goes over a copy because the loop body erases from attachOrder_. Each id is looked
    // up afresh, since disposing one component may already have removed another.
    for (const std::string& id : ids) {
        auto it = components_.find(id);
        if (it == components_.end()) continue;
        // This copy of the pointer keeps the component alive through its own dispose(), even if
        // its map entry goes meanwhile.
        const std::shared_ptr<Component> c = it->second;
        c->dispose();
        components_.erase(id);
        std::erase(attachOrder_, id);
    }
    // 2. The parent body forgets this object, unless the body is the one disposing it.
    if (auto parent = parentBody.lock()) parent->removeChildReference(name);
    // 3. Nothing of the object is left to use, and nothing it handed out runs any more.
    snapshots_.clear();
    guid = 0;
    components_.clear();
    attachOrder_.clear();
    customValues.clear();
    isDisposed = true;
    removeEventListenersIn(app_, this);
    disposeOfUnfinishedJobsIn(app_, this);
    lifetime.end();
    removeSelf();
}

void ComponentObject::addComponent(const std::shared_ptr<Component>& component) {
    if (!component) return;
    const std::string& id = component->id();
    // Tested before the assignment below, which creates the entry. A replacement keeps the place
    // of the component it replaces: "body", "fluxTween", then a new "body" still disposes "body"
    // first.
    if (!components_.count(id)) attachOrder_.push_back(id);
    components_[id] = component;
}

std::shared_ptr<Component> ComponentObject::component(const std::string& id) const {
    auto it = components_.find(id);
    return it == components_.end() ? nullptr : it->second;
}

std::shared_ptr<Body> ComponentObject::body() const {
    return std::dynamic_pointer_cast<Body>(component("body"));
}

std::shared_ptr<FluxTween> ComponentObject::fluxTween() const {
    return std::dynamic_pointer_cast<FluxTween>(component("fluxTween"));
}

void ComponentObject::setCustomValue(const std::string& key, engine::Json value) {
    customValues[key] = std::move(value);
}

engine::Json ComponentObject::getCustomValue(const std::string& key) const {
    LOG_FUNCTION;
    auto it = customValues.find(key);
    if (it == customValues.end() || it->second.is_null() || it->second == false) {
        PRINT(app_, "Key:", key, "does not exist.");
        return false;
    }
    return it->second;
}

void ComponentObject::makeSnapshot() {
    snapshots_.push_back({x, y, customValues});
}

void ComponentObject::resetToSnapshot(std::optional<int> index) {
    if (snapshots_.empty()) return;
    const int n = static_cast<int>(snapshots_.size());
    // With 3 snapshots, an index of 5 gives 3, and 0 or no index gives 1, the oldest. The clamp
    // needs n to be at least 1, which the empty check ensures.
    const int i = std::clamp(index.value_or(1), 1, n);
    const Snapshot& s = snapshots_[static_cast<std::size_t>(i - 1)];
    x = s.x;
    y = s.y;
    for (const auto& [key, value] : s.customValues)
        customValues[key] = value;
    activeCollisions.clear();
}

} // namespace app::components
