// SPDX-License-Identifier: GPL-3.0-or-later
// The display tree: groups own their children; everything outside the tree refers to a display
// object through a weak handle, so work on a removed object is dropped, never run on freed memory.
//
// Geometry: an object's (x, y) is the position of its anchor point in the parent's space; scale and
// rotation (degrees, clockwise on screen) turn around that point. Anchors run from 0 (left, top) to
// 1 (right, bottom), default 0.5. Groups put their origin at (x, y) and ignore anchors unless
// anchorChildren is set. Negative scales mirror.
#pragma once
#include "engine/bitmap.h"
#include "engine/color.h"
#include "engine/geometry.h"
#include "engine/json.h"
#include "engine/listeners.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Group;
struct TouchEvent;
struct TapEvent;

// Properties that transitions can animate.
enum class Prop {
    X,
    Y,
    Alpha,
    XScale,
    YScale,
    Rotation,
    Width,
    Height,
    MaskX,
    MaskY,
    MaskScaleX,
    MaskScaleY
};
// "x", "maskScaleX", ... -> Prop; throws ProgrammingError for an unknown name.
Prop propFromName(const std::string& name);

// A named event with a record of fields, dispatched app-wide or on one object.
struct Event {
    std::string name;
    Json fields = Json::object();
};

enum class DisplayKind { Group, Image, Rect, Sprite };

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;
    virtual ~DisplayObject();

    virtual DisplayKind kind() const = 0;

    double x = 0, y = 0;
    double xScale = 1, yScale = 1;
    double rotation = 0;
    double alpha = 1;
    double anchorX = 0.5, anchorY = 0.5;
    bool isVisible = true;
    // Invisible or fully transparent objects take touches only when this is set.
    bool isHitTestable = false;
    Color tint;       // multiplies the object's colours (setFillColor on images)
    std::string name; // for debugging and the trace

    // Greyscale mask: white shows, black hides; one mask pixel per point at mask scale 1, centred
    // on the object's centre (a group's origin) plus (maskX, maskY). Outside the mask nothing shows.
    std::shared_ptr<const Bitmap> mask;
    double maskX = 0, maskY = 0, maskScaleX = 1, maskScaleY = 1;
    // A mask hides, it does not clip touches: only with this set does a touch on what the mask
    // hides (of this object, or of a group's children) pass on to what lies below.
    bool isHitTestMasked = false;

    // Size in points before scaling (groups: their children's extent).
    virtual double width() const = 0;
    virtual double height() const = 0;
    virtual void setWidth(double) {}
    virtual void setHeight(double) {}

    double get(Prop p) const;
    void set(Prop p, double v);

    Group* parent() const { return parent_; }
    std::weak_ptr<DisplayObject> weak() { return weak_from_this(); }
    // Removes the object from its parent; it lives on only while something else holds it.
    void removeSelf();
    void toFront();
    void toBack();

    // Local space: the object's own, before its transform. Content space: the 480 x 320 area.
    Affine localTransform() const;   // local -> parent
    Affine contentTransform() const; // local -> content
    Point localToContent(Point p) const { return contentTransform().apply(p); }
    Point contentToLocal(Point p) const { return contentTransform().inverse().apply(p); }
    // Local box of what the object draws (for a group: its children's boxes).
    virtual Bounds localBounds() const = 0;
    // Axis-aligned box in content space (of the rotated shape, for a rotated object).
    Bounds contentBounds() const;

    // Whether the content point lies on this object, within the masks that clip hit tests (its own
    // and its ancestors', where isHitTestMasked is set).
    virtual bool hitTest(Point content) const;
    // Where the mask's centre lies in local space: the middle of the object's box (a group's
    // origin) moved by (maskX, maskY). The renderer and the hit tests share this rule.
    virtual Point maskCentre() const;
    bool passesMasks(Point content) const;

    // Touch and tap listeners: a true result consumes the event.
    ListenerId addTouchListener(std::function<bool(TouchEvent&)> fn) { return touch_.add(std::move(fn)); }
    ListenerId addTapListener(std::function<bool(TapEvent&)> fn) { return tap_.add(std::move(fn)); }
    bool removeTouchListener(ListenerId id) { return touch_.remove(id); }
    bool removeTapListener(ListenerId id) { return tap_.remove(id); }
    bool hasTouchListeners() const { return !touch_.empty(); }
    bool hasTapListeners() const { return !tap_.empty(); }
    bool dispatchTouch(TouchEvent& e) { return touch_.dispatchUntilConsumed(e); }
    bool dispatchTap(TapEvent& e) { return tap_.dispatchUntilConsumed(e); }

    // Named events on this object, listeners in the order added.
    ListenerId addEventListener(const std::string& eventName, std::function<void(const Event&)> fn);
    bool removeEventListener(ListenerId id);
    void dispatchEvent(const Event& e);

