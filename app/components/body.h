// SPDX-License-Identifier: GPL-3.0-or-later
// The component "body": a game object's named visual children (images, sheet images, rectangles,
// sprites, groups and nested game objects, the prefabs) and their removal in the right order.
// Every child is also a display child of the owner, or of one of the body's groups.
//
// Disposal cascades: disposing the owner disposes its body, which removes every child; a prefab
// child is disposed in turn, so the whole tree of nested game objects goes. A prefab disposed by
// someone else unregisters itself from its parent body, which frees its name.
//
// Misuse is a programming error with the framework's own texts: "Cannot add image. Name (bg)
// already in use", "Cannot add Prefab. Name (bg) already in use" (every other kind of child),
// "Prefab btn does not allow AnchorPoint", "Child with name (btn) not found in body:moveChildAbove()".
//
// Groups: every operation that names a group makes it when it does not exist yet; a group is also
// a child under its own name. Search patterns of getGroups and getChildren are plain text that a
// name must contain.
#pragma once
#include "app/components/component_object.h"
#include "app/services/sheets.h"
#include "engine/display.h"
#include "engine/json.h"
#include "engine/listeners.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace app::components {

// Options of the adding operations; each operation reads the ones its description names.
struct ChildOptions {
    std::optional<engine::Point> anchorPoint{}; // anchor x, anchor y
    std::optional<double> alpha{};
    std::optional<double> x{}, y{}; // the position (addSheetImage)
    // addRectangle's fill, in this order: radialGradient, rgb (0 to 255), mid grey; then color,
    // one of "black", "grey", "orange", "green", "blue", "darkgrey", "white", wins over both.
    std::optional<engine::RadialGradient> radialGradient{};
    std::optional<std::array<int, 3>> rgb{};
    std::optional<std::string> color{};
};

// The source rectangle of an image or sheet image: a trimmed frame's own, otherwise the box.
struct SourceRect {
    double sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;
};

// Options of the masks: the mask's position and, on images, its suffix and scales.
struct MaskOptions {
    std::optional<double> x{}, y{};
    std::optional<std::string> imageSuffix{}; // "@4", "@2" (or "@4x", "@2x"); else the screen's
    std::optional<double> maskScaleX{}, maskScaleY{};
};

// A mask file for a resolution suffix: "@4" or "@4x" read "<path>@4.png" (or "@4x") at scale 0.25,
// "@2" or "@2x" at 0.5, anything else "<path>.png" at 1.
struct MaskFile {
    std::string file;
    double scale = 1;
};
MaskFile maskFileFor(const std::string& path, const std::string& suffix);

// What the body made a child as.
enum class ChildKind { Image, Rectangle, Sprite, Group, Prefab, Other };

// The named colours of addRectangle, each channel on 0 to 1; throws ProgrammingError for another name.
engine::Color namedColour(const std::string& name);

class Body : public Component, public std::enable_shared_from_this<Body> {
public:
    explicit Body(ComponentObject& owner);
    ~Body() override;

    // Makes the body and attaches it to the owner as "body".
    static std::shared_ptr<Body> create(ComponentObject& owner);

    // [SECTION] Children

    // Records the child under the name and puts it in front of the owner's display children.
    void addChild(const std::string& name, const engine::DisplayPtr& child,
                  ChildKind kind = ChildKind::Other);
    engine::DisplayPtr getChild(const std::string& name) const;
    template <class T> std::shared_ptr<T> getChildAs(const std::string& name) const {
        return std::dynamic_pointer_cast<T>(getChild(name));
    }
    bool hasChild(const std::string& name) const { return children_.count(name) > 0; }
    std::optional<ChildKind> kindOf(const std::string& name) const;
    std::optional<SourceRect> sourceRectOf(const std::string& name) const;

