// SPDX-License-Identifier: GPL-3.0-or-later
// [SECTION] Textures in Bitmap::gpu
// [SECTION] Set-up
// [SECTION] Building the command list
// [SECTION] Masks
// [SECTION] Leaving out what is hidden
// [SECTION] Running the list
// [SECTION] Capture
#include "engine/sdl/sdl_renderer.h"

#include "engine/sdl/textured_polygon.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace engine::sdl {

// [SECTION] Textures in Bitmap::gpu

namespace {

// What a bitmap's gpu slot holds. The textures are destroyed with the bitmap, unless their
// renderer went first (SDL_DestroyRenderer frees them itself).
struct GpuSlot {
    std::weak_ptr<int> owner;
    SDL_Texture* color = nullptr;
    SDL_Texture* mask = nullptr;
    std::uint64_t colorGeneration = 0, maskGeneration = 0;
    bool opaque = false; // every pixel fully opaque: drawn without blending when not faded
    std::optional<std::uint64_t> opaqueKnown; // the generation `opaque` was found for
    bool uniform = false;                     // every pixel the same: the texture holds one
    bool failed = false;                      // too large or unsupported: not retried every frame
    // What each region drawn (a sheet's frame, the whole picture) and the mask do not leave
    // transparent, for the pixels of the generation below.
    std::map<std::array<int, 4>, Outline> outlines;
    std::optional<Outline> maskOutline;
    std::uint64_t outlineGeneration = 0;
    std::vector<SDL_Rect> wanted; // regions to outline once the pixels are in memory
};

struct GpuSlotDeleter {
    void operator()(void* p) const {
        auto* slot = static_cast<GpuSlot*>(p);
        if (!slot->owner.expired()) {
            if (slot->color) SDL_DestroyTexture(slot->color);
            if (slot->mask) SDL_DestroyTexture(slot->mask);
        }
        delete slot;
    }
};

GpuSlot& slotFor(const Bitmap& bitmap, const std::shared_ptr<int>& token) {
    if (bitmap.gpu && std::get_deleter<GpuSlotDeleter>(bitmap.gpu)) {
        auto* slot = static_cast<GpuSlot*>(bitmap.gpu.get());
        if (slot->owner.lock() == token) return *slot;
    }
    auto* slot = new GpuSlot;
    slot->owner = token;
    bitmap.gpu = std::shared_ptr<void>(slot, GpuSlotDeleter{});
    return *slot;
}

void forgetOldOutlines(GpuSlot& slot, const Bitmap& bitmap) {
    if (slot.outlineGeneration == bitmap.generation) return;
    slot.outlines.clear();
    slot.maskOutline.reset();
    slot.outlineGeneration = bitmap.generation;
}

// A sheet frame's texture coordinates in its picture.
Bounds frameUv(const ImageSheet& sheet, const SheetFrame& f, double w, double h) {
    const double s = sheet.pixelScale();
    return Bounds{f.x * s / w, f.y * s / h, (f.x + f.width) * s / w, (f.y + f.height) * s / h};
}

// The pixels that texture coordinates take in.
SDL_Rect regionOf(const Bounds& uv, double w, double h) {
    const int x = int(std::floor(uv.xMin * w)), y = int(std::floor(uv.yMin * h));
    return SDL_Rect{x, y, int(std::ceil(uv.xMax * w)) - x, int(std::ceil(uv.yMax * h)) - y};
}

// Outlines are found where the pixels are in memory anyway: at once for a picture that holds them
// (made in memory, written into, or kept for a hit test), else as its texture is made, so that a
// frame's pictures are never all decoded at the same time. Until then a quad is drawn whole. The
// region is widened by a pixel: a filtered sample at its edge reads its neighbours too.
void addOutline(GpuSlot& slot, const Bitmap& bitmap, const SDL_Rect& r) {
    const std::array<int, 4> key{r.x, r.y, r.w, r.h};
    if (!slot.outlines.count(key))
        slot.outlines.emplace(key, alphaOutline(bitmap, SDL_Rect{r.x - 1, r.y - 1, r.w + 2, r.h + 2}));
}

void addWantedOutlines(GpuSlot& slot, const Bitmap& bitmap) {
    forgetOldOutlines(slot, bitmap);
    for (const SDL_Rect& r : slot.wanted)
        addOutline(slot, bitmap, r);
    slot.wanted.clear();
}

// The outline of a region of a picture (a sheet's frame, the whole picture), or null while it is
// not known; the first ask for a sheet asks for every frame of it.
const Outline* regionOutline(GpuSlot& slot, const Bitmap& bitmap, const ImageSheet* sheet,
                             const SDL_Rect& region) {
    forgetOldOutlines(slot, bitmap);
    const std::array<int, 4> key{region.x, region.y, region.w, region.h};
    if (auto it = slot.outlines.find(key); it != slot.outlines.end()) return &it->second;
    if (slot.failed || (slot.color && !bitmap.hasPixels())) return nullptr;
    if (!slot.wanted.empty()) return nullptr; // already asked for this frame
    slot.wanted.push_back(region);
    if (sheet)
        for (const SheetFrame& f : sheet->frames)
            slot.wanted.push_back(regionOf(frameUv(*sheet, f, bitmap.width(), bitmap.height()),
                                           bitmap.width(), bitmap.height()));
    if (!bitmap.hasPixels()) return nullptr;
    addWantedOutlines(slot, bitmap);
    return &slot.outlines.at(key);
}

// The same for a mask, whole.
const Outline* wholeMaskOutline(GpuSlot& slot, const Bitmap& mask) {
    forgetOldOutlines(slot, mask);
    if (!slot.maskOutline && mask.hasPixels()) slot.maskOutline = maskOutline(mask);
    return slot.maskOutline ? &*slot.maskOutline : nullptr;
}

SDL_Texture* makeTexture(SDL_Renderer* r, int w, int h, const std::uint8_t* rgba, SDL_BlendMode blend) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, rgba, w * 4);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    if (SDL_SetTextureBlendMode(t, blend) != 0) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

