// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/body.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/frame/utilities.h"
#include "engine/errors.h"
#include "engine/runtime.h"

#include <algorithm>

namespace app::components {

namespace {

// Keeps a game object's visual children under unique names and mirrors them in the display tree.
// The adding methods build an object and pass it through one recording step, which stores name and
// kind, notes the order added and inserts the object into the owner; the variants that name a
// group then move it there. Names live in parallel maps that must be cleared together, while
// whole-body disposal walks the order list backwards. Sheets have to be loaded before images or
// sprites are made from them. Masks, per-frame ordering and debug drawing work on the objects
// already recorded.
struct NamedColour {
    const char* name;
    int r, g, b;
};
constexpr NamedColour kColours[] = {
    {"black", 0, 0, 0},    {"grey", 103, 103, 103},  {"orange", 237, 145, 0},  {"green", 43, 130, 0},
    {"blue", 9, 131, 255}, {"darkgrey", 88, 88, 88}, {"white", 255, 255, 255},
};

// Dividing by 255.0 keeps the arithmetic in floating point; an integer division would turn 237 /
// 255 into 0 instead of about 0.93. Channels are not clamped, so 300 gives about 1.18. Alpha is 1.
engine::Color fromBytes(int r, int g, int b) {
    return {static_cast<float>(r / 255.0), static_cast<float>(g / 255.0), static_cast<float>(b / 255.0), 1};
}

// Takes the object and, for a group, everything inside it off the display, as destroying it would.
// A freed group does not tell its children, and the body may still hold some of them.
void destroy(const engine::DisplayPtr& object) {
    if (auto group = std::dynamic_pointer_cast<engine::Group>(object)) {
        // A copy, because each removal below takes a member out of the group's own list while the
        // loop is still running.
        const std::vector<engine::DisplayPtr> members = group->children();
        for (const engine::DisplayPtr& m : members)
            destroy(m);
    }
    object->removeSelf();
}

// Without an anchorPoint option the object keeps the anchors it was created with.
void applyAnchor(engine::DisplayObject& object, const ChildOptions& options) {
    if (!options.anchorPoint) return;
    object.anchorX = options.anchorPoint->x;
    object.anchorY = options.anchorPoint->y;
}

} // namespace

// A linear search with an exact, case-sensitive match, so "Black" throws although "black" is
// known.
engine::Color namedColour(const std::string& name) {
    for (const NamedColour& c : kColours)
        if (name == c.name) return fromBytes(c.r, c.g, c.b);
    throw engine::ProgrammingError("Unknown colour (" + name + ")");
}

// shared_from_this requires the owner to be held by a shared_ptr already, so a body cannot be made
// inside the owner's constructor. The owner is kept weakly, so the body does not keep it alive.
Body::Body(ComponentObject& owner)
    : Component("body"), app_(owner.app()),
      owner_(std::static_pointer_cast<ComponentObject>(owner.shared_from_this())) {}

// Covers a body that is destroyed without dispose. After dispose the listener id is empty, so the
// listener is not removed twice.
Body::~Body() {
    if (frameListener_) app_.rt().removeFrameListener(*frameListener_);
}

// make_shared matters here: adoptPrefab and enableOrdering use weak_from_this, which yields an
// empty pointer for a body that no shared_ptr owns.
std::shared_ptr<Body> Body::create(ComponentObject& owner) {
    auto body = std::make_shared<Body>(owner);
    owner.addComponent(body);
    body->reset();
    return body;
}

// [SECTION] Children

std::shared_ptr<ComponentObject> Body::lockedOwner() const {
    auto o = owner_.lock();
    if (!o) throw engine::ProgrammingError("body used after its owner was disposed");
    return o;
}

// The single entry point for children: it keeps children_ and order_ in step and puts the object
// on the owner's display. The name is tested before anything changes, so a duplicate leaves the
// body as it was.
void Body::record(const std::string& name, const engine::DisplayPtr& child, ChildKind kind,
                  SourceRect source) {
    if (hasChild(name))
        throw engine::ProgrammingError("Cannot add Prefab. Name (" + name + ") already in use");
    children_[name] = Child{child, kind, source};
    order_.push_back(name);
    lockedOwner()->insert(child);
}

// Uses the object's size at the time of the call as the source rectangle, or 0 by 0 for a null
// child. Later size changes are not followed.
void Body::addChild(const std::string& name, const engine::DisplayPtr& child, ChildKind kind) {
    record(name, child, kind, SourceRect{0, 0, child ? child->width() : 0, child ? child->height() : 0});
}

engine::DisplayPtr Body::getChild(const std::string& name) const {
    auto it = children_.find(name);
    return it == children_.end() ? nullptr : it->second.object;
}

std::optional<ChildKind> Body::kindOf(const std::string& name) const {
    auto it = children_.find(name);
    if (it == children_.end()) return std::nullopt;
    return it->second.kind;
}

// Gives a value just for children recorded as Image, which covers plain pictures and sheet frames.
// Rectangles, sprites, groups and prefabs give none, although a rectangle is stored for them too.
std::optional<SourceRect> Body::sourceRectOf(const std::string& name) const {
    auto it = children_.find(name);
    if (it == children_.end() || it->second.kind != ChildKind::Image) return std::nullopt;
    return it->second.source;
}

std::shared_ptr<engine::Image> Body::addImage(const std::string& name, const std::string& path, double width,
                                              double height, const ChildOptions& options) {
    // Tested here as well as in record, so that a duplicate name fails with the image wording and
    // before the picture is requested.
    if (hasChild(name))
        throw engine::ProgrammingError("Cannot add image. Name (" + name + ") already in use");
    auto image = app().rt().newImageRect(path, width, height);
    if (!image) return nullptr; // the runtime has reported the missing file
    image->name = name;
    record(name, image, ChildKind::Image, SourceRect{0, 0, width, height});
    applyAnchor(*image, options);
    return image;
}

std::shared_ptr<engine::Rect> Body::addRectangle(const std::string& name, double x, double y, double width,
                                                 double height, const ChildOptions& options) {
    LOG_FUNCTION_LINES(2);
    PRINT(app(), "RECT");
    auto rect = engine::Rect::create(width, height);
    // The gradient is looked at first, so rgb is ignored when both are given. With neither, the
    // rectangle keeps the fill it was created with.
    if (options.radialGradient)
        rect->gradient = options.radialGradient;
    else if (options.rgb)
        rect->fill = fromBytes((*options.rgb)[0], (*options.rgb)[1], (*options.rgb)[2]);
    if (options.color) {
        // An unknown colour name throws here, before the child is recorded, so the name stays
        // free. The gradient is cleared next, which leaves the plain colour as the one that
        // counts.
        rect->fill = namedColour(*options.color);
        rect->gradient.reset();
    }
    rect->alpha = options.alpha.value_or(1);
    rect->name = name;
    addChild(name, rect, ChildKind::Rectangle);
    applyAnchor(*rect, options);
    rect->x = x;
    rect->y = y;
    return rect;
}

// Ties a finished prefab to this body. The back reference is weak, so a nested object does not
// keep its parent's body alive, and it is set before the prefab is recorded. The placement in
// params is read last; params that are not an object, such as the default null, leave the prefab
// where it is.
void Body::adoptPrefab(const std::string& name, const std::shared_ptr<ComponentObject>& prefab,
                       const engine::Json& params) {
    prefab->name = name;
    prefab->isPrefab = true;
    prefab->parentBody = weak_from_this();
    addChild(name, prefab, ChildKind::Prefab);
    if (!params.is_object()) return;
    // An anchorPoint that is not an array of exactly two items is ignored rather than reported.
    if (auto a = params.find("anchorPoint"); a != params.end() && a->is_array() && a->size() == 2) {
        if (!prefab->allowsAnchorPoint)
            throw engine::ProgrammingError("Prefab " + name + " does not allow AnchorPoint");
        // Set along with the anchors, and only when an anchor point was given, so other prefabs
        // keep their own setting.
        prefab->anchorChildren = true;
        prefab->anchorX = (*a)[0].get<double>();
        prefab->anchorY = (*a)[1].get<double>();
    }
    if (auto p = params.find("position"); p != params.end() && p->is_object()) {
        if (p->contains("x")) prefab->x = (*p)["x"].get<double>();
        if (p->contains("y")) prefab->y = (*p)["y"].get<double>();
    }
}

// [SECTION] Sprite sheets

bool Body::loadImageSheet(const std::string& path) {
    // Data and picture must both load before the sheet is stored, so sheets_ holds no half-loaded
    // entry. A false result does not tell a sheet that was already there from one that failed.
    LOG_FUNCTION;
    for (const LoadedSheet& s : sheets_)
        if (s.path == path) return false;
    auto data = services::loadSheetModule(app(), path);
    if (!data) return false; // logged by the loader
    engine::SheetPtr sheet = services::newImageSheet(app(), path + ".png", *data);
    if (!sheet) return false; // the runtime has reported the missing picture
    sheets_.push_back({path, std::move(data), std::move(sheet)});
    PRINT(app(), "ImageSheet loaded:", path);
    return true;
}

std::shared_ptr<engine::Image> Body::addSheetImage(const std::string& name, const std::string& frameName,
                                                   const ChildOptions& options) {
    LOG_FUNCTION_LINES(2);
    // Sheets are searched in the order they were loaded, so when two of them know the same frame
    // name, the earlier one supplies it.
    for (const LoadedSheet& s : sheets_) {
        const std::optional<int> frame = s.data->getFrameIndex(frameName);
        if (!frame) continue;
        auto image = app().rt().newSheetImage(s.imageSheet, *frame);
        if (!image) return nullptr;
        image->name = name;
        // Frame numbers start at 1 while the vector starts at 0: frame 1 is frames[0]. at() throws
        // if the sheet data names a frame that the picture's list does not have.
        const engine::SheetFrame& f = s.imageSheet->frames.at(static_cast<std::size_t>(*frame - 1));
        // A trimmed frame reports the rectangle stored in the sheet; an untrimmed one reports its
        // whole box, starting at 0, 0.
        const SourceRect source = f.trimmed ? SourceRect{double(f.sourceX), double(f.sourceY),
                                                         double(f.sourceWidth), double(f.sourceHeight)}
                                            : SourceRect{0, 0, image->width(), image->height()};
        record(name, image, ChildKind::Image, source);
        applyAnchor(*image, options);
        if (options.alpha) image->alpha = *options.alpha;
        if (options.x) image->x = *options.x;
        if (options.y) image->y = *options.y;
        return image;
    }
    PRINT(app(), "ERROR could not find: ", frameName);
    return nullptr;
}

// Does nothing for a path that is not loaded. Afterwards the same path can be loaded again, since
// loadImageSheet looks for duplicates in this list alone.
void Body::disposeImageSheet(const std::string& path) {
    std::erase_if(sheets_, [&](const LoadedSheet& s) { return s.path == path; });
}

void Body::removeImageSheet(const std::string& path) {
    LOG_FUNCTION;
    // Runs from the back and stops at the first match. loadImageSheet refuses a path it already
    // holds, so there is at most one match.
    for (std::size_t i = sheets_.size(); i-- > 0;)
        if (sheets_[i].path == path) {
            sheets_.erase(sheets_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    PRINT(app(), "ImageSheet removed:", path);
}

// [SECTION] Removal and disposal

void Body::removeChild(const std::string& name) {
    // An unknown name is silently ignored. The disposal loops rely on this, because removing one
    // child may already have unregistered another name in their list.
    auto it = children_.find(name);
    if (it == children_.end()) return;
    const Child child = it->second; // keeps the object alive through its own disposal
    if (child.kind == ChildKind::Prefab) {
        auto prefab = std::static_pointer_cast<ComponentObject>(child.object);
        // While the name is in this set, a prefab that unregisters itself during its own dispose
        // is ignored by removeChildReference. The entry therefore stays in place until forget runs
        // below.
        disposing_.insert(name);
        prefab->dispose();
        prefab->parentBody.reset();
        disposing_.erase(name);
    } else if (child.object) {
        destroy(child.object);
    }
    forget(name);
}

// Clears a name from every map keyed by child name and from the order list, after which it can be
// used again. Names that are missing from some of them do no harm, so calling it twice is fine.
// The display object is not touched.
void Body::forget(const std::string& name) {
    children_.erase(name);
    std::erase(order_, name);
    groups_.erase(name);
    masks_.erase(name);
}

void Body::removeChildReference(const std::string& name) {
    if (disposing_.count(name)) return; // removeChild forgets it when the disposal returns
    forget(name);
}

// A component with an id that is already present replaces the earlier one, which is not disposed
// here. A null component is ignored.
void Body::addComponent(const std::shared_ptr<Component>& component) {
    if (component) subComponents_[component->id()] = component;
}

void Body::dispose() {
    // The listener goes first, so no frame event can start a reordering once the children are
    // gone.
    if (frameListener_) {
        app().rt().removeFrameListener(*frameListener_);
        frameListener_.reset();
    }
    ordering_.clear();
    // Last added first, as a scene removes its children.
    const std::vector<std::string> names = order_;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        removeChild(*it);
    groups_.clear();
    sheets_.clear();
    children_.clear();
    order_.clear();
    // Moved out before the calls, so a component that reaches back into this body while being
    // disposed cannot disturb the loop.
    const auto subs = std::move(subComponents_);
    subComponents_.clear();
    for (const auto& [id, c] : subs)
        c->dispose();
    // From here on lockedOwner throws, so adding a child to a disposed body is reported as a
    // programming error.
    owner_.reset();
}

// [SECTION] Groups and adding into groups

std::optional<std::string> Body::nameOf(const engine::DisplayObject& object) const {
    for (const auto& [name, child] : children_)
        if (child.object.get() == &object) return name;
    return std::nullopt;
}

// Returns the existing group or makes one. If the name belongs to a child that is not in groups_,
// addChild throws, and since groups_ is filled only afterwards it gains no entry.
std::shared_ptr<engine::Group> Body::getGroup(const std::string& name) {
    if (auto it = groups_.find(name); it != groups_.end()) return it->second;
    auto group = app().rt().newGroup();
    group->name = name;
    addChild(name, group, ChildKind::Group);
    groups_[name] = group;
    return group;
}

// Results come in name order, as the map is sorted, not in the order the groups were added.
std::vector<std::shared_ptr<engine::Group>> Body::getGroups(const std::string& pattern) const {
    std::vector<std::shared_ptr<engine::Group>> out;
    for (const auto& [name, group] : groups_)
        if (name.find(pattern) != std::string::npos) out.push_back(group);
    return out;
}

std::vector<engine::DisplayPtr> Body::getChildren(const std::string& pattern) const {
    std::vector<engine::DisplayPtr> out;
    for (const auto& [name, child] : children_)
        if (name.find(pattern) != std::string::npos) out.push_back(child.object);
    return out;
}

void Body::setGroupAnchorPoint(const std::string& name, double anchorX, double anchorY) {
    auto g = getGroup(name);
    g->anchorChildren = true;
    g->anchorX = anchorX;
    g->anchorY = anchorY;
}

// Both groups start as children of the owner when new; the insert then moves the child group under
// the parent. It stays recorded under its own name, so getGroup still finds it.
std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<engine::Group>>
Body::addGroupToGroup(const std::string& parentName, const std::string& childName) {
    auto parent = getGroup(parentName);
    auto child = getGroup(childName);
    parent->insert(child);
    return {parent, child};
}

std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<engine::Image>>
Body::addImageToGroup(const std::string& group, const std::string& name, const std::string& path,
                      double width, double height, const ChildOptions& options) {
    // The argument is evaluated before moveInto runs, so the image is recorded before a group that
    // is new. If the picture is missing, the group is still made and the pair holds it with a null
    // image.
    return moveInto(group, addImage(name, path, width, height, options));
}

std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<engine::Rect>>
Body::addRectangleToGroup(const std::string& group, const std::string& name, double x, double y, double width,
                          double height, const ChildOptions& options) {
    return moveInto(group, addRectangle(name, x, y, width, height, options));
}

std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<engine::Image>>
Body::addSheetImageToGroup(const std::string& group, const std::string& name, const std::string& frameName,
                           const ChildOptions& options) {
    return moveInto(group, addSheetImage(name, frameName, options));
}

std::shared_ptr<engine::Sprite> Body::addSprite(const std::string& name, const std::string& sheetPath,
                                                std::vector<engine::SpriteSequence> sequences) {
    // Matches the path given to loadImageSheet, without ".png". Unlike addSheetImage, which
    // searches all loaded sheets by frame name, a sprite is tied to one sheet.
    auto sheet = std::find_if(sheets_.begin(), sheets_.end(),
                              [&](const LoadedSheet& s) { return s.path == sheetPath; });
    if (sheet == sheets_.end())
        throw engine::ProgrammingError("Sprite sheet (" + sheetPath + ") is not loaded in this body");
    auto sprite = app().rt().newSprite(sheet->imageSheet, std::move(sequences));
    sprite->name = name;
    addChild(name, sprite, ChildKind::Sprite);
    return sprite;
}

std::pair<std::shared_ptr<engine::Group>, std::shared_ptr<engine::Sprite>>
Body::addSpriteToGroup(const std::string& group, const std::string& name, const std::string& sheetPath,
                       std::vector<engine::SpriteSequence> sequences) {
    return moveInto(group, addSprite(name, sheetPath, std::move(sequences)));
}

void Body::removeGroup(const std::string& name) {
    auto it = groups_.find(name);
    if (it == groups_.end()) return;
    // Holds the group alive, since forget drops the body's own references. The members go first
    // because destroy knows nothing of names: on its own it would take them off the display and
    // leave their names recorded.
    const std::shared_ptr<engine::Group> group = it->second;
    removeChildrenOfGroup(name);
    destroy(group);
    forget(name);
}

// Empties the group but keeps it, still recorded and ready for new members.
void Body::removeChildrenOfGroup(const std::string& name) {
    auto it = groups_.find(name);
    if (it == groups_.end()) return;
    // A copy, because disposing or destroying a member changes the group's own list.
    const std::vector<engine::DisplayPtr> members = it->second->children();
    for (const engine::DisplayPtr& member : members) {
        const std::optional<std::string> childName = nameOf(*member);
        // A member this body has no name for gets no kind. An empty optional equals none of the
        // kinds compared below, so such a member falls through to destroy.
        const std::optional<ChildKind> kind = childName ? kindOf(*childName) : std::nullopt;
        if (kind == ChildKind::Prefab) {
            std::static_pointer_cast<ComponentObject>(member)->dispose(); // it unregisters itself
        } else if (kind == ChildKind::Group) {
            removeGroup(*childName);
        } else {
            destroy(member);
        }
        // May repeat what the branches above have already done, which is harmless; for a plain
        // image or rectangle it is the step that frees the name.
        if (childName) forget(*childName);
    }
}

// Loaded sheets, attached components and the ordering stay. orderByScale skips a group that no
// longer exists, so ordering resumes if a group of the same name is made again.
void Body::disposeChildrenAndGroups() {
    const std::vector<std::string> names = order_;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        removeChild(*it);
    groups_.clear();
}

// [SECTION] Masks

MaskFile maskFileFor(const std::string& path, const std::string& suffix) {
    if (suffix == "@4" || suffix == "@4x") return {path + suffix + ".png", 0.25};
    if (suffix == "@2" || suffix == "@2x") return {path + suffix + ".png", 0.5};
    return {path + ".png", 1};
}

std::shared_ptr<engine::Group> Body::addMaskToGroup(const std::string& group, const std::string& maskPath,
                                                    const MaskOptions& options) {
    auto g = getGroup(group);
    const MaskFile m = maskFileFor(maskPath, getContentScalingSuffix(app()));
    g->mask = app().rt().images().mask(m.file);
    g->maskScaleX = g->maskScaleY = m.scale;
    if (options.x) g->maskX = *options.x;
    if (options.y) g->maskY = *options.y;
    // Keeps the starting scale for initialMaskScale, so it can still be read after the group's
    // maskScaleX and maskScaleY have been changed.
    masks_[group] = {true, m.scale};
    return g;
}

engine::DisplayPtr Body::addMaskToImage(const std::string& name, const std::string& maskPath,
                                        const MaskOptions& options) {
    engine::DisplayPtr child = getChild(name);
    if (!child) return nullptr;
    // A suffix in the options picks both the file and the default scale. Explicit mask scales then
    // override that default separately for each axis.
    const MaskFile m = maskFileFor(maskPath, options.imageSuffix.value_or(getContentScalingSuffix(app())));
    child->mask = app().rt().images().mask(m.file);
    child->maskScaleX = options.maskScaleX.value_or(m.scale);
    child->maskScaleY = options.maskScaleY.value_or(m.scale);
    if (options.x) child->maskX = *options.x;
    if (options.y) child->maskY = *options.y;
    // Sets only the flag. initialMaskScale gives none for this name unless addMaskToGroup has
    // stored a scale under it.
    masks_[name].hasMask = true;
    return child;
}

// The entry in masks_ stays with its flag off, so initialMaskScale still answers after the mask is
// gone.
void Body::removeMask(const std::string& name) {
    if (engine::DisplayPtr child = getChild(name)) child->mask.reset();
    if (auto it = masks_.find(name); it != masks_.end()) it->second.hasMask = false;
}

bool Body::hasMask(const std::string& name) const {
    auto it = masks_.find(name);
    return it != masks_.end() && it->second.hasMask;
}

std::optional<double> Body::initialMaskScale(const std::string& name) const {
    auto it = masks_.find(name);
    return it == masks_.end() ? std::nullopt : it->second.initialScale;
}

// [SECTION] Visibility and order

void Body::showChild(const std::string& name) {
    if (auto c = getChild(name)) c->isVisible = true;
}

void Body::hideChild(const std::string& name) {
    if (auto c = getChild(name)) c->isVisible = false;
}

void Body::hideAllChildren() {
    for (auto& [name, child] : children_)
        child.object->isVisible = false;
}

// Names that are unknown or do not belong to a group are skipped. Inner groups, sprites and
// objects this body has no name for stay as they are.
void Body::hideChildrenOf(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        auto group = std::dynamic_pointer_cast<engine::Group>(getChild(name));
        if (!group) continue;
        for (const engine::DisplayPtr& d : group->children()) {
            const std::optional<std::string> n = nameOf(*d);
            const std::optional<ChildKind> kind = n ? kindOf(*n) : std::nullopt;
            if (kind == ChildKind::Image || kind == ChildKind::Rectangle || kind == ChildKind::Prefab)
                d->isVisible = false;
        }
    }
}

void Body::hideChildrenOfRecursive(const std::vector<std::string>& names) {
    for (const std::string& name : names) {
        auto group = std::dynamic_pointer_cast<engine::Group>(getChild(name));
        if (!group) continue;
        const std::vector<engine::DisplayPtr> members = group->children();
        for (const engine::DisplayPtr& d : members) {
            auto inner = std::dynamic_pointer_cast<engine::Group>(d);
            // A group with members is walked, not hidden, and only if this body has a child of
            // that name. An empty one falls through to the kind test below.
            if (inner && inner->numChildren() > 0) {
                if (hasChild(inner->name)) hideChildrenOfRecursive({inner->name});
                continue;
            }
            const std::optional<std::string> n = nameOf(*d);
            const std::optional<ChildKind> kind = n ? kindOf(*n) : std::nullopt;
            if (kind == ChildKind::Image || kind == ChildKind::Rectangle) d->isVisible = false;
        }
    }
}

// Inserting into the owner again takes the child out of its group and puts it on top. order_ is
// unchanged, so the child's place in the disposal sequence stays the same.
void Body::moveChildAbove(const std::string& name) {
    engine::DisplayPtr child = getChild(name);
    if (!child)
        throw engine::ProgrammingError("Child with name (" + name + ") not found in body:moveChildAbove()");
    lockedOwner()->insert(child);
}

void Body::enableOrdering(const std::string& group, const std::string& mode) {
    // The mode is the key, so each mode serves one group: enabling "scale" for a second group
    // replaces the first.
    ordering_[mode] = group;
    if (frameListener_) return;
    // The weak pointer keeps the registered callback from holding the body alive. One listener
    // serves all modes, hence the early return above.
    frameListener_ = app().rt().addFrameListener([self = weak_from_this()](const engine::FrameEvent&) {
        if (auto me = self.lock()) me->orderByScale();
    });
}

void Body::orderByScale() {
    for (const auto& [mode, groupName] : ordering_) {
        if (mode != "scale") continue;
        auto it = groups_.find(groupName);
        if (it == groups_.end() || it->second->numChildren() == 0) continue;
        std::vector<engine::DisplayPtr> members = it->second->children();
        // A stable sort keeps members of equal scale in their present order, so they do not swap
        // places from frame to frame. Scales 0.5, 1.2, 0.8 are re-inserted as 0.5, 0.8, 1.2.
        std::stable_sort(
            members.begin(), members.end(),
            [](const engine::DisplayPtr& a, const engine::DisplayPtr& b) { return a->xScale < b->xScale; });
        // Re-inserting on top in this order leaves the largest in front: a depth cue.
        for (const engine::DisplayPtr& m : members)
            it->second->insert(m);
    }
}

namespace {

// The shared groups of all bodies, on the stage above the scenes, made on first use.
std::shared_ptr<engine::Group> sharedLayer(App& app, const std::string& module, bool visible) {
    auto layer = app.modules().require<engine::Group>(module, [&] {
        auto g = app.rt().newGroup(&app.rt().stage());
        g->isVisible = visible;
        return g;
    });
    if (!layer->parent()) app.rt().stage().insert(layer);
    return layer;
}

void outline(engine::Group& layer, const engine::Bounds& b, engine::Color colour) {
    const double w = b.width(), h = b.height();
    // Four strips one point thick, all inside the bounds. For x 10 to 110 and y 20 to 70 the
    // bottom strip lies at y 69 and the right one at x 109.
    const struct {
        double x, y, w, h;
    } sides[] = {{b.xMin, b.yMin, w, 1},
                 {b.xMin, b.yMax - 1, w, 1},
                 {b.xMin, b.yMin, 1, h},
                 {b.xMax - 1, b.yMin, 1, h}};
    for (const auto& s : sides) {
        auto r = engine::Rect::create(s.w, s.h);
        // With both anchors at 0, x and y give the strip's top left corner, which is how the sides
        // above are computed.
        r->anchorX = r->anchorY = 0;
        r->x = s.x;
        r->y = s.y;
        r->fill = colour;
        layer.insert(r);
    }
}

} // namespace

// The child's own isVisible is left alone; it disappears because the layer is invisible.
// moveChildAbove brings it back by inserting it into the owner again.
void Body::vanishChild(const std::string& name) {
    if (engine::DisplayPtr child = getChild(name))
        sharedLayer(app(), "components/vanished", false)->insert(child);
}

// [SECTION] Debugging aids

void Body::showBoundingBoxes() {
    auto owner = lockedOwner();
    addRectangle("box", 0, 0, owner->width(), owner->height(), {.alpha = 0.5});
}

void Body::showBoundingBox(const std::string& name) {
    engine::DisplayPtr child = getChild(name);
    if (!child) return;
    auto layer = sharedLayer(app(), "components/debug", true);
    layer->toFront();
    const engine::Bounds b = child->contentBounds();
    constexpr double kStep = 8;
    for (double y = b.yMin; y < b.yMax; y += kStep)
        for (double x = b.xMin; x < b.xMax; x += kStep) {
            // Column plus row decides the colour: the square at 0, 0 is red, its right and lower
            // neighbours are dark grey.
            const bool dark =
                (static_cast<int>((x - b.xMin) / kStep) + static_cast<int>((y - b.yMin) / kStep)) % 2;
            // Squares at the right and bottom edges are cut to fit. A box 20 wide and 10 high gets
            // columns of 8, 8 and 4 and rows of 8 and 2.
            auto r = engine::Rect::create(std::min(kStep, b.xMax - x), std::min(kStep, b.yMax - y));
            r->anchorX = r->anchorY = 0;
            r->x = x;
            r->y = y;
            r->fill = dark ? engine::Color{0.2f, 0.2f, 0.2f, 1} : engine::Color{0.8f, 0, 0.2f, 1};
            layer->insert(r);
        }
}

// The mark is inserted without being recorded, so it has no child name; removeChildrenOfGroup
// destroys it as an unnamed member.
void Body::groupShowCenter(const std::string& group) {
    auto mark = engine::Rect::create(2, 5);
    mark->x = mark->y = 0;
    getGroup(group)->insert(mark);
}

void Body::debug(const std::optional<std::string>& group) {
    auto layer = sharedLayer(app(), "components/debug", true);
    layer->toFront();
    // Naming a group that does not exist creates it, as getGroup does; without a name the owner is
    // outlined, which throws once the body is disposed.
    engine::DisplayPtr subject =
        group ? engine::DisplayPtr(getGroup(*group)) : engine::DisplayPtr(lockedOwner());
    outline(*layer, subject->contentBounds(), {1, 0, 0, 1});
    if (auto g = std::dynamic_pointer_cast<engine::Group>(subject))
        for (const engine::DisplayPtr& d : g->children())
            outline(*layer, d->contentBounds(), {1, 1, 0, 1});
}

} // namespace app::components