    // The picture at width x height points at the owner's origin; null (nothing added) when the
    // file is missing. Reads options.anchorPoint.
    std::shared_ptr<engine::Image> addImage(const std::string& name, const std::string& path, double width,
                                            double height, const ChildOptions& options = {});
    // A filled rectangle at (x, y); reads radialGradient, rgb, color, alpha and anchorPoint.
    std::shared_ptr<engine::Rect> addRectangle(const std::string& name, double x, double y, double width,
                                               double height, const ChildOptions& options);

    // Makes the prefab P::create(app, params) and adds it. params may hold `anchorPoint` ([x, y])
    // and `position` ({x, y}, each optional) besides the prefab's own fields.
    template <class P>
    std::shared_ptr<P> addPrefab(const std::string& name, const engine::Json& params = nullptr);

    // [SECTION] Sprite sheets

    // Loads the sheet module at the path and its picture "<path>.png"; false when a sheet of that
    // path is loaded already (or it cannot be loaded).
    bool loadImageSheet(const std::string& path);
    // A frame of the first loaded sheet that knows its name, at its size; reads anchorPoint,
    // alpha, x and y. An unknown frame is logged and gives null.
    std::shared_ptr<engine::Image> addSheetImage(const std::string& name, const std::string& frameName,
                                                 const ChildOptions& options = {});
    // Forgetting a sheet never removes images made from it.
    void disposeImageSheets() { sheets_.clear(); }
    void disposeImageSheet(const std::string& path);
    void removeImageSheet(const std::string& path);
    std::size_t loadedSheetCount() const { return sheets_.size(); }

    // [SECTION] Groups and adding into groups

    std::shared_ptr<engine::Group> getGroup(const std::string& name);
    const std::map<std::string, std::shared_ptr<engine::Group>>& getGroups() const { return groups_; }
    std::vector<std::shared_ptr<engine::Group>> getGroups(const std::string& pattern) const;
    std::vector<engine::DisplayPtr> getChildren(const std::string& pattern) const;
    void setGroupAnchorPoint(const std::string& name, double anchorX, double anchorY);
    std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<engine::Group>>
    addGroupToGroup(const std::string& parentName, const std::string& childName);
    std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<engine::Image>>
    addImageToGroup(const std::string& group, const std::string& name, const std::string& path, double width,
                    double height, const ChildOptions& options = {});
    std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<engine::Rect>>
    addRectangleToGroup(const std::string& group, const std::string& name, double x, double y, double width,
                        double height, const ChildOptions& options);
    std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<engine::Image>>
    addSheetImageToGroup(const std::string& group, const std::string& name, const std::string& frameName,
                         const ChildOptions& options = {});
    template <class P>
    std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<P>>
    addPrefabToGroup(const std::string& group, const std::string& name, const engine::Json& params = nullptr);
    // An animated sprite on a sheet loaded with loadImageSheet (a sheet that is not loaded is a
    // programming error).
    std::shared_ptr<engine::Sprite> addSprite(const std::string& name, const std::string& sheetPath,
                                              std::vector<engine::SpriteSequence> sequences);
    std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<engine::Sprite>>
    addSpriteToGroup(const std::string& group, const std::string& name, const std::string& sheetPath,
                     std::vector<engine::SpriteSequence> sequences);
    void removeGroup(const std::string& name);
    // Prefabs in it are disposed, the body's groups in it removed, anything else destroyed.
    void removeChildrenOfGroup(const std::string& name);
    // Every child and group goes; the body stays usable.
    void disposeChildrenAndGroups();

    // [SECTION] Masks

    std::shared_ptr<engine::Group> addMaskToGroup(const std::string& group, const std::string& maskPath,
                                                  const MaskOptions& options = {});
    engine::DisplayPtr addMaskToImage(const std::string& name, const std::string& maskPath,
                                      const MaskOptions& options);
    void removeMask(const std::string& name);
    bool hasMask(const std::string& name) const;
    // The scale a group's mask was given from the resolution suffix.
    std::optional<double> initialMaskScale(const std::string& name) const;

    // [SECTION] Visibility and order

