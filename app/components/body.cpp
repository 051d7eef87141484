#include "app/components/body.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "engine/errors.h"
#include "engine/runtime.h"

namespace app::components {

namespace {

struct NamedColour {
    const char* name;
    int r, g, b;
};
constexpr NamedColour kColours[] = {
    {"black", 0, 0, 0},      {"grey", 103, 103, 103}, {"orange", 237, 145, 0},   {"green", 43, 130, 0},
    {"blue", 9, 131, 255},   {"darkgrey", 88, 88, 88}, {"white", 255, 255, 255},
};

engine::Color fromBytes(int r, int g, int b) {
    return {static_cast<float>(r / 255.0), static_cast<float>(g / 255.0), static_cast<float>(b / 255.0), 1};
}

void applyAnchor(engine::DisplayObject& object, const ChildOptions& options) {
    if (!options.anchorPoint) return;
    object.anchorX = options.anchorPoint->x;
    object.anchorY = options.anchorPoint->y;
}

} // namespace

engine::Color namedColour(const std::string& name) {
    for (const NamedColour& c : kColours)
        if (name == c.name) return fromBytes(c.r, c.g, c.b);
    throw engine::ProgrammingError("Unknown colour (" + name + ")");
}

Body::Body(ComponentObject& owner)
    : Component("body"), app_(owner.app()),
      owner_(std::static_pointer_cast<ComponentObject>(owner.shared_from_this())) {}

Body::~Body() = default;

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

void Body::record(const std::string& name, const engine::DisplayPtr& child, ChildKind kind, SourceRect source) {
    if (hasChild(name)) throw engine::ProgrammingError("Cannot add Prefab. Name (" + name + ") already in use");
    children_[name] = Child{child, kind, source};
    order_.push_back(name);
    lockedOwner()->insert(child);
}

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

std::optional<SourceRect> Body::sourceRectOf(const std::string& name) const {
    auto it = children_.find(name);
    if (it == children_.end() || it->second.kind != ChildKind::Image) return std::nullopt;
    return it->second.source;
}

std::shared_ptr<engine::Image> Body::addImage(const std::string& name, const std::string& path, double width,
                                              double height, const ChildOptions& options) {
    if (hasChild(name)) throw engine::ProgrammingError("Cannot add image. Name (" + name + ") already in use");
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
    if (options.radialGradient) rect->gradient = options.radialGradient;
    else if (options.rgb) rect->fill = fromBytes((*options.rgb)[0], (*options.rgb)[1], (*options.rgb)[2]);
    if (options.color) {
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

void Body::adoptPrefab(const std::string& name, const std::shared_ptr<ComponentObject>& prefab,
                       const engine::Json& params) {
    prefab->name = name;
    prefab->isPrefab = true;
    prefab->parentBody = weak_from_this();
    addChild(name, prefab, ChildKind::Prefab);
    if (!params.is_object()) return;
    if (auto a = params.find("anchorPoint"); a != params.end() && a->is_array() && a->size() == 2) {
        if (!prefab->allowsAnchorPoint)
            throw engine::ProgrammingError("Prefab " + name + " does not allow AnchorPoint");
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
    for (const LoadedSheet& s : sheets_) {
        const std::optional<int> frame = s.data->getFrameIndex(frameName);
        if (!frame) continue;
        auto image = app().rt().newSheetImage(s.imageSheet, *frame);
        if (!image) return nullptr;
        image->name = name;
        const engine::SheetFrame& f = s.imageSheet->frames.at(static_cast<std::size_t>(*frame - 1));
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

void Body::disposeImageSheet(const std::string& path) {
    std::erase_if(sheets_, [&](const LoadedSheet& s) { return s.path == path; });
}

void Body::removeImageSheet(const std::string& path) {
    LOG_FUNCTION;
    for (std::size_t i = sheets_.size(); i-- > 0;)
        if (sheets_[i].path == path) {
            sheets_.erase(sheets_.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    PRINT(app(), "ImageSheet removed:", path);
}

// [SECTION] Removal and disposal

void Body::removeChild(const std::string& name) {
    auto it = children_.find(name);
    if (it == children_.end()) return;
    const Child child = it->second; // keeps the object alive through its own disposal
    if (child.kind == ChildKind::Prefab) {
        auto prefab = std::static_pointer_cast<ComponentObject>(child.object);
        disposing_.insert(name);
        prefab->dispose();
        prefab->parentBody.reset();
        disposing_.erase(name);
    } else if (child.object && child.object->parent()) {
        child.object->removeSelf();
    }
    children_.erase(name);
    std::erase(order_, name);
    groups_.erase(name);
}

void Body::removeChildReference(const std::string& name) {
    if (disposing_.count(name)) return; // removeChild forgets it when the disposal returns
    children_.erase(name);
    std::erase(order_, name);
}

void Body::addComponent(const std::shared_ptr<Component>& component) {
    if (component) subComponents_[component->id()] = component;
}

void Body::dispose() {
    // Last added first, as a scene removes its children.
    const std::vector<std::string> names = order_;
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        removeChild(*it);
    groups_.clear();
    sheets_.clear();
    children_.clear();
    order_.clear();
    const auto subs = std::move(subComponents_);
    subComponents_.clear();
    for (const auto& [id, c] : subs)
        c->dispose();
    owner_.reset();
}

} // namespace app::components
