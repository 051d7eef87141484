// SPDX-License-Identifier: GPL-3.0-or-later
// Game objects made of components: a ComponentObject is a display group that carries components,
// at most one per id ("body", "fluxTween"), each disposed with it. A prefab is a subclass whose
// create() builds a ready-made object (its body, its tween component, its content) and whose
// reset() and dispose() extend the base ones, which play the part of superReset and superDispose.
//
//   auto box = ComponentObject::create(app);
//   auto body = Body::create(*box);
//   body->addImage("bg", "images/language/song-select-background.jpg", 709, 386);
//   box->dispose(); // disposes the body, which removes "bg"
//
// Ownership: the parent group (or whoever made it) owns the object; the object owns its
// components; components, bodies and tweens refer to their owner weakly. A game object must not
// outlive its App.
#pragma once
#include "app/frame/jobs.h"
#include "engine/display.h"
#include "engine/json.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app {

class App;

namespace components {

class Body;
class FluxTween;

// A component: a record with an id that its owner resets and disposes.
class Component {
public:
    explicit Component(std::string id) : id_(std::move(id)) {}
    virtual ~Component() = default;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    const std::string& id() const { return id_; }
    virtual void reset() {}
    virtual void dispose() {}

private:
    std::string id_;
};

// The object is also its own job context, so that what a prefab subscribes is recorded on it.
class ComponentObject : public engine::Group, public JobContext {
public:
    // A game object is always held by a shared_ptr: use create() (or a prefab's create()).
    explicit ComponentObject(App& app);
    ~ComponentObject() override;

    // A bare game object, reset.
    static std::shared_ptr<ComponentObject> create(App& app);

    App& app() const { return app_; }

    // Drawn from 10000 to 20000 when the object is made; two objects may draw the same number.
    int guid = 0;
    // Own settings of the object.
    std::map<std::string, engine::Json> customValues;
    // Set by storePosition.
    std::optional<engine::Point> position;
    // Kept for collision components, which no screen of the app uses; resetToSnapshot empties it.
    std::vector<engine::Json> activeCollisions;
    // Set by the body that holds the object as a prefab (the object's name is its child name).
    bool isPrefab = false;
    std::weak_ptr<Body> parentBody;
    // False for a prefab that does not let its parent body anchor it.
    bool allowsAnchorPoint = true;
    bool isDisposed = false;

    // Does nothing; prefabs put their own behaviour here and call ComponentObject::reset().
    virtual void reset() {}
    // Disposes every component, unregisters from the parent body and leaves the display. A prefab
    // that extends it unsubscribes what it subscribed first and then calls ComponentObject::dispose().
    virtual void dispose();

    // Stores the component under its id, replacing (without disposing) one of the same id.
    void addComponent(const std::shared_ptr<Component>& component);
    const std::map<std::string, std::shared_ptr<Component>>& components() const { return components_; }
    std::shared_ptr<Component> component(const std::string& id) const;
    // The components "body" and "fluxTween", or null.
    std::shared_ptr<Body> body() const;
    std::shared_ptr<FluxTween> fluxTween() const;

    void setCustomValue(const std::string& key, engine::Json value);
    // The stored value; a missing (or false) value is logged and reads as false.
    engine::Json getCustomValue(const std::string& key) const;

    // Appends x, y and a copy of the custom values.
    void makeSnapshot();
    // Restores snapshot `index` (from 1, the oldest; lowered to the newest when larger): x, y and
    // every custom value saved in it (keys added since stay). Without snapshots: nothing.
    void resetToSnapshot(std::optional<int> index = std::nullopt);
    std::size_t snapshotCount() const { return snapshots_.size(); }
    void storePosition() { position = engine::Point{x, y}; }

private:
    struct Snapshot {
        double x = 0, y = 0;
        std::map<std::string, engine::Json> customValues;
    };

    App& app_;
    std::map<std::string, std::shared_ptr<Component>> components_;
    std::vector<std::string> attachOrder_; // ids, for a disposal order that is the same every run
    std::vector<Snapshot> snapshots_;
};

} // namespace components
} // namespace app