    void showChild(const std::string& name);
    void hideChild(const std::string& name);
    void hideAllChildren();
    // For each named group: hides its direct display children that are images or prefabs.
    void hideChildrenOf(const std::vector<std::string>& names);
    // The same through nested groups and prefabs (by their child names); only images are hidden.
    void hideChildrenOfRecursive(const std::vector<std::string>& names);
    // In front of all the owner's display children, out of any group it was in.
    void moveChildAbove(const std::string& name);
    // Mode "scale": every frame, the group's children are drawn smallest horizontal scale first.
    void enableOrdering(const std::string& group, const std::string& mode);
    bool orderingEnabled() const { return frameListener_.has_value(); }
    // Into the shared, invisible holding group; it stays recorded under its name.
    void vanishChild(const std::string& name);

    // [SECTION] Debugging aids, drawn on top of the content

    // The child "box": the owner's size at alpha 0.5, centred.
    void showBoundingBoxes();
    // A checkerboard over the child's box, 8 by 8 points a square.
    void showBoundingBox(const std::string& name);
    // A 2 by 5 mark at the group's origin.
    void groupShowCenter(const std::string& group);
    // Outlines in the debug layer: red for the group (or the owner), yellow for each of its children.
    void debug(const std::optional<std::string>& group = std::nullopt);

    // [SECTION] Removal and disposal

    void removeChild(const std::string& name);
    // Forgets the child unless this body is disposing it itself.
    void removeChildReference(const std::string& name);
    void addComponent(const std::shared_ptr<Component>& component);
    void dispose() override;

    // The owner, while the body is not disposed.
    std::shared_ptr<ComponentObject> owner() const { return owner_.lock(); }
    std::vector<std::string> childNames() const { return order_; }

private:
    struct Child {
        engine::DisplayPtr object;
        ChildKind kind = ChildKind::Other;
        SourceRect source;
    };
    struct LoadedSheet {
        std::string path;
        std::shared_ptr<const services::SheetModule> data;
        engine::SheetPtr imageSheet;
    };

    App& app() const { return app_; }
    void record(const std::string& name, const engine::DisplayPtr& child, ChildKind kind, SourceRect source);
    void adoptPrefab(const std::string& name, const std::shared_ptr<ComponentObject>& prefab,
                     const engine::Json& params);
    std::shared_ptr<ComponentObject> lockedOwner() const;
    // The child name that points to the object, or none.
    std::optional<std::string> nameOf(const engine::DisplayObject& object) const;
    template <class T>
    std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<T>> moveInto(const std::string& group,
                                                                           const std::shared_ptr<T>& object) {
        auto g = getGroup(group);
        if (object) g->insert(object);
        return {g, object};
    }
    void orderByScale();
    void forget(const std::string& name);

    App& app_;
    std::weak_ptr<ComponentObject> owner_;
    std::map<std::string, Child> children_;
    std::vector<std::string> order_; // child names in the order added
    std::map<std::string, std::shared_ptr<engine::Group>> groups_;
    std::vector<LoadedSheet> sheets_;
    std::map<std::string, std::shared_ptr<Component>> subComponents_;
    std::set<std::string> disposing_;             // prefab children this body is disposing right now
    std::map<std::string, std::string> ordering_; // mode -> group name
    std::optional<engine::ListenerId> frameListener_;
    struct MaskState {
        bool hasMask = false;
        std::optional<double> initialScale;
    };
    std::map<std::string, MaskState> masks_;
};

template <class P> std::shared_ptr<P> Body::addPrefab(const std::string& name, const engine::Json& params) {
    std::shared_ptr<P> prefab = P::create(app_, params);
    adoptPrefab(name, prefab, params);
    return prefab;
}

template <class P>
std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<P>>
Body::addPrefabToGroup(const std::string& group, const std::string& name, const engine::Json& params) {
    return moveInto(group, addPrefab<P>(name, params));
}

} // namespace app::components
