// SPDX-License-Identifier: GPL-3.0-or-later
// [SECTION] Building the list
// [SECTION] Masks
// [SECTION] Leaving out what is hidden
#include "engine/render/draw_list.h"

#include "engine/render/gradient.h"
#include "engine/render/picture_slot.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace engine::render {

DrawList::DrawList(Options options, std::shared_ptr<int> owner)
    : options_(options), owner_(std::move(owner)) {}

// [SECTION] Building the list

namespace {

Color8 vertexColor(const Color& c, double alpha) {
    return Color8{channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)};
}

Color8 multiply(const Color& a, const Color& b, double alpha) {
    return vertexColor(Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}, alpha);
}

float unit(double v) {
    return std::clamp(float(v), 0.0f, 1.0f);
}

// A polygon's corners as vertices, its texture coordinates from picture pixels to 0 .. 1.
void addPolygon(std::vector<Vertex>& out, const Polygon& p, double width, double height, Color8 color) {
    for (int i = 0; i < p.count; ++i) {
        const Corner& c = p.corners[i];
        out.push_back(Vertex{float(c.x), float(c.y), unit(c.u / width), unit(c.v / height), color});
    }
}

// Whether a quad reaches into the pixels a target may show: what lies wholly outside is left out.
bool reaches(const Affine& t, const Bounds& box, const PixelBox& clip) {
    const Bounds b = t.applyToBox(box);
    return b.xMax > clip.x && b.yMax > clip.y && b.xMin < clip.x + clip.w && b.yMin < clip.y + clip.h;
}

} // namespace

void DrawList::readyHiddenPictures(const std::function<void(const Bitmap&)>& upload) {
    bool uploaded = false, waiting = false;
    for (const Bitmap* bitmap : toUpload_) {
        if (!bitmap->hasPixels()) continue; // only the drawing thread lets pixels go
        if (uploaded) {
            waiting = true;
            break;
        }
        upload(*bitmap);
        uploaded = true;
    }
    if (!options_.decodeAhead) return;
    if (waiting || undecoded_.empty())
        ahead_.decode({});
    else
        ahead_.decode({undecoded_.front().bitmap});
}

std::size_t DrawList::pictureQuads() const {
    return std::size_t(std::count_if(commands_.begin(), commands_.end(), [](const Command& c) {
        return c.op == Op::Quad && c.fill == Fill::Picture;
    }));
}

void DrawList::record(const Group& stage, const VideoView& video, const ScreenMetrics& m, bool decodeCovers) {
    width_ = m.pixelWidth;
    height_ = m.pixelHeight;
    commands_.clear();
    vertices_.clear();
    kept_.clear();
    clips_.assign(1, PixelBox{0, 0, width_, height_});

    const double s = m.pixelsPerPoint;
    const Affine toPixels{s, 0, 0, s, -m.originX * s, -m.originY * s};
    drawNode(stage, stage.parent() ? toPixels * stage.parent()->contentTransform() : toPixels, 1.0, 0);

    if (video.visible()) {
        Command c{Op::Video};
        c.videoBox = toPixels.applyToBox(video.box());
        commands_.push_back(c);
    }
    leaveOutHidden(decodeCovers);
    recorded_ = true;
}

void DrawList::keep(Command& c, const std::shared_ptr<const Bitmap>& bitmap) {
    c.bitmap = bitmap.get();
    c.kept = kept_.size();
    kept_.push_back(bitmap);
    markShown(*bitmap);
}