std::uint8_t channel(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

std::uint32_t packed(const Color& c) {
    return std::uint32_t(channel(c.r)) << 24 | std::uint32_t(channel(c.g)) << 16 |
           std::uint32_t(channel(c.b)) << 8 | channel(c.a);
}

// A picture of one colour (a fade's overlay) needs a texture of one pixel: filtering stretches it
// to exactly that colour everywhere.
bool isUniform(const Bitmap& b) {
    const std::uint8_t* p = b.pixels();
    const std::size_t n = std::size_t(b.width()) * b.height();
    for (std::size_t i = 1; i < n; ++i)
        if (std::memcmp(p + i * 4, p, 4) != 0) return false;
    return true;
}

bool isOpaque(const Bitmap& b) {
    const std::uint8_t* p = b.pixels();
    const std::size_t n = std::size_t(b.width()) * b.height();
    for (std::size_t i = 0; i < n; ++i)
        if (p[i * 4 + 3] != 255) return false;
    return true;
}

} // namespace

SDL_Texture* TreeRenderer::colorTexture(const Bitmap& bitmap, bool& opaque) {
    GpuSlot& slot = slotFor(bitmap, token_);
    opaque = false;
    if (slot.failed) return nullptr;
    if (slot.color && slot.colorGeneration != bitmap.generation && (slot.uniform || isUniform(bitmap))) {
        SDL_DestroyTexture(slot.color); // made again below, at the size the new pixels need
        slot.color = nullptr;
    }
    if (slot.color && slot.colorGeneration != bitmap.generation) {
        SDL_UpdateTexture(slot.color, nullptr, bitmap.pixels(), bitmap.width() * 4);
        slot.colorGeneration = bitmap.generation;
        slot.opaque = isOpaque(bitmap);
        slot.opaqueKnown = bitmap.generation;
        addWantedOutlines(slot, bitmap);
    }
    opaque = slot.opaque;
    if (slot.color) return slot.color;
    if (bitmap.width() <= 0 || bitmap.height() <= 0 ||
        (maxTexture_ > 0 && std::max(bitmap.width(), bitmap.height()) > maxTexture_)) {
        std::fprintf(stderr, "sdl: picture of %d x %d cannot be a texture (limit %d)\n", bitmap.width(),
                     bitmap.height(), maxTexture_);
        slot.failed = true;
        return nullptr;
    }
    slot.uniform = isUniform(bitmap);
    slot.color = slot.uniform ? makeTexture(renderer_, 1, 1, bitmap.pixels(), SDL_BLENDMODE_BLEND)
                              : makeTexture(renderer_, bitmap.width(), bitmap.height(), bitmap.pixels(),
                                            SDL_BLENDMODE_BLEND);
    slot.colorGeneration = bitmap.generation;
    if (slot.opaqueKnown != bitmap.generation) slot.opaque = isOpaque(bitmap);
    slot.opaqueKnown = bitmap.generation;
    opaque = slot.opaque;
    addWantedOutlines(slot, bitmap);
    if (!slot.color) {
        std::fprintf(stderr, "sdl: texture failed: %s\n", SDL_GetError());
        slot.failed = true;
    }
    bitmap.releasePixels(); // a file's pixels now live in the texture; a hit test decodes them again
    return slot.color;
}

SDL_Texture* TreeRenderer::maskTexture(const Bitmap& bitmap) {
    GpuSlot& slot = slotFor(bitmap, token_);
    if (slot.mask && slot.maskGeneration == bitmap.generation) return slot.mask;
    if (slot.mask) SDL_DestroyTexture(slot.mask);
    slot.mask = nullptr;
    if (bitmap.width() <= 0 || bitmap.height() <= 0 ||
        (maxTexture_ > 0 && std::max(bitmap.width(), bitmap.height()) > maxTexture_))
        return nullptr;
    // White everywhere, the mask's value as alpha: the multiply blend scales by alpha.
    std::vector<std::uint8_t> px(std::size_t(bitmap.width()) * bitmap.height() * 4, 255);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x)
            px[(std::size_t(y) * bitmap.width() + x) * 4 + 3] = bitmap.maskValue(x, y);
    slot.mask = makeTexture(renderer_, bitmap.width(), bitmap.height(), px.data(), multiplyByMask_);
    // The mask's own pixels, as the CPU path and the hit tests take them: two masks that meet along
    // a pixel edge (jigsaw pieces side by side) then leave no soft seam between them.
    if (slot.mask) SDL_SetTextureScaleMode(slot.mask, SDL_ScaleModeNearest);
    slot.maskGeneration = bitmap.generation;
    wholeMaskOutline(slot, bitmap);
    bitmap.releasePixels();
    return slot.mask;
}

SDL_Texture* TreeRenderer::gradientTexture(const RadialGradient& g, double width, double height) {
    if (width <= 0 || height <= 0) return nullptr;
    const double aspect = std::clamp(height / width, 1.0 / 64, 64.0);
    const GradientKey key{packed(g.color1),
                          packed(g.color2),
                          int(std::lround(g.centerX * 1000)),
                          int(std::lround(g.centerY * 1000)),
                          int(std::lround(g.radius * 1000)),
                          int(std::lround(aspect * 100))};
    if (auto it = gradients_.find(key); it != gradients_.end()) return it->second;
    if (gradients_.size() >= 64) {
        for (auto& [k, t] : gradients_)
            SDL_DestroyTexture(t);
        gradients_.clear();
    }
    // Sampled in the box's own proportions, so the circle stays round however the box is stretched.
    const int w = aspect > 1 ? std::max(2, int(std::lround(256 / aspect))) : 256;
    const int h = aspect > 1 ? 256 : std::max(2, int(std::lround(256 * aspect)));
    const double rPoints = std::max(1e-9, g.radius * width);
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = ((x + 0.5) / w - g.centerX) * width, dy = ((y + 0.5) / h - g.centerY) * height;
            const double t = std::min(1.0, std::hypot(dx, dy) / rPoints);
            std::uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
            p[0] = channel(g.color1.r + (g.color2.r - g.color1.r) * t);
            p[1] = channel(g.color1.g + (g.color2.g - g.color1.g) * t);
            p[2] = channel(g.color1.b + (g.color2.b - g.color1.b) * t);
            p[3] = channel(g.color1.a + (g.color2.a - g.color1.a) * t);
        }
    }
    SDL_Texture* t = makeTexture(renderer_, w, h, px.data(), SDL_BLENDMODE_BLEND);
    if (t) gradients_[key] = t;
    return t;
}