protected:
    DisplayObject() = default;
    // A shift of the local space inside the transform (anchored groups move their children).
    virtual Point childOffset() const { return {0, 0}; }
    // Offset from the object's origin to the top-left of its box: -anchor * size.
    Point anchorOffset() const { return {-anchorX * width(), -anchorY * height()}; }
    bool maskShows(const Bitmap& m, Point local) const;

private:
    friend class Group;
    Group* parent_ = nullptr;
    ListenerList<TouchEvent&> touch_;
    ListenerList<TapEvent&> tap_;
    struct Named {
        std::string name;
        ListenerId id;
    };
    std::vector<Named> namedIds_;
    ListenerList<const Event&> named_;
};

using DisplayPtr = std::shared_ptr<DisplayObject>;
using DisplayRef = std::weak_ptr<DisplayObject>;

class Group : public DisplayObject {
public:
    static std::shared_ptr<Group> create() { return std::shared_ptr<Group>(new Group()); }
    ~Group() override;
    DisplayKind kind() const override { return DisplayKind::Group; }

    // When set, the children are moved so that the anchor point of their box sits on (x, y).
    bool anchorChildren = false;

    // Appends on top. An object that has a parent is moved here (and keeps nothing of its old place).
    void insert(const DisplayPtr& child);
    // Inserts at a 1-based index (1 = bottom); an index past the end appends.
    void insert(int index, const DisplayPtr& child);
    void remove(const DisplayObject& child);
    DisplayPtr removeAt(int index); // 1-based
    int numChildren() const { return static_cast<int>(children_.size()); }
    const DisplayPtr& child(int index) const { return children_.at(index - 1); } // 1-based
    const std::vector<DisplayPtr>& children() const { return children_; }
    int indexOf(const DisplayObject& child) const; // 1-based, 0 when absent

    double width() const override { return localBounds().width(); }
    double height() const override { return localBounds().height(); }
    Bounds localBounds() const override;
    bool hitTest(Point content) const override;
    Point maskCentre() const override;

protected:
    Group() = default;
    Point childOffset() const override;

private:
    std::vector<DisplayPtr> children_;
};

// A frame of a sprite sheet: its rectangle in base-resolution sheet pixels, and for trimmed
// sheets the untrimmed picture's size and the rectangle's offset inside it.
struct SheetFrame {
    int x = 0, y = 0, width = 0, height = 0;
    bool trimmed = false;
    int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0;

    int pointWidth() const { return trimmed ? sourceWidth : width; }
    int pointHeight() const { return trimmed ? sourceHeight : height; }
};

// The frame cut to its picture of pictureWidth x pictureHeight base pixels. A frame that reaches
// outside the picture (a border frame, such as a jigsaw piece's window with room for its tabs)
// becomes a trimmed frame of the part inside, so that the rest is transparent: drawn as nothing,
// never sampled from beside the picture. Its size in points stays the same; a frame wholly outside
// shows nothing. A frame inside comes back unchanged.
SheetFrame cutToPicture(SheetFrame frame, int pictureWidth, int pictureHeight);

// One sheet picture (the variant that fits the screen) and its frames at base resolution.
struct ImageSheet {
    std::shared_ptr<const Bitmap> bitmap;
    std::vector<SheetFrame> frames;
    int contentWidth = 0, contentHeight = 0;
    // Sheet pixels of the loaded variant per base pixel.
    double pixelScale() const {
        return contentWidth > 0 && bitmap ? double(bitmap->width()) / contentWidth : 1;
    }
};
using SheetPtr = std::shared_ptr<const ImageSheet>;