std::size_t DrawList::addQuad(const Affine& t, const Bounds& box, const Bounds& uv, Color8 color) {
    const std::size_t first = vertices_.size();
    const Point corners[4] = {
        {box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
    const Point tex[4] = {{uv.xMin, uv.yMin}, {uv.xMax, uv.yMin}, {uv.xMax, uv.yMax}, {uv.xMin, uv.yMax}};
    for (int i = 0; i < 4; ++i) {
        const Point p = t.apply(corners[i]);
        vertices_.push_back(Vertex{float(p.x), float(p.y), float(tex[i].x), float(tex[i].y), color});
    }
    return first;
}

void DrawList::drawNode(const DisplayObject& o, const Affine& parent, double parentAlpha, std::size_t depth) {
    if (!o.isVisible) return;
    const double alpha = parentAlpha * o.alpha;
    if (alpha <= 0) return;
    const Affine t = parent * o.localTransform();
    if (o.mask)
        drawMasked(o, t, alpha, depth);
    else
        drawContent(o, t, alpha, depth);
}

void DrawList::drawContent(const DisplayObject& o, const Affine& t, double alpha, std::size_t depth) {
    switch (o.kind()) {
    case DisplayKind::Group:
        for (const DisplayPtr& child : static_cast<const Group&>(o).children())
            drawNode(*child, t, alpha, depth);
        return;
    case DisplayKind::Image:
    case DisplayKind::Sprite:
        drawImage(static_cast<const Image&>(o), t, alpha, clips_[depth]);
        return;
    case DisplayKind::Rect:
        drawRect(static_cast<const Rect&>(o), t, alpha, clips_[depth]);
        return;
    }
}

void DrawList::drawImage(const Image& image, const Affine& t, double alpha, const PixelBox& clip) {
    const SheetPtr& sheet = image.sheet();
    const std::shared_ptr<const Bitmap>& bitmap = sheet ? sheet->bitmap : image.bitmap();
    if (!bitmap || bitmap->width() <= 0 || bitmap->height() <= 0) return;

    const double ox = -image.anchorX * image.width(), oy = -image.anchorY * image.height();
    const Bounds drawn = image.drawnBox();
    if (drawn.width() <= 0 || drawn.height() <= 0) return; // a frame wholly outside its picture
    const Bounds box{ox + drawn.xMin, oy + drawn.yMin, ox + drawn.xMax, oy + drawn.yMax};
    if (!reaches(t, box, clip)) return;
    Bounds uv{0, 0, 1, 1};
    const bool framed = sheet && image.frame() >= 1 && image.frame() <= int(sheet->frames.size());
    if (framed) uv = frameUv(*sheet, sheet->frames[image.frame() - 1], bitmap->width(), bitmap->height());
    const Color8 color = vertexColor(image.tint, alpha);
    Command c{Op::Quad, Fill::Picture};
    c.turned = t.b != 0 || t.c != 0;
    c.cover = !c.turned && alpha >= 1 && image.tint.a >= 1;
    if (!options_.cutToOutlines) {
        c.vertex = addQuad(t, box, uv, color);
    } else {
        // Only what the picture does not leave transparent: the rest would change no pixel.
        const double w = bitmap->width(), h = bitmap->height();
        const Point q[4] = {t.apply({box.xMin, box.yMin}), t.apply({box.xMax, box.yMin}),
                            t.apply({box.xMax, box.yMax}), t.apply({box.xMin, box.yMax})};
        Polygon shape = quadPolygon(q, uv.xMin * w, uv.yMin * h, uv.xMax * w, uv.yMax * h);
        if (const RegionOutline* region = regionOutline(pictureSlot(*bitmap), *bitmap,
                                                        framed ? sheet.get() : nullptr, regionOf(uv, w, h))) {
            if (region->outline.empty) return; // wholly transparent
            if (region->worthCutting) shape = cutToOutline(shape, region->outline);
            if (shape.count < 3) return;
        }
        c.vertex = vertices_.size();
        c.corners = std::uint8_t(shape.count);
        addPolygon(vertices_, shape, w, h, color);
    }
    keep(c, bitmap);
    commands_.push_back(c);
}

void DrawList::drawRect(const Rect& rect, const Affine& t, double alpha, const PixelBox& clip) {
    const double ox = -rect.anchorX * rect.width(), oy = -rect.anchorY * rect.height();
    const Bounds box{ox, oy, ox + rect.width(), oy + rect.height()};
    if (!reaches(t, box, clip)) return;
    Command c{Op::Quad, Fill::Color};
    if (rect.gradient && rect.width() > 0 && rect.height() > 0) {
        c.fill = Fill::Gradient;
        c.gradient = *rect.gradient;
        c.width = rect.width();
        c.height = rect.height();
        c.vertex = addQuad(t, box, Bounds{0, 0, 1, 1}, vertexColor(rect.tint, alpha));
    } else {
        c.vertex = addQuad(t, box, Bounds{0, 0, 1, 1}, multiply(rect.fill, rect.tint, alpha));
    }
    c.turned = t.b != 0 || t.c != 0;
    commands_.push_back(c);
}

// [SECTION] Masks
//
// The mask's rectangle is first cut to what the mask shows: its black margins need no pixel. The
// box of whole pixels around what is left, inside the box of the mask it lies in, is what its
// content may show; the polygon is also cut to that box, with exact corners on its sides, since a
// runner that draws the content in a layer as large as the box goes back through it.

void DrawList::drawMasked(const DisplayObject& o, const Affine& t, double alpha, std::size_t depth) {
    const double mw = o.mask->width(), mh = o.mask->height();
    if (mw <= 0 || mh <= 0) return;
    const Point c = o.maskCentre();
    // Mask pixels -> local points -> screen pixels.
    const Affine maskToLocal = Affine::translate(c.x - mw * o.maskScaleX / 2, c.y - mh * o.maskScaleY / 2) *
                               Affine::scale(o.maskScaleX, o.maskScaleY);
    const Affine maskToPixels = t * maskToLocal;
    if (std::abs(maskToPixels.determinant()) < 1e-12) return;

    const Point q[4] = {maskToPixels.apply({0, 0}), maskToPixels.apply({mw, 0}), maskToPixels.apply({mw, mh}),
                        maskToPixels.apply({0, mh})};
    Polygon shape = quadPolygon(q, 0, 0, mw, mh);
    if (const Outline* shows = wholeMaskOutline(pictureSlot(*o.mask), *o.mask))
        shape = cutToOutline(shape, *shows);
    if (shape.count < 3) return; // the mask shows nothing
    Bounds shapeBox;
    for (int i = 0; i < shape.count; ++i)
        shapeBox.add(Point{shape.corners[i].x, shape.corners[i].y});
    const PixelBox outer = clips_[depth];
    const int x0 = std::max(outer.x, int(std::floor(shapeBox.xMin)));
    const int y0 = std::max(outer.y, int(std::floor(shapeBox.yMin)));
    const int x1 = std::min(outer.x + outer.w, int(std::ceil(shapeBox.xMax)));
    const int y1 = std::min(outer.y + outer.h, int(std::ceil(shapeBox.yMax)));
    if (x1 <= x0 || y1 <= y0) return;
    const PixelBox box{x0, y0, x1 - x0, y1 - y0};
    const Polygon part = cutToBox(shape, box);
    if (part.count < 3) return; // a turned mask whose box misses it: nothing shows

    Command begin{Op::MaskBegin};
    keep(begin, o.mask);
    begin.depth = depth + 1;
    begin.box = box;
    begin.maskToPixels = maskToPixels;
    begin.turned = maskToPixels.b != 0 || maskToPixels.c != 0;
    // A pixel is drawn when its centre is inside: a mask scaled down to a dot (a circle that is
    // about to open) shows nothing, though its box still has a pixel. Its pictures are recorded
    // all the same, so that they are decoded ahead while it cannot be seen.
    begin.showsNoPixel = std::floor(shapeBox.xMax - 0.5) < std::ceil(shapeBox.xMin - 0.5) ||
                         std::floor(shapeBox.yMax - 0.5) < std::ceil(shapeBox.yMin - 0.5);
    begin.vertex = vertices_.size();
    begin.corners = std::uint8_t(part.count);
    addPolygon(vertices_, part, mw, mh, Color8{255, 255, 255, 255});
    const std::size_t opens = commands_.size();
    commands_.push_back(begin);

    if (clips_.size() <= depth + 1) clips_.resize(depth + 2);
    clips_[depth + 1] = box;
    drawContent(o, t, alpha, depth + 1);

    Command end{Op::MaskEnd};
    end.depth = depth + 1;
    end.opens = opens;
    commands_.push_back(end);
}

// [SECTION] Leaving out what is hidden
//
// From the last command to the first, a few covers are kept: the boxes that upright opaque
// pictures at full alpha (and the video's box, which is drawn opaque, bars and all) paint whole
// on the screen, each shrunk by a pixel so that no fill-rule tie or filtered edge on the way can
// matter. A quad drawn earlier whose box lies inside one of them changes no pixel and is left
// out, and a mask whose box is hidden so goes with all it holds. Inside a mask the covers start
// afresh: what a mask holds is seen only through it. The screen is not cleared when a cover
// holds it all.

class DrawList::Covers {
public:
    void add(const Bounds& painted) {
        const Bounds inside{painted.xMin + 1, painted.yMin + 1, painted.xMax - 1, painted.yMax - 1};
        if (inside.width() <= 0 || inside.height() <= 0 || !worthAdding(inside)) return;
        if (count_ < kMax) ++count_;
        boxes_[count_ - 1] = inside;
        std::sort(boxes_.begin(), boxes_.begin() + count_,
                  [](const Bounds& a, const Bounds& b) { return area(a) > area(b); });
    }
    // Whether a cover one pixel larger than `painted` (the box it would have) could be kept.
    bool wouldKeep(const Bounds& painted) const {
        return worthAdding(Bounds{painted.xMin + 1, painted.yMin + 1, painted.xMax - 1, painted.yMax - 1});
    }
    // Whether what a box draws, inside `clip`, lies under a cover.
    bool hides(const Bounds& box, const PixelBox& clip) const {
        const Bounds b{std::max(box.xMin, double(clip.x)), std::max(box.yMin, double(clip.y)),
                       std::min(box.xMax, double(clip.x + clip.w)),
                       std::min(box.yMax, double(clip.y + clip.h))};
        if (b.width() <= 0 || b.height() <= 0) return false;
        for (int i = 0; i < count_; ++i)
            if (boxes_[i].xMin <= b.xMin && boxes_[i].yMin <= b.yMin && b.xMax <= boxes_[i].xMax &&
                b.yMax <= boxes_[i].yMax)
                return true;
        return false;
    }

private:
    static constexpr int kMax = 4; // the largest few: home's and a game's backgrounds, the splash's fade
    static double area(const Bounds& b) { return b.width() * b.height(); }
    bool worthAdding(const Bounds& inside) const {
        return inside.width() > 0 && inside.height() > 0 &&
               (count_ < kMax || area(inside) > area(boxes_[count_ - 1]));
    }
    std::array<Bounds, kMax> boxes_{};
    int count_ = 0;
};

namespace {

Bounds boundsOf(const PixelBox& r) {
    return Bounds{double(r.x), double(r.y), double(r.x + r.w), double(r.y + r.h)};
}

Bounds boundsOf(const Vertex* v, int corners) {
    Bounds b{v[0].x, v[0].y, v[0].x, v[0].y};
    for (int i = 1; i < corners; ++i)
        b.add(Point{v[i].x, v[i].y});
    return b;
}

// Whether a convex polygon is its box: then every corner of the box is one of its corners.
bool fillsItsBox(const Vertex* v, int corners, const Bounds& box) {
    for (const Point corner : {Point{box.xMin, box.yMin}, Point{box.xMax, box.yMin},
                               Point{box.xMax, box.yMax}, Point{box.xMin, box.yMax}}) {
        bool found = false;
        for (int i = 0; i < corners && !found; ++i)
            found = std::abs(v[i].x - corner.x) < 1e-3 && std::abs(v[i].y - corner.y) < 1e-3;
        if (!found) return false;
    }
    return true;
}

} // namespace

bool DrawList::opaquePicture(const Bitmap& bitmap, bool decode) {
    PictureSlot& slot = pictureSlot(bitmap);
    if ((slot.failed && slot.owner.lock() == owner_) ||
        (options_.maxTexture > 0 && std::max(bitmap.width(), bitmap.height()) > options_.maxTexture))
        return false; // never drawn
    if (slot.opaqueKnown == bitmap.generation) return slot.opaque;
    if (!bitmap.hasPixels() && !decode) return false;
    slot.opaque = isOpaque(bitmap); // a cover is drawn anyway: its decode is no extra work
    slot.opaqueKnown = bitmap.generation;
    return slot.opaque;
}

void DrawList::leaveOutHidden(bool decodeCovers) {
    left_.assign(commands_.size(), false);
    undecoded_.clear();
    toUpload_.clear();
    hidden_ = Hidden{};
    Covers screen;
    const PixelBox whole{0, 0, width_, height_};
    hideCovered(0, commands_.size(), whole, screen, decodeCovers);
    hidden_.screenCleared = !screen.hides(boundsOf(whole), whole);
    // Kept commands move up; a MaskEnd's MaskBegin moves with them.
    std::vector<std::size_t> moved(commands_.size());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < commands_.size(); ++i) {
        if (left_[i]) continue;
        moved[i] = kept;
        commands_[kept] = commands_[i];
        if (commands_[kept].op == Op::MaskEnd) commands_[kept].opens = moved[commands_[kept].opens];
        ++kept;
    }
    commands_.resize(kept);
}

void DrawList::hideCovered(std::size_t begin, std::size_t end, const PixelBox& clip, Covers& covers,
                           bool decodeCovers) {
    for (std::size_t i = end; i-- > begin;) {
        const Command& c = commands_[i];
        switch (c.op) {
        case Op::MaskEnd: {
            const Command& opening = commands_[c.opens];
            if (opening.showsNoPixel || covers.hides(boundsOf(opening.box), clip)) {
                hide(c.opens, i);
            } else {
                Covers inside;
                hideCovered(c.opens + 1, i, opening.box, inside, decodeCovers);
            }
            i = c.opens;
            break;
        }
        case Op::Quad: {
            const Bounds box = boundsOf(vertices_.data() + c.vertex, c.corners);
            if (covers.hides(box, clip)) {
                hide(i, i);
            } else if (c.cover && covers.wouldKeep(box) &&
                       fillsItsBox(vertices_.data() + c.vertex, c.corners, box) &&
                       opaquePicture(*c.bitmap, decodeCovers)) {
                covers.add(box);
            }
            break;
        }
        case Op::Video:
            covers.add(c.videoBox);
            break;
        case Op::MaskBegin:
            break;
        }
    }
}

// Leaves commands out; the pictures they would have drawn that are not on the GPU yet are made
// ready while they cannot be seen: decoded ahead, or uploaded when their pixels are in memory.
void DrawList::hide(std::size_t first, std::size_t last) {
    for (std::size_t i = first; i <= last; ++i) {
        left_[i] = true;
        const Command& c = commands_[i];
        if (c.op == Op::Quad) ++hidden_.quads;
        if (!c.bitmap) continue;
        const bool mask = c.op == Op::MaskBegin;
        const PictureSlot& slot = pictureSlot(*c.bitmap);
        if (onGpu(*c.bitmap, owner_, mask) || (slot.failed && slot.owner.lock() == owner_)) continue;
        if (c.bitmap->hasPixels()) {
            if (!mask && std::find(toUpload_.begin(), toUpload_.end(), c.bitmap) == toUpload_.end())
                toUpload_.push_back(c.bitmap);
            continue;
        }
        const std::shared_ptr<const Bitmap>& bitmap = kept_[c.kept];
        if (std::none_of(undecoded_.begin(), undecoded_.end(),
                         [&](const Undecoded& u) { return u.bitmap.lock() == bitmap; }))
            undecoded_.push_back(Undecoded{bitmap, mask});
    }
}

} // namespace engine::render