// [SECTION] Set-up

TreeRenderer::TreeRenderer(SDL_Renderer* renderer) : renderer_(renderer), token_(std::make_shared<int>(0)) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0) {
        maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
        splitTurnedQuads_ = (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    }
    // Layers hold premultiplied colour (drawing with the usual blend into a transparent target
    // gives that), so they go back with "one, one minus source alpha".
    premultipliedOver_ = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    multiplyByMask_ =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    if (SDL_Texture* probe =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1)) {
        masksOnGpu_ = SDL_SetTextureBlendMode(probe, multiplyByMask_) == 0 &&
                      SDL_SetTextureBlendMode(probe, premultipliedOver_) == 0;
        SDL_DestroyTexture(probe);
    }
}

TreeRenderer::~TreeRenderer() {
    token_.reset(); // textures still in bitmaps must not be destroyed after the renderer
    for (const Layer& l : layers_)
        if (l.texture) SDL_DestroyTexture(l.texture);
    if (staging_) SDL_DestroyTexture(staging_);
    for (auto& [k, t] : gradients_)
        SDL_DestroyTexture(t);
}

void TreeRenderer::deviceReset() {
    // The old textures died with the device: forget them without destroying them twice.
    token_ = std::make_shared<int>(0);
    layers_.clear();
    staging_ = nullptr;
    gradients_.clear();
}

// [SECTION] Building the command list

namespace {

SDL_Color vertexColor(const Color& c, double alpha) {
    return SDL_Color{channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)};
}

SDL_Color multiply(const Color& a, const Color& b, double alpha) {
    return vertexColor(Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}, alpha);
}

const SDL_Color kWhite{255, 255, 255, 255};
// Triangles fanned out from the first corner: a quad uses the first six, a polygon cut to an
// outline or a box (at most kMaxCorners corners) more.
const int kFanIndices[3 * (kMaxCorners - 2)] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5,  0, 5,  6,
                                                0, 6, 7, 0, 7, 8, 0, 8, 9, 0, 9, 10, 0, 10, 11};

float unit(double v) {
    return std::clamp(float(v), 0.0f, 1.0f);
}

// A polygon's corners as vertices, its texture coordinates from picture pixels to 0 .. 1.
void addPolygon(std::vector<SDL_Vertex>& out, const Polygon& p, double width, double height,
                SDL_Color color) {
    for (int i = 0; i < p.count; ++i) {
        const Corner& c = p.corners[i];
        out.push_back(SDL_Vertex{{float(c.x), float(c.y)}, color, {unit(c.u / width), unit(c.v / height)}});
    }
}

} // namespace

// On a screen every recorded picture is drawn at once, so a cover's pixels may be decoded while
// the list is walked; a list recorded for a capture that may never come decodes nothing for it.
void TreeRenderer::draw(const Group& stage, const VideoView& video, const ScreenMetrics& m) {
    readyHiddenPictures();
    record(stage, video, m, true);
    run(nullptr, true);
}

void TreeRenderer::record(const Group& stage, const VideoView& video, const ScreenMetrics& m) {
    record(stage, video, m, false);
}

// Before a frame is drawn, one picture the last frame left out whose pixels are in memory goes to
// the GPU, so that the frame that uncovers it has nothing left to do; then, when none waits for its
// upload, the decoder ahead is given the next one without pixels. One at a time keeps both a
// frame's extra work (one upload) and the memory (the pixels of one picture not yet on the GPU)
// what drawing them all at once would cost for one. It is done as the next frame begins rather
// than after the last one is shown, so that a run that ends (or a window that closes) waits for no
// decode that nobody would see. The list's pictures are still kept by the last frame's walk.
void TreeRenderer::readyHiddenPictures() {
    bool uploaded = false, waiting = false;
    for (const Bitmap* bitmap : toUpload_) {
        if (!bitmap->hasPixels()) continue; // only the drawing thread lets pixels go
        if (uploaded) {
            waiting = true;
            break;
        }
        bool opaque = false;
        colorTexture(*bitmap, opaque);
        uploaded = true;
    }
    if (waiting || undecoded_.empty())
        ahead_.decode({});
    else
        ahead_.decode({undecoded_.front()});
}

void TreeRenderer::record(const Group& stage, const VideoView& video, const ScreenMetrics& m,
                          bool decodeCovers) {
    if (m.pixelWidth != width_ || m.pixelHeight != height_) {
        for (const Layer& l : layers_)
            if (l.texture) SDL_DestroyTexture(l.texture);
        layers_.clear();
        if (staging_) SDL_DestroyTexture(staging_);
        staging_ = nullptr;
        width_ = m.pixelWidth;
        height_ = m.pixelHeight;
    }
    commands_.clear();
    vertices_.clear();
    kept_.clear();
    clips_.assign(1, SDL_Rect{0, 0, width_, height_});
    layerSizes_.assign(1, SDL_Point{0, 0});

    const double s = m.pixelsPerPoint;
    const Affine toPixels{s, 0, 0, s, -m.originX * s, -m.originY * s};
    drawNode(stage, stage.parent() ? toPixels * stage.parent()->contentTransform() : toPixels, 1.0, 0);

    if (video.visible()) {
        const Bounds b = toPixels.applyToBox(video.box());
        Command c{Op::Video};
        c.videoBox = SDL_FRect{float(b.xMin), float(b.yMin), float(b.width()), float(b.height())};
        commands_.push_back(c);
    }
    leaveOutHidden(decodeCovers);
    drawn_ = true;
}

