// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/drawn_tree.h"

#include "engine/display.h"
#include "engine/trace.h"
#include "engine/video.h"

#include <cmath>

namespace engine {

namespace {

// What the groups above an object pass down to it.
struct Inherited {
    Affine transform;
    double alpha = 1;
    double rotation = 0;
    bool mirrored = false; // an odd number of negative scales above: rotations turn the other way
    // Borrowed from the object that owns the mask, so it holds only while the tree stays unchanged
    // during the walk.
    const Bitmap* mask = nullptr;
};

// Maps any angle into the range above -180 up to and including 180. fmod keeps the sign and leaves
// less than a full turn, so one shift is enough: 270 becomes -90, and -180 becomes 180.
double halfTurnRange(double degrees) {
    double r = std::fmod(degrees, 360.0);
    if (r > 180) r -= 360;
    if (r <= -180) r += 360;
    return r;
}

const char* kindName(DisplayKind kind) {
    switch (kind) {
    case DisplayKind::Image:
        return "image";
    case DisplayKind::Sprite:
        return "sprite";
    case DisplayKind::Rect:
        return "rect";
    case DisplayKind::Group:
        break;
    }
    return "group";
}

Json record(const char* kind, const Bounds& box, double rotation, double alpha) {
    return Json{{"kind", kind},
                {"x", traceNumber((box.xMin + box.xMax) / 2)},
                {"y", traceNumber((box.yMin + box.yMax) / 2)},
                {"w", traceNumber(box.width())},
                {"h", traceNumber(box.height())},
                {"rotation", traceNumber(halfTurnRange(rotation))},
                {"alpha", traceNumber(alpha)}};
}

// Walks depth first and appends as it goes, so the order of children becomes the drawing order in
// the output. Returning early on a group drops its whole subtree.
void visit(const DisplayObject& o, const Inherited& above, Json& out) {
    if (!o.isVisible) return;
    Inherited here;
    here.alpha = above.alpha * o.alpha;
    if (here.alpha <= 0) return;
    here.transform = above.transform * o.localTransform();
    // The object's own scale acts before its rotation, so only the groups' mirrors turn it.
    here.rotation = above.rotation + (above.mirrored ? -o.rotation : o.rotation);
    // Two mirrors cancel: a group with xScale -1 inside another such group is not mirrored.
    // Negative scales on both axes of one object give a positive product and leave the flag as it
    // was.
    here.mirrored = above.mirrored != (o.xScale * o.yScale < 0);
    // The nearest mask replaces those further up; they are not combined.
    here.mask = o.mask ? o.mask.get() : above.mask;

    if (o.kind() == DisplayKind::Group) {
        for (const DisplayPtr& child : static_cast<const Group&>(o).children())
            visit(*child, here, out);
        return;
    }
    const Bitmap* picture = nullptr;
    int frame = 0;
    if (o.kind() != DisplayKind::Rect) {
        // Groups have returned and rects are excluded, so what remains is an Image or a Sprite,
        // which derives from Image.
        const auto& image = static_cast<const Image&>(o);
        picture = image.sheet() ? image.sheet()->bitmap.get() : image.bitmap().get();
        if (!picture) return; // nothing to draw
        if (image.sheet()) frame = image.frame();
    }
    Json r =
        record(kindName(o.kind()), here.transform.applyToBox(o.localBounds()), here.rotation, here.alpha);
    if (picture && !picture->path.empty()) r["path"] = picture->path;
    // Sheet frames count from 1, so 0 stands for a rect or a whole picture and adds no field.
    if (frame > 0) r["frame"] = frame;
    if (here.mask && !here.mask->path.empty()) r["mask"] = here.mask->path;
    if (!o.name.empty() && !(picture && o.name == picture->path)) r["name"] = o.name;
    out.push_back(std::move(r));
}

} // namespace

Json drawnObjects(const Group& stage, const VideoView& video) {
    Json out = Json::array();
    visit(stage, Inherited{}, out);
    // Appended after the walk to keep the video last, with no rotation and full alpha.
    if (video.visible()) {
        Json r = record("video", video.box(), 0, 1);
        r["path"] = video.path();
        out.push_back(std::move(r));
    }
    return out;
}

} // namespace engine
