// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/display.h"

#include "engine/errors.h"

#include <algorithm>
#include <cmath>

namespace engine {

// Keeps a tree of display objects, works out where each one lies in content space, tests points
// against them and steps sprite animations. A group holds its children by shared pointer while
// each child points back with a plain pointer, so insert, removeAt and the group's destructor must
// keep both sides in step. Transforms and bounds are not cached: they are computed from the
// current fields on each call, walking up the parents for content space and down the children for
// a group's box. A sprite's play only arms it; advance, called with the current time, then picks
// the frame, whose size the bounds and hit tests use.
Prop propFromName(const std::string& name) {
    static const std::pair<const char*, Prop> table[] = {
        {"x", Prop::X},
        {"y", Prop::Y},
        {"alpha", Prop::Alpha},
        {"xScale", Prop::XScale},
        {"yScale", Prop::YScale},
        {"rotation", Prop::Rotation},
        {"width", Prop::Width},
        {"height", Prop::Height},
        {"maskX", Prop::MaskX},
        {"maskY", Prop::MaskY},
        {"maskScaleX", Prop::MaskScaleX},
        {"maskScaleY", Prop::MaskScaleY},
    };
    for (const auto& [n, p] : table)
        if (name == n) return p;
    throw ProgrammingError("unknown display property: " + name);
}

// [SECTION] DisplayObject

DisplayObject::~DisplayObject() = default;

double DisplayObject::get(Prop p) const {
    switch (p) {
    case Prop::X:
        return x;
    case Prop::Y:
        return y;
    case Prop::Alpha:
        return alpha;
    case Prop::XScale:
        return xScale;
    case Prop::YScale:
        return yScale;
    case Prop::Rotation:
        return rotation;
    case Prop::Width:
        return width();
    case Prop::Height:
        return height();
    case Prop::MaskX:
        return maskX;
    case Prop::MaskY:
        return maskY;
    case Prop::MaskScaleX:
        return maskScaleX;
    case Prop::MaskScaleY:
        return maskScaleY;
    }
    return 0;
}

// Alpha is the one value limited here, to 0 to 1; the others are stored or handed on as given.
// Width and height go through their setters because they are not plain fields.
void DisplayObject::set(Prop p, double v) {
    switch (p) {
    case Prop::X:
        x = v;
        break;
    case Prop::Y:
        y = v;
        break;
    case Prop::Alpha:
        alpha = std::clamp(v, 0.0, 1.0);
        break;
    case Prop::XScale:
        xScale = v;
        break;
    case Prop::YScale:
        yScale = v;
        break;
    case Prop::Rotation:
        rotation = v;
        break;
    case Prop::Width:
        setWidth(v);
        break;
    case Prop::Height:
        setHeight(v);
        break;
    case Prop::MaskX:
        maskX = v;
        break;
    case Prop::MaskY:
        maskY = v;
        break;
    case Prop::MaskScaleX:
        maskScaleX = v;
        break;
    case Prop::MaskScaleY:
        maskScaleY = v;
        break;
    }
}

// The parent may hold the last reference, in which case this object is destroyed before the call
// returns: touch no member after it.
void DisplayObject::removeSelf() {
    if (parent_) parent_->remove(*this);
}

void DisplayObject::toFront() {
    if (!parent_) return;
    // Having a parent means that a shared pointer in its list owns this object, so
    // shared_from_this succeeds once the check above has passed. The copy also keeps the object
    // alive while insert takes it out of the list and puts it back.
    auto self = shared_from_this();
    parent_->insert(self);
}

void DisplayObject::toBack() {
    if (!parent_) return;
    auto self = shared_from_this();
    parent_->insert(1, self);
}

// The rightmost factor acts first: a point is shifted by the child offset, then scaled, rotated
// and moved to (x, y). Changing the order would make the scale stretch the position or the
// rotation swing it around the parent's origin.
Affine DisplayObject::localTransform() const {
    const Affine m =
        Affine::translate(x, y) * Affine::rotateDegrees(rotation) * Affine::scale(xScale, yScale);
    const Point shift = childOffset();
    return shift.x == 0 && shift.y == 0 ? m : m * Affine::translate(shift.x, shift.y);
}

Affine DisplayObject::contentTransform() const {
    Affine m = localTransform();
    // Each ancestor's transform goes on the left, so that it acts after everything nearer to this
    // object.
    for (const Group* p = parent_; p; p = p->parent_)
        m = p->localTransform() * m;
    return m;
}

Bounds DisplayObject::contentBounds() const {
    return contentTransform().applyToBox(localBounds());
}

Point DisplayObject::maskCentre() const {
    const Bounds b = localBounds();
    return {(b.xMin + b.xMax) / 2 + maskX, (b.yMin + b.yMax) / 2 + maskY};
}

// Maps a local point to a mask pixel, with the mask's middle at maskCentre. With a mask 100 pixels
// wide, its centre at 50 and a scale of 2, local x 90 gives (90 - 50) / 2 + 50 = pixel 70. Points
// beyond the mask's picture read as 0 and so count as hidden; the threshold of 128 is about half
// of full visibility.
bool DisplayObject::maskShows(const Bitmap& m, Point local) const {
    // A mask scaled to nothing shows nothing, and the divisions below need a scale other than
    // zero.
    if (maskScaleX == 0 || maskScaleY == 0) return false;
    const Point c = maskCentre();
    const double mx = (local.x - c.x) / maskScaleX + m.width() / 2.0;
    const double my = (local.y - c.y) / maskScaleY + m.height() / 2.0;
    // Rounding down matters left of and above the mask: -0.5 becomes -1, which is outside, where a
    // bare cast would give 0, the first pixel.
    return m.maskValue(static_cast<int>(std::floor(mx)), static_cast<int>(std::floor(my))) >= 128;
}

// Checks this object's mask and those of its ancestors, converting the content point afresh into
// the space of each mask's owner. A mask whose owner has isHitTestMasked off does not block hits.
bool DisplayObject::passesMasks(Point content) const {
    for (const DisplayObject* o = this; o; o = o->parent_)
        if (o->mask && o->isHitTestMasked && !o->maskShows(*o->mask, o->contentToLocal(content)))
            return false;
    return true;
}

bool DisplayObject::hitTest(Point content) const {
    const Bounds b = localBounds();
    if (b.empty()) return false;
    return b.contains(contentToLocal(content)) && passesMasks(content);
}

ListenerId DisplayObject::addEventListener(const std::string& eventName,
                                           std::function<void(const Event&)> fn) {
    // All event names share one listener list, so each listener is wrapped in a check of the name
    // it was added for.
    const ListenerId id = named_.add([eventName, fn = std::move(fn)](const Event& e) {
        if (e.name == eventName) fn(e);
        return false;
    });
    namedIds_.push_back({eventName, id});
    return id;
}

bool DisplayObject::removeEventListener(ListenerId id) {
    // The id is recorded in two places, and both must drop it together.
    std::erase_if(namedIds_, [id](const Named& n) { return n.id == id; });
    return named_.remove(id);
}

void DisplayObject::dispatchEvent(const Event& e) {
    if (named_.empty()) return;
    auto keepAlive = weak_from_this().lock(); // a listener may remove this object
    named_.dispatchAll(e);
}

// [SECTION] Group

Group::~Group() {
    // Children held elsewhere outlive their group: they must not point back at it.
    for (auto& c : children_)
        c->parent_ = nullptr;
}

void Group::insert(const DisplayPtr& child) {
    insert(numChildren() + 1, child);
}

// Moves the child here from whatever parent it has. The index is 1-based and applies to the list
// after that removal: sending the first of three children to the front asks for 4, finds two left
// and is clamped to 3. A null child is ignored.
void Group::insert(int index, const DisplayPtr& child) {
    if (!child) return;
    // Walks from this group up to the root: inserting an ancestor, or the group itself, would
    // close a loop that the walks along parent_ would never leave.
    for (const Group* p = this; p; p = p->parent_)
        if (p == child.get()) throw ProgrammingError("a group cannot be inserted into itself");
    // `child` may refer to the very slot that the removal below erases, or be the last reference
    // to the object, so a copy is held until it is in the new list.
    DisplayPtr keep = child;
    if (keep->parent_) keep->parent_->remove(*keep);
    index = std::clamp(index, 1, numChildren() + 1);
    children_.insert(children_.begin() + (index - 1), keep);
    keep->parent_ = this;
}

void Group::remove(const DisplayObject& child) {
    const int i = indexOf(child);
    if (i > 0) removeAt(i);
}

DisplayPtr Group::removeAt(int index) {
    if (index < 1 || index > numChildren()) return nullptr;
    // Taken before the erase, so that the object still exists when its parent_ is cleared and can
    // be handed to the caller.
    DisplayPtr out = children_[index - 1];
    children_.erase(children_.begin() + (index - 1));
    out->parent_ = nullptr;
    return out;
}

int Group::indexOf(const DisplayObject& child) const {
    for (std::size_t i = 0; i < children_.size(); ++i)
        if (children_[i].get() == &child) return static_cast<int>(i) + 1;
    return 0;
}

// The union of the children's boxes in the children's own space, before this group's childOffset;
// localTransform adds that shift, so adding it here would count it twice.
Bounds Group::localBounds() const {
    Bounds b;
    for (const auto& c : children_)
        b.add(c->localTransform().applyToBox(c->localBounds()));
    return b;
}

// The shift that brings the anchor point of the children's box to the group's origin. With
// children from 10 to 110 across and anchorX 0.5 it is -(10 + 50) = -60, and they then span -50 to
// 50. Every call measures the whole subtree.
Point Group::childOffset() const {
    if (!anchorChildren) return {0, 0};
    const Bounds b = localBounds();
    if (b.empty()) return {0, 0};
    return {-(b.xMin + anchorX * b.width()), -(b.yMin + anchorY * b.height())};
}

Point Group::maskCentre() const {
    // The group's origin, which an anchored group has moved inside its children's space.
    const Point shift = childOffset();
    return {maskX - shift.x, maskY - shift.y};
}

// A group is hit only through its children, so gaps between them are not hits. Its own mask needs
// no check here, since each child's passesMasks climbs through its parents.
bool Group::hitTest(Point content) const {
    for (const auto& c : children_)
        if (c->hitTest(content)) return true;
    return false;
}

// [SECTION] Image

std::shared_ptr<Image> Image::create(std::shared_ptr<const Bitmap> bitmap, double width, double height) {
    auto img = std::shared_ptr<Image>(new Image());
    img->bitmap_ = std::move(bitmap);
    img->width_ = width;
    img->height_ = height;
    return img;
}

std::shared_ptr<Image> Image::create(SheetPtr sheet, int frame) {
    if (!sheet || frame < 1 || frame > static_cast<int>(sheet->frames.size()))
        throw ProgrammingError("sheet frame " + std::to_string(frame) + " does not exist");
    auto img = std::shared_ptr<Image>(new Image());
    // Refers into the sheet, and stays valid after the move below because the image then owns that
    // same sheet.
    const SheetFrame& f = sheet->frames[frame - 1];
    img->bitmap_ = sheet->bitmap;
    img->sheet_ = std::move(sheet);
    img->frame_ = frame;
    img->width_ = f.pointWidth();
    img->height_ = f.pointHeight();
    return img;
}

Bounds Image::localBounds() const {
    const Point o = anchorOffset();
    return {o.x, o.y, o.x + width_, o.y + height_};
}

// Cuts a frame to the part that lies inside the picture while keeping its untrimmed size, so the
// rest stays in place. In a picture 100 wide, a frame at x -5 and 20 wide becomes x 0, width 15,
// sourceX 5 and sourceWidth 20.
SheetFrame cutToPicture(SheetFrame f, int pictureWidth, int pictureHeight) {
    const int left = std::clamp(f.x, 0, pictureWidth), right = std::clamp(f.x + f.width, left, pictureWidth);
    const int top = std::clamp(f.y, 0, pictureHeight),
              bottom = std::clamp(f.y + f.height, top, pictureHeight);
    if (left == f.x && right == f.x + f.width && top == f.y && bottom == f.y + f.height) return f;
    // Nothing of the frame is inside: the result has no pixels but still takes up its full size in
    // points.
    if (right == left || bottom == top)
        return {.x = left,
                .y = top,
                .trimmed = true,
                .sourceWidth = f.pointWidth(),
                .sourceHeight = f.pointHeight()};
    // An untrimmed frame must record its full size as the source box before the width and height
    // shrink below.
    if (!f.trimmed) {
        f.trimmed = true;
        f.sourceX = f.sourceY = 0;
        f.sourceWidth = f.width;
        f.sourceHeight = f.height;
    }
    f.sourceX += left - f.x;
    f.sourceY += top - f.y;
    f.x = left;
    f.y = top;
    f.width = right - left;
    f.height = bottom - top;
    return f;
}

bool Image::hitTest(Point content) const {
    if (!DisplayObject::hitTest(content)) return false;
    if (!isHitTestAlpha || !bitmap_) return true;
    // From the untrimmed box's top-left to the pixel of the loaded picture drawn there.
    const Point local = contentToLocal(content), o = anchorOffset();
    const Point p{local.x - o.x, local.y - o.y};
    const Bounds drawn = drawnBox();
    // The trimmed margin is not part of the hit area, and an empty box would make the divisions
    // below divide by zero.
    if (drawn.width() <= 0 || drawn.height() <= 0 || !drawn.contains(p)) return false;
    double left = 0, top = 0, across = bitmap_->width(), down = bitmap_->height();
    if (sheet_ && frame_ >= 1) {
        const SheetFrame& f = sheet_->frames[static_cast<std::size_t>(frame_ - 1)];
        // Frame coordinates are scaled to the pixels of the bitmap actually loaded: at scale 2 a
        // frame at x 100, 50 wide, starts at pixel 200 and spans 100, so its middle is pixel 250.
        const double scale = sheet_->pixelScale();
        left = f.x * scale;
        top = f.y * scale;
        across = f.width * scale;
        down = f.height * scale;
    }
    const double px = left + (p.x - drawn.xMin) / drawn.width() * across;
    const double py = top + (p.y - drawn.yMin) / drawn.height() * down;
    return bitmap_->alphaAt(static_cast<int>(std::floor(px)), static_cast<int>(std::floor(py))) >= 128;
}

// Where the pixels land within the width_ by height_ box. For a source box 100 points wide holding
// a frame 60 wide at sourceX 10, a width_ of 200 gives a scale of 2 and a box from 20 to 140.
Bounds Image::drawnBox() const {
    if (!sheet_ || frame_ < 1) return {0, 0, width_, height_};
    const SheetFrame& f = sheet_->frames[frame_ - 1];
    // A trimmed frame lies inside its untrimmed box at (sourceX, sourceY); scale to the set size.
    const double sx = width_ / f.pointWidth(), sy = height_ / f.pointHeight();
    const double ox = f.trimmed ? f.sourceX : 0, oy = f.trimmed ? f.sourceY : 0;
    return {ox * sx, oy * sy, (ox + f.width) * sx, (oy + f.height) * sy};
}

// [SECTION] Rect

std::shared_ptr<Rect> Rect::create(double width, double height) {
    auto r = std::shared_ptr<Rect>(new Rect());
    r->width_ = width;
    r->height_ = height;
    return r;
}

Bounds Rect::localBounds() const {
    const Point o = anchorOffset();
    return {o.x, o.y, o.x + width_, o.y + height_};
}

// [SECTION] Sprite

std::shared_ptr<Sprite> Sprite::create(SheetPtr sheet, std::vector<SpriteSequence> sequences) {
    if (!sheet) throw ProgrammingError("a sprite needs an image sheet");
    if (sequences.empty()) throw ProgrammingError("a sprite needs at least one sequence");
    const int frames = static_cast<int>(sheet->frames.size());
    // showFrame indexes the sheet unchecked and advance divides by the count, so both rely on
    // every sequence passing this test.
    for (const auto& s : sequences)
        if (s.count < 1 || s.start < 1 || s.start + s.count - 1 > frames)
            throw ProgrammingError("sprite sequence " + s.name + " lies outside its sheet");
    auto sp = std::shared_ptr<Sprite>(new Sprite());
    sp->bitmap_ = sheet->bitmap;
    sp->sheet_ = std::move(sheet);
    sp->sequences_ = std::move(sequences);
    sp->showFrame(1);
    return sp;
}

// Turns a position in the sequence into a sheet frame: with start 5 and count 4, position 3 is
// frame 7, and position 9 is clamped to 4, frame 8. The frame's own size replaces width_ and
// height_ each time.
void Sprite::showFrame(int indexInSequence) {
    const SpriteSequence& s = sequences_[current_];
    frameInSeq_ = std::clamp(indexInSequence, 1, s.count);
    frame_ = s.start + frameInSeq_ - 1;
    const SheetFrame& f = sheet_->frames[frame_ - 1];
    width_ = f.pointWidth();
    height_ = f.pointHeight();
}

// Stops playback and rewinds, even when the name is that of the current sequence; play must be
// called again. The first sequence of that name wins, and an unknown name changes nothing.
void Sprite::setSequence(const std::string& seqName) {
    for (std::size_t i = 0; i < sequences_.size(); ++i)
        if (sequences_[i].name == seqName) {
            current_ = i;
            playing_ = false;
            started_ = false;
            passes_ = 0;
            showFrame(1);
            return;
        }
}

void Sprite::play() {
    if (playing_) return;
    const SpriteSequence& s = sequences_[current_];
    // A sequence that has played all its passes starts over.
    if (s.loopCount > 0 && passes_ >= s.loopCount) {
        passes_ = 0;
        showFrame(1);
    }
    playing_ = true;
    // Makes the next advance fix the start time, since no clock is at hand here.
    started_ = true;
}

void Sprite::pause() {
    // The frame and the pass count stay, so that play can resume from them.
    playing_ = false;
}

void Sprite::setFrame(int indexInSequence) {
    showFrame(indexInSequence);
    // A playing sprite must have its start time worked out again, or the next advance would jump
    // back to the frame the old one implies.
    started_ = playing_;
}

void Sprite::emit(const char* phase) {
    Event e{"sprite", Json{{"phase", phase}}};
    dispatchEvent(e);
}

// Derives the frame from the time since playStart_ rather than counting calls, so a late call
// skips frames instead of slowing the animation, and sends at most one event. The state is updated
// before each event goes out, so a listener sees the new frame and may call play or setSequence.
void Sprite::advance(double nowMs) {
    if (!playing_) return;
    const SpriteSequence& s = sequences_[current_];
    const double perFrame = s.time > 0 ? s.time / s.count : 1000.0 / 60.0;
    if (started_) {
        // The current frame counts from now.
        started_ = false;
        // Dates the start back by the frames and passes already shown. With 8 frames in 800 ms,
        // resuming at 5000 on frame 3 after one pass gives 5000 - 200 - 800 = 4000; a call at 5100
        // is then step 11, pass 1, frame 4.
        playStart_ = nowMs - (frameInSeq_ - 1) * perFrame - passes_ * s.time;
        emit("began");
        return;
    }
    // The small addition offsets floating-point error: 0.3 / 0.1 comes out just under 3 and would
    // otherwise round down to step 2.
    const long step = static_cast<long>(std::floor((nowMs - playStart_) / perFrame + 1e-9));
    const long pass = step / s.count;
    const int index = static_cast<int>(step % s.count) + 1;
    // A loopCount of 0 or less never ends. At the end the last frame stays up, and passes_ equal
    // to loopCount is what tells play to start over.
    if (s.loopCount > 0 && pass >= s.loopCount) {
        passes_ = s.loopCount;
        playing_ = false;
        showFrame(s.count);
        emit("ended");
        return;
    }
    if (pass != passes_) {
        passes_ = pass;
        showFrame(index);
        emit("loop");
    } else if (index != frameInSeq_) {
        showFrame(index);
        emit("next");
    }
}

} // namespace engine