void TreeRenderer::keep(Command& c, const std::shared_ptr<const Bitmap>& bitmap) {
    c.bitmap = bitmap.get();
    c.kept = kept_.size();
    kept_.push_back(bitmap);
}

std::size_t TreeRenderer::addQuad(const Affine& t, const Bounds& box, const Bounds& uv, SDL_Color color) {
    const std::size_t first = vertices_.size();
    const Point corners[4] = {
        {box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
    const SDL_FPoint tex[4] = {{float(uv.xMin), float(uv.yMin)},
                               {float(uv.xMax), float(uv.yMin)},
                               {float(uv.xMax), float(uv.yMax)},
                               {float(uv.xMin), float(uv.yMax)}};
    for (int i = 0; i < 4; ++i) {
        const Point p = t.apply(corners[i]);
        vertices_.push_back(SDL_Vertex{{float(p.x), float(p.y)}, color, tex[i]});
    }
    return first;
}

void TreeRenderer::drawNode(const DisplayObject& o, const Affine& parent, double parentAlpha,
                            std::size_t depth) {
    if (!o.isVisible) return;
    const double alpha = parentAlpha * o.alpha;
    if (alpha <= 0) return;
    const Affine t = parent * o.localTransform();
    if (o.mask)
        drawMasked(o, t, alpha, depth);
    else
        drawContent(o, t, alpha, depth);
}

void TreeRenderer::drawContent(const DisplayObject& o, const Affine& t, double alpha, std::size_t depth) {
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

namespace {

// Whether a quad reaches into the pixels a target may show: what lies wholly outside is left out.
bool reaches(const Affine& t, const Bounds& box, const SDL_Rect& clip) {
    const Bounds b = t.applyToBox(box);
    return b.xMax > clip.x && b.yMax > clip.y && b.xMin < clip.x + clip.w && b.yMin < clip.y + clip.h;
}

} // namespace

void TreeRenderer::drawImage(const Image& image, const Affine& t, double alpha, const SDL_Rect& clip) {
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
    const SDL_Color color = vertexColor(image.tint, alpha);
    Command c{Op::Quad, Tex::Picture};
    c.turned = t.b != 0 || t.c != 0;
    c.cover = !c.turned && alpha >= 1 && image.tint.a >= 1;
    if (splitTurnedQuads_) {
        c.vertex = addQuad(t, box, uv, color); // the software renderer wants its quads whole
    } else {
        // Only what the picture does not leave transparent: the rest would change no pixel.
        const double w = bitmap->width(), h = bitmap->height();
        const Point q[4] = {t.apply({box.xMin, box.yMin}), t.apply({box.xMax, box.yMin}),
                            t.apply({box.xMax, box.yMax}), t.apply({box.xMin, box.yMax})};
        Polygon shape = quadPolygon(q, uv.xMin * w, uv.yMin * h, uv.xMax * w, uv.yMax * h);
        if (const Outline* outline = regionOutline(slotFor(*bitmap, token_), *bitmap,
                                                   framed ? sheet.get() : nullptr, regionOf(uv, w, h)))
            shape = cutToOutline(shape, *outline);
        if (shape.count < 3) return; // wholly transparent
        c.vertex = vertices_.size();
        c.corners = std::uint8_t(shape.count);
        addPolygon(vertices_, shape, w, h, color);
    }
    keep(c, bitmap);
    commands_.push_back(c);
}

void TreeRenderer::drawRect(const Rect& rect, const Affine& t, double alpha, const SDL_Rect& clip) {
    const double ox = -rect.anchorX * rect.width(), oy = -rect.anchorY * rect.height();
    const Bounds box{ox, oy, ox + rect.width(), oy + rect.height()};
    if (!reaches(t, box, clip)) return;
    Command c{Op::Quad, Tex::None};
    if (rect.gradient && rect.width() > 0 && rect.height() > 0) {
        c.tex = Tex::Gradient;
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
// The masked subtree is drawn into the layer one deeper than the current target. The layer holds
// only the box of pixels the mask's rectangle covers on that target (its own pixel (0, 0) is the
// box's corner), so a small mask costs a small layer, cleared whole. The layer is then multiplied
// by the mask and copied back through the mask's own quad, so nothing outside the rectangle shows.
//
// On the GPU that quad is first cut to the layer's box. SDL refuses a whole textured draw when a
// texture coordinate leaves [0, 1], and the way back reads the layer at the quad's position in the
// box over the layer's size: a mask reaching past the target (a circle opened wider than the
// screen) would otherwise show nothing at all, and a corner a rounding error outside the box just
// the same.

void TreeRenderer::drawMasked(const DisplayObject& o, const Affine& t, double alpha, std::size_t depth) {
    const double mw = o.mask->width(), mh = o.mask->height();
    if (mw <= 0 || mh <= 0) return;
    const Point c = o.maskCentre();
    // Mask pixels -> local points -> screen pixels.
    const Affine maskToLocal = Affine::translate(c.x - mw * o.maskScaleX / 2, c.y - mh * o.maskScaleY / 2) *
                               Affine::scale(o.maskScaleX, o.maskScaleY);
    const Affine maskToPixels = t * maskToLocal;
    if (std::abs(maskToPixels.determinant()) < 1e-12) return;

    // On the GPU the mask's quad is first cut to what the mask shows: its black margins need no
    // layer, no multiply and no way back.
    const Point q[4] = {maskToPixels.apply({0, 0}), maskToPixels.apply({mw, 0}), maskToPixels.apply({mw, mh}),
                        maskToPixels.apply({0, mh})};
    Polygon shape = quadPolygon(q, 0, 0, mw, mh);
    const Outline* shows = masksOnGpu_ ? wholeMaskOutline(slotFor(*o.mask, token_), *o.mask) : nullptr;
    if (shows) shape = cutToOutline(shape, *shows);
    if (shape.count < 3) return; // the mask shows nothing
    Bounds shapeBox;
    for (int i = 0; i < shape.count; ++i)
        shapeBox.add(Point{shape.corners[i].x, shape.corners[i].y});
    const SDL_Rect outer = clips_[depth]; // in the current target's own pixels
    const int x0 = std::max(outer.x, int(std::floor(shapeBox.xMin)));
    const int y0 = std::max(outer.y, int(std::floor(shapeBox.yMin)));
    const int x1 = std::min(outer.x + outer.w, int(std::ceil(shapeBox.xMax)));
    const int y1 = std::min(outer.y + outer.h, int(std::ceil(shapeBox.yMax)));
    if (x1 <= x0 || y1 <= y0) return;
    const SDL_Rect box{x0, y0, x1 - x0, y1 - y0};
    // A pixel is drawn when its centre is inside: a mask scaled down to a dot (a circle that is
    // about to open) shows nothing, though its layer still has a pixel. Its pictures are recorded
    // all the same, so that they are decoded ahead while it cannot be seen.
    const bool showsNoPixel = std::floor(shapeBox.xMax - 0.5) < std::ceil(shapeBox.xMin - 0.5) ||
                              std::floor(shapeBox.yMax - 0.5) < std::ceil(shapeBox.yMin - 0.5);
    // The layer holds the box alone: its pixel (0, 0) is the box's top-left corner.
    const SDL_Rect whole{0, 0, box.w, box.h};
    const Affine toLayer = Affine::translate(-box.x, -box.y);
    const Affine maskToLayer = toLayer * maskToPixels;
    const std::size_t maskVertex = vertices_.size();
    int corners = 0;
    if (masksOnGpu_) {
        Polygon part = cutToBox(shape, box);
        if (part.count < 3) return; // a turned mask whose box misses it: nothing shows
        for (int i = 0; i < part.count; ++i) {
            part.corners[i].x -= box.x;
            part.corners[i].y -= box.y;
        }
        addPolygon(vertices_, part, mw, mh, kWhite);
        corners = part.count;
    }
    const std::size_t inner = depth + 1;
    const std::size_t opens = commands_.size();
    if (clips_.size() <= inner) clips_.resize(inner + 1);
    clips_[inner] = whole;
    if (layerSizes_.size() <= inner) layerSizes_.resize(inner + 1, SDL_Point{0, 0});
    layerSizes_[inner].x = std::max(layerSizes_[inner].x, box.w);
    layerSizes_[inner].y = std::max(layerSizes_[inner].y, box.h);

    auto bindTo = [this](std::size_t d) {
        Command b{Op::Bind};
        b.depth = d;
        b.box = clips_[d];
        commands_.push_back(b);
    };
    bindTo(inner);
    commands_.push_back(Command{Op::Clear});
    // A nested mask binds back to this layer when it is done, so the target is right again here.
    drawContent(o, toLayer * t, alpha, inner);

    if (masksOnGpu_) {
        Command m{Op::Quad, Tex::Mask};
        keep(m, o.mask);
        m.vertex = maskVertex;
        m.corners = std::uint8_t(corners);
        m.turned = maskToPixels.b != 0 || maskToPixels.c != 0;
        commands_.push_back(m);
        bindTo(depth);
        // Back through the same corners, moved to the target's pixels; the layer's pixels map 1:1,
        // and the texture coordinates follow once the layer's texture (and its size) is known.
        Command back{Op::Composite};
        back.opens = opens;
        back.depth = inner;
        back.box = box;
        back.showsNoPixel = showsNoPixel;
        back.vertex = vertices_.size();
        back.corners = m.corners;
        for (int i = 0; i < corners; ++i) {
            SDL_Vertex v = vertices_[maskVertex + i];
            v.position.x += float(box.x);
            v.position.y += float(box.y);
            vertices_.push_back(v);
        }
        commands_.push_back(back);
    } else {
        Command m{Op::MaskOnCpu};
        m.depth = inner;
        m.box = whole;
        keep(m, o.mask);
        m.maskToPixels = maskToLayer;
        commands_.push_back(m);
        bindTo(depth);
        Command back{Op::Staged};
        back.opens = opens;
        back.box = box;
        back.showsNoPixel = showsNoPixel;
        commands_.push_back(back);
    }
}

// [SECTION] Leaving out what is hidden
//
// From the last command to the first, a few covers are kept: the boxes that upright opaque
// pictures at full alpha (and the video's box, which is drawn opaque, bars and all) paint whole
// on the current target, each shrunk by a pixel so that no fill-rule tie or filtered edge on the
// way can matter. A quad drawn earlier whose box on the target lies inside one of them changes no
// pixel and is left out, and a masked layer whose way back is hidden so goes with all it holds.
// Inside a layer the covers start afresh. The screen is not cleared when a cover holds it all.

class TreeRenderer::Covers {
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
    // Whether what a box draws on the target, inside `clip`, lies under a cover.
    bool hides(const Bounds& box, const SDL_Rect& clip) const {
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

Bounds boundsOf(const SDL_Rect& r) {
    return Bounds{double(r.x), double(r.y), double(r.x + r.w), double(r.y + r.h)};
}

Bounds boundsOf(const SDL_Vertex* v, int corners) {
    Bounds b{v[0].position.x, v[0].position.y, v[0].position.x, v[0].position.y};
    for (int i = 1; i < corners; ++i)
        b.add(Point{v[i].position.x, v[i].position.y});
    return b;
}

// Whether a convex polygon is its box: then every corner of the box is one of its corners.
bool fillsItsBox(const SDL_Vertex* v, int corners, const Bounds& box) {
    for (const Point corner : {Point{box.xMin, box.yMin}, Point{box.xMax, box.yMin},
                               Point{box.xMax, box.yMax}, Point{box.xMin, box.yMax}}) {
        bool found = false;
        for (int i = 0; i < corners && !found; ++i)
            found =
                std::abs(v[i].position.x - corner.x) < 1e-3 && std::abs(v[i].position.y - corner.y) < 1e-3;
        if (!found) return false;
    }
    return true;
}

} // namespace

bool TreeRenderer::opaquePicture(const Bitmap& bitmap, bool decode) {
    GpuSlot& slot = slotFor(bitmap, token_);
    if (slot.failed || (maxTexture_ > 0 && std::max(bitmap.width(), bitmap.height()) > maxTexture_))
        return false; // never drawn
    if (slot.opaqueKnown == bitmap.generation) return slot.opaque;
    if (!bitmap.hasPixels() && !decode) return false;
    slot.opaque = isOpaque(bitmap); // a cover is drawn anyway: its decode is no extra work
    slot.opaqueKnown = bitmap.generation;
    return slot.opaque;
}

void TreeRenderer::leaveOutHidden(bool decodeCovers) {
    left_.assign(commands_.size(), false);
    undecoded_.clear();
    toUpload_.clear();
    hidden_ = Hidden{};
    Covers screen;
    const SDL_Rect whole{0, 0, width_, height_};
    hideCovered(0, commands_.size(), whole, screen, decodeCovers);
    hidden_.screenCleared = !screen.hides(boundsOf(whole), whole);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < commands_.size(); ++i)
        if (!left_[i]) commands_[kept++] = commands_[i];
    commands_.resize(kept);
}

void TreeRenderer::hideCovered(std::size_t begin, std::size_t end, const SDL_Rect& clip, Covers& covers,
                               bool decodeCovers) {
    for (std::size_t i = end; i-- > begin;) {
        const Command& c = commands_[i];
        switch (c.op) {
        case Op::Composite:
        case Op::Staged:
            if (c.showsNoPixel || covers.hides(boundsOf(c.box), clip)) {
                hide(c.opens, i);
            } else {
                // The layer's own drawing: after its bind and clear, before its mask and the bind back.
                Covers inside;
                hideCovered(c.opens + 2, i - 2, commands_[c.opens].box, inside, decodeCovers);
            }
            i = c.opens;
            break;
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
            covers.add(
                Bounds{c.videoBox.x, c.videoBox.y, c.videoBox.x + c.videoBox.w, c.videoBox.y + c.videoBox.h});
            break;
        default:
            break;
        }
    }
}

// Leaves commands out; the pictures they would have drawn that are not on the GPU yet are made
// ready while they cannot be seen: decoded ahead, or uploaded when their pixels are in memory.
void TreeRenderer::hide(std::size_t first, std::size_t last) {
    for (std::size_t i = first; i <= last; ++i) {
        left_[i] = true;
        const Command& c = commands_[i];
        if (c.op == Op::Quad) ++hidden_.quads;
        if (!c.bitmap) continue;
        const GpuSlot& slot = slotFor(*c.bitmap, token_);
        const bool onGpu = c.tex == Tex::Mask ? slot.mask && slot.maskGeneration == c.bitmap->generation
                                              : slot.color && slot.colorGeneration == c.bitmap->generation;
        if (onGpu || slot.failed) continue;
        if (c.bitmap->hasPixels()) {
            if (c.tex == Tex::Picture &&
                std::find(toUpload_.begin(), toUpload_.end(), c.bitmap) == toUpload_.end())
                toUpload_.push_back(c.bitmap);
            continue;
        }
        const std::shared_ptr<const Bitmap>& bitmap = kept_[c.kept];
        if (std::none_of(undecoded_.begin(), undecoded_.end(),
                         [&](const std::weak_ptr<const Bitmap>& w) { return w.lock() == bitmap; }))
            undecoded_.push_back(bitmap);
    }
}

// [SECTION] Running the list

namespace {

// Layer sides go up in steps, so that a mask that grows a little every frame does not make a new
// texture every frame; one more than twice the step needed is given back.
constexpr int kLayerStep = 64;

int layerSide(int needed, int limit) {
    return std::min(std::max(limit, needed), (needed + kLayerStep - 1) / kLayerStep * kLayerStep);
}

bool layerFits(const SDL_Point& have, const SDL_Point& want) {
    return have.x >= want.x && have.y >= want.y && have.x <= 2 * want.x && have.y <= 2 * want.y;
}

} // namespace

void TreeRenderer::sizeLayers() {
    if (layers_.size() < layerSizes_.size()) layers_.resize(layerSizes_.size());
    for (std::size_t d = 1; d < layerSizes_.size(); ++d) {
        if (layerSizes_[d].x <= 0 || layerSizes_[d].y <= 0) continue; // unused this frame
        Layer& l = layers_[d];
        const SDL_Point want{layerSide(layerSizes_[d].x, width_), layerSide(layerSizes_[d].y, height_)};
        if (l.texture && layerFits(l.size, want)) continue;
        if (l.texture) SDL_DestroyTexture(l.texture);
        l = Layer{};
        l.texture =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, want.x, want.y);
        if (!l.texture) {
            std::fprintf(stderr, "sdl: render target failed: %s\n", SDL_GetError());
            continue;
        }
        l.size = want;
        SDL_SetTextureScaleMode(l.texture, SDL_ScaleModeNearest);
        SDL_SetTextureBlendMode(l.texture, masksOnGpu_ ? premultipliedOver_ : SDL_BLENDMODE_BLEND);
    }
}

SDL_Texture* TreeRenderer::layer(std::size_t depth) const {
    return depth < layers_.size() ? layers_[depth].texture : nullptr;
}

void TreeRenderer::bind(std::size_t depth, const SDL_Rect* clip) {
    SDL_SetRenderTarget(renderer_, depth == 0 ? screen_ : layer(depth));
    SDL_RenderSetClipRect(renderer_, depth == 0 ? nullptr : clip);
}

void TreeRenderer::composite(const Command& c) {
    const Layer& l = layers_[c.depth];
    if (!l.texture) return;
    for (int i = 0; i < c.corners; ++i) {
        SDL_Vertex& v = vertices_[c.vertex + i];
        v.tex_coord = SDL_FPoint{unit((v.position.x - c.box.x) / double(l.size.x)),
                                 unit((v.position.y - c.box.y) / double(l.size.y))};
    }
    geometry(l.texture, c.vertex, c.corners, false);
}

// SDL's software renderer has two faults with turned (and mirrored) pictures: it takes a pair of triangles
// that forms an upright rectangle for a plain copy and then loses a quarter turn, and it maps a picture
// wrongly across a large triangle: its rasteriser multiplies a point of the picture by the
// triangle's area in 32 bits, which overflows for triangles some hundreds of pixels across (stripes
// of the wrong size, reads past the picture's pixels and a crash: the splash's turning rays on a
// large screen). A turned quad therefore goes to it one triangle at a time, in pieces no longer
// than this on screen and in the picture, however large the quad; the pieces of an affine quad
// join exactly. Only the pieces that can fall on the target are drawn, so a quad far larger than
// the screen costs no more than one that covers it.
constexpr double kSoftwarePiece = 256;
// Bounds the arithmetic for a quad millions of pixels long; its pieces off the target are skipped.
constexpr int kMaxPiecesAcross = 1 << 16;

int TreeRenderer::softwareQuad(SDL_Texture* texture, const SDL_Vertex* v) {
    int tw = 0, th = 0;
    if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &tw, &th);
    auto pieces = [&](const SDL_Vertex& a, const SDL_Vertex& b) {
        const double onScreen = std::hypot(b.position.x - a.position.x, b.position.y - a.position.y);
        const double inPicture =
            std::hypot((b.tex_coord.x - a.tex_coord.x) * tw, (b.tex_coord.y - a.tex_coord.y) * th);
        return int(std::clamp(std::ceil(std::max(onScreen, inPicture) / kSoftwarePiece), 1.0,
                              double(kMaxPiecesAcross)));
    };
    const int across = pieces(v[0], v[1]), down = pieces(v[0], v[3]);
    // The target's corners in the quad's own terms (s along the edge from corner 0 to 1, t along
    // the edge from 0 to 3) bound the pieces that can fall on it.
    const double ex = v[1].position.x - v[0].position.x, ey = v[1].position.y - v[0].position.y;
    const double fx = v[3].position.x - v[0].position.x, fy = v[3].position.y - v[0].position.y;
    const double det = ex * fy - ey * fx;
    if (!(std::abs(det) > 0)) return 0; // a quad seen edge on covers no pixel
    SDL_Rect target{};
    SDL_RenderGetViewport(renderer_, &target);
    double sLow = 1, sHigh = 0, tLow = 1, tHigh = 0;
    for (const double cx : {double(target.x), double(target.x + target.w)}) {
        for (const double cy : {double(target.y), double(target.y + target.h)}) {
            const double dx = cx - v[0].position.x, dy = cy - v[0].position.y;
            const double s = (dx * fy - dy * fx) / det, t = (ex * dy - ey * dx) / det;
            sLow = std::min(sLow, s);
            sHigh = std::max(sHigh, s);
            tLow = std::min(tLow, t);
            tHigh = std::max(tHigh, t);
        }
    }
    // One piece more on each side covers the rounding of the edges.
    auto range = [](double low, double high, int count) {
        return std::pair<int, int>{int(std::clamp(std::floor(low * count) - 1, 0.0, double(count))),
                                   int(std::clamp(std::ceil(high * count) + 1, 0.0, double(count)))};
    };
    const auto [iFirst, iEnd] = range(sLow, sHigh, across);
    const auto [jFirst, jEnd] = range(tLow, tHigh, down);
    // A point of the quad: corner 0 plus fractions of its two edges.
    auto at = [&](int i, int j) {
        const float s = float(i) / float(across), t = float(j) / float(down);
        auto mix = [&](float p0, float p1, float p3) { return p0 + s * (p1 - p0) + t * (p3 - p0); };
        return SDL_Vertex{{mix(v[0].position.x, v[1].position.x, v[3].position.x),
                           mix(v[0].position.y, v[1].position.y, v[3].position.y)},
                          v[0].color,
                          {mix(v[0].tex_coord.x, v[1].tex_coord.x, v[3].tex_coord.x),
                           mix(v[0].tex_coord.y, v[1].tex_coord.y, v[3].tex_coord.y)}};
    };
    int failed = 0;
    for (int j = jFirst; j < jEnd; ++j) {
        for (int i = iFirst; i < iEnd; ++i) {
            const SDL_Vertex piece[4] = {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)};
            failed |= SDL_RenderGeometry(renderer_, texture, piece, 4, kFanIndices, 3);
            failed |= SDL_RenderGeometry(renderer_, texture, piece, 4, kFanIndices + 3, 3);
        }
    }
    return failed;
}

namespace {

// A quad that the software renderer copies as a rectangle, never through its triangles: upright,
// neither mirrored nor drawn from a turned part of its picture.
bool copiedAsARectangle(const SDL_Vertex* v) {
    return v[1].position.x > v[0].position.x && v[3].position.y > v[0].position.y &&
           v[1].tex_coord.x > v[0].tex_coord.x && v[3].tex_coord.y > v[0].tex_coord.y &&
           v[1].tex_coord.y == v[0].tex_coord.y && v[3].tex_coord.x == v[0].tex_coord.x;
}

} // namespace

void TreeRenderer::geometry(SDL_Texture* texture, std::size_t vertex, int corners, bool turned) {
    const SDL_Vertex* v = vertices_.data() + vertex;
    const int indices = 3 * (corners - 2);
    int failed = 0;
    // A mirrored picture is upright but reaches the software renderer's triangles too.
    if (splitTurnedQuads_ && corners == 4 && (turned || !copiedAsARectangle(v))) {
        failed = softwareQuad(texture, v);
    } else if (turned && splitTurnedQuads_) {
        for (int i = 0; i < indices; i += 3)
            failed |= SDL_RenderGeometry(renderer_, texture, v, corners, kFanIndices + i, 3);
    } else {
        failed = SDL_RenderGeometry(renderer_, texture, v, corners, kFanIndices, indices);
    }
    // SDL drops a refused draw without a trace on screen: say so once.
    if (failed && !geometryRefused_) {
        geometryRefused_ = true;
        std::fprintf(stderr, "sdl: geometry refused: %s\n", SDL_GetError());
    }
}

std::size_t TreeRenderer::pictureQuads() const {
    return std::size_t(std::count_if(commands_.begin(), commands_.end(), [](const Command& c) {
        return c.op == Op::Quad && c.tex == Tex::Picture;
    }));
}

void TreeRenderer::run(SDL_Texture* screen, bool advanceVideo) {
    screen_ = screen;
    sizeLayers();
    bind(0, nullptr);
    if (hidden_.screenCleared) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    for (const Command& c : commands_) {
        switch (c.op) {
        case Op::Bind:
            bind(c.depth, &c.box);
            break;
        case Op::Clear: // the whole layer: a true clear, which is cheaper than filling its box
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
            SDL_RenderClear(renderer_);
            break;
        case Op::Quad: {
            SDL_Texture* t = nullptr;
            switch (c.tex) {
            case Tex::None:
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                break;
            case Tex::Picture: {
                // Opaque pictures at full alpha need no blending: less to read back on slow GL.
                bool opaque = false;
                t = colorTexture(*c.bitmap, opaque);
                if (t)
                    SDL_SetTextureBlendMode(t, opaque && vertices_[c.vertex].color.a == 255
                                                   ? SDL_BLENDMODE_NONE
                                                   : SDL_BLENDMODE_BLEND);
                break;
            }
            case Tex::Mask:
                t = maskTexture(*c.bitmap);
                break;
            case Tex::Gradient:
                t = gradientTexture(c.gradient, c.width, c.height);
                break;
            }
            if (t || c.tex == Tex::None) geometry(t, c.vertex, c.corners, c.turned);
            break;
        }
        case Op::Composite:
            composite(c);
            break;
        case Op::MaskOnCpu:
            maskOnCpu(c);
            break;
        case Op::Staged: {
            const SDL_Rect from{0, 0, c.box.w, c.box.h};
            if (staging_) SDL_RenderCopy(renderer_, staging_, &from, &c.box);
            break;
        }
        case Op::Video:
            if (videoPainter_) {
                videoPainter_(renderer_, c.videoBox, advanceVideo);
            } else {
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
                SDL_RenderFillRectF(renderer_, &c.videoBox);
            }
            break;
        }
    }
}

void TreeRenderer::maskOnCpu(const Command& c) {
    const SDL_Rect& box = c.box;
    scratch_.resize(std::size_t(box.w) * box.h * 4);
    if (SDL_RenderReadPixels(renderer_, &box, SDL_PIXELFORMAT_RGBA32, scratch_.data(), box.w * 4) != 0)
        return;
    const Bitmap& mask = *c.bitmap;
    const Affine toMask = c.maskToPixels.inverse();
    const int mw = mask.width(), mh = mask.height();
    for (int y = 0; y < box.h; ++y) {
        for (int x = 0; x < box.w; ++x) {
            std::uint8_t* p = &scratch_[(std::size_t(y) * box.w + x) * 4];
            const Point q = toMask.apply({box.x + x + 0.5, box.y + y + 0.5});
            const int mx = int(std::floor(q.x)), my = int(std::floor(q.y));
            const int m = (mx >= 0 && my >= 0 && mx < mw && my < mh) ? mask.maskValue(mx, my) : 0;
            const int a = p[3];
            // The layer is premultiplied; the usual blend on the way back wants straight colour.
            for (int k = 0; k < 3; ++k)
                p[k] = a > 0 ? std::uint8_t(std::min(255, (p[k] * 255 + a / 2) / a)) : 0;
            p[3] = std::uint8_t((a * m + 127) / 255);
        }
    }
    if (!staging_) {
        staging_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width_,
                                     height_);
        if (staging_) SDL_SetTextureBlendMode(staging_, SDL_BLENDMODE_BLEND);
    }
    if (staging_) SDL_UpdateTexture(staging_, &box, scratch_.data(), box.w * 4);
}

// [SECTION] Capture

std::shared_ptr<Bitmap> TreeRenderer::capture(int width, int height) {
    SDL_Texture* target = nullptr;
    if (drawn_ && width_ > 0 && height_ > 0)
        target =
            SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
    if (!target) {
        std::vector<std::uint8_t> black(std::size_t(std::max(width, 1)) * std::max(height, 1) * 4, 0);
        for (std::size_t i = 3; i < black.size(); i += 4)
            black[i] = 255;
        return std::make_shared<Bitmap>(std::max(width, 1), std::max(height, 1), std::move(black));
    }
    run(target, false);
    std::vector<std::uint8_t> px(std::size_t(width_) * height_ * 4);
    SDL_SetRenderTarget(renderer_, target);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), width_ * 4);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(target);
    for (std::size_t i = 3; i < px.size(); i += 4)
        px[i] = 255; // the screen is opaque
    return std::make_shared<Bitmap>(width_, height_, std::move(px));
}

} // namespace engine::sdl