class Image : public DisplayObject {
public:
    // A whole picture shown at width x height points.
    static std::shared_ptr<Image> create(std::shared_ptr<const Bitmap> bitmap, double width, double height);
    // One frame of a sheet (1-based), at its size in points.
    static std::shared_ptr<Image> create(SheetPtr sheet, int frame);
    DisplayKind kind() const override { return DisplayKind::Image; }

    double width() const override { return width_; }
    double height() const override { return height_; }
    void setWidth(double w) override { width_ = w; }
    void setHeight(double h) override { height_ = h; }
    Bounds localBounds() const override;

    const std::shared_ptr<const Bitmap>& bitmap() const { return bitmap_; }
    const SheetPtr& sheet() const { return sheet_; }
    // When set, a touch takes only the picture's visible pixels (of the frame shown now): on a
    // transparent one it passes to what lies below, as on a mask that clips hit tests.
    bool isHitTestAlpha = false;
    bool hitTest(Point content) const override;
    int frame() const { return frame_; }
    // The frame's rectangle in points relative to the untrimmed box's top-left (whole picture: the box).
    Bounds drawnBox() const;

protected:
    Image() = default;
    std::shared_ptr<const Bitmap> bitmap_;
    SheetPtr sheet_;
    int frame_ = 0;
    double width_ = 0, height_ = 0;
};

// A radial gradient: colour1 at the centre, colour2 from the radius outwards.
struct RadialGradient {
    Color color1, color2;
    double centerX = 0.5, centerY = 0.5; // fraction of the box
    double radius = 0.5;                 // fraction of the box's width
};

class Rect : public DisplayObject {
public:
    static std::shared_ptr<Rect> create(double width, double height);
    DisplayKind kind() const override { return DisplayKind::Rect; }

    Color fill{0.5f, 0.5f, 0.5f, 1};
    std::optional<RadialGradient> gradient;

    double width() const override { return width_; }
    double height() const override { return height_; }
    void setWidth(double w) override { width_ = w; }
    void setHeight(double h) override { height_ = h; }
    Bounds localBounds() const override;

private:
    Rect() = default;
    double width_ = 0, height_ = 0;
};

// A named animation of a sprite: `count` frames from `start` (1-based sheet frames), spread evenly
// over `time` ms; loopCount 0 repeats forever, n plays n passes and holds the last frame.
struct SpriteSequence {
    std::string name;
    int start = 1, count = 1;
    double time = 1000;
    int loopCount = 0;
};

// An animated picture on a sheet. It moves on by the runtime's clock while playing; it emits the
// object event "sprite" with field phase "began", "next", "loop" or "ended".
class Sprite : public Image {
public:
    static std::shared_ptr<Sprite> create(SheetPtr sheet, std::vector<SpriteSequence> sequences);
    DisplayKind kind() const override { return DisplayKind::Sprite; }

    void setSequence(const std::string& name); // shows its first frame, paused; unknown names are ignored
    void play();
    void pause();
    void setFrame(int indexInSequence); // 1-based within the sequence
    const std::string& sequence() const { return sequences_.at(current_).name; }
    int frameInSequence() const { return frameInSeq_; }
    bool isPlaying() const { return playing_; }
    const std::vector<SpriteSequence>& sequences() const { return sequences_; }

    // Advances the animation to the clock time (called by the runtime every frame).
    void advance(double nowMs);

private:
    Sprite() = default;
    void showFrame(int indexInSequence);
    void emit(const char* phase);

    std::vector<SpriteSequence> sequences_;
    std::size_t current_ = 0;
    int frameInSeq_ = 1;
    bool playing_ = false;
    bool started_ = false; // play() was called and the first advance has not happened yet
    double playStart_ = 0; // clock time of the sequence's frame 1 at the current rate
    long passes_ = 0;      // whole passes completed
};

} // namespace engine
