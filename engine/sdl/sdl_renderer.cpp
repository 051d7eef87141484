// [SECTION] Textures in Bitmap::gpu
// [SECTION] Frame and layers
// [SECTION] The tree
// [SECTION] Masks
// [SECTION] Capture
#include "engine/sdl/sdl_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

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
    bool failed = false; // too large or unsupported: not retried every frame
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

SDL_Texture* makeTexture(SDL_Renderer* r, int w, int h, const std::uint8_t* rgba, SDL_BlendMode blend) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, rgba, w * 4);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    if (SDL_SetTextureBlendMode(t, blend) != 0) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

std::uint8_t channel(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

std::uint32_t packed(const Color& c) {
    return std::uint32_t(channel(c.r)) << 24 | std::uint32_t(channel(c.g)) << 16 |
           std::uint32_t(channel(c.b)) << 8 | channel(c.a);
}

} // namespace

SDL_Texture* TreeRenderer::colorTexture(const Bitmap& bitmap) {
    GpuSlot& slot = slotFor(bitmap, token_);
    if (slot.failed) return nullptr;
    if (slot.color && slot.colorGeneration != bitmap.generation) {
        SDL_UpdateTexture(slot.color, nullptr, bitmap.pixels(), bitmap.width() * 4);
        slot.colorGeneration = bitmap.generation;
    }
    if (slot.color) return slot.color;
    if (bitmap.width() <= 0 || bitmap.height() <= 0 ||
        (maxTexture_ > 0 && std::max(bitmap.width(), bitmap.height()) > maxTexture_)) {
        std::fprintf(stderr, "sdl: picture of %d x %d cannot be a texture (limit %d)\n", bitmap.width(),
                     bitmap.height(), maxTexture_);
        slot.failed = true;
        return nullptr;
    }
    slot.color = makeTexture(renderer_, bitmap.width(), bitmap.height(), bitmap.pixels(), SDL_BLENDMODE_BLEND);
    slot.colorGeneration = bitmap.generation;
    if (!slot.color) {
        std::fprintf(stderr, "sdl: texture failed: %s\n", SDL_GetError());
        slot.failed = true;
    }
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
    slot.maskGeneration = bitmap.generation;
    return slot.mask;
}

SDL_Texture* TreeRenderer::gradientTexture(const RadialGradient& g, double width, double height) {
    if (width <= 0 || height <= 0) return nullptr;
    const double aspect = std::clamp(height / width, 1.0 / 64, 64.0);
    const GradientKey key{packed(g.color1), packed(g.color2), int(std::lround(g.centerX * 1000)),
                          int(std::lround(g.centerY * 1000)), int(std::lround(g.radius * 1000)),
                          int(std::lround(aspect * 100))};
    if (auto it = gradients_.find(key); it != gradients_.end()) return it->second;
    if (gradients_.size() >= 64) {
        for (auto& [k, t] : gradients_) SDL_DestroyTexture(t);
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

// [SECTION] Frame and layers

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
    multiplyByMask_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA,
                                                 SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
                                                 SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    if (SDL_Texture* probe = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1)) {
        masksOnGpu_ = SDL_SetTextureBlendMode(probe, multiplyByMask_) == 0 &&
                      SDL_SetTextureBlendMode(probe, premultipliedOver_) == 0;
        SDL_DestroyTexture(probe);
    }
}

TreeRenderer::~TreeRenderer() {
    token_.reset(); // textures still in bitmaps must not be destroyed after the renderer
    releaseTargets();
    for (auto& [k, t] : gradients_) SDL_DestroyTexture(t);
}

void TreeRenderer::releaseTargets() {
    for (Target& t : targets_)
        if (t.texture) SDL_DestroyTexture(t.texture);
    targets_.clear();
    if (staging_) SDL_DestroyTexture(staging_);
    staging_ = nullptr;
    width_ = height_ = 0;
    drawn_ = false;
}

void TreeRenderer::deviceReset() {
    // The old textures died with the device: forget them without destroying them twice.
    token_ = std::make_shared<int>(0);
    for (Target& t : targets_) t.texture = nullptr;
    targets_.clear();
    staging_ = nullptr;
    gradients_.clear();
    width_ = height_ = 0;
    drawn_ = false;
}

void TreeRenderer::ensureTargets(int width, int height) {
    if (width == width_ && height == height_ && !targets_.empty()) return;
    releaseTargets();
    width_ = width;
    height_ = height;
    targets_.resize(1);
}

void TreeRenderer::bind(std::size_t depth) {
    Target& t = targets_.at(depth);
    if (!t.texture) {
        t.texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, width_, height_);
        if (t.texture) {
            SDL_SetTextureScaleMode(t.texture, SDL_ScaleModeNearest);
            SDL_SetTextureBlendMode(t.texture, depth == 0 ? SDL_BLENDMODE_NONE
                                               : masksOnGpu_ ? premultipliedOver_
                                                             : SDL_BLENDMODE_BLEND);
        } else {
            std::fprintf(stderr, "sdl: render target failed: %s\n", SDL_GetError());
        }
    }
    SDL_SetRenderTarget(renderer_, t.texture);
    if (depth == 0) SDL_RenderSetClipRect(renderer_, nullptr);
    else SDL_RenderSetClipRect(renderer_, &t.clip);
}

void TreeRenderer::draw(const Group& stage, const VideoView& video, const ScreenMetrics& m) {
    ensureTargets(m.pixelWidth, m.pixelHeight);
    targets_[0].clip = SDL_Rect{0, 0, width_, height_};
    bind(0);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);

    const double s = m.pixelsPerPoint;
    const Affine toPixels{s, 0, 0, s, -m.originX * s, -m.originY * s};
    const Group* root = &stage;
    const Affine above = root->parent() ? toPixels * root->parent()->contentTransform() : toPixels;
    drawNode(stage, above, 1.0, 0);

    if (video.visible()) {
        const Bounds b = toPixels.applyToBox(video.box());
        const SDL_FRect r{float(b.xMin), float(b.yMin), float(b.width()), float(b.height())};
        if (videoPainter_) {
            videoPainter_(renderer_, r);
        } else {
            SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderFillRectF(renderer_, &r);
        }
    }
    drawn_ = true;
}

void TreeRenderer::present() {
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetClipRect(renderer_, nullptr);
    if (!targets_.empty() && targets_[0].texture) SDL_RenderCopy(renderer_, targets_[0].texture, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
}

// [SECTION] The tree

namespace {

// Where a mask is centred in the object's local space: the middle of its box, a group's origin.
Point maskCentreOf(const DisplayObject& o) {
    if (o.kind() == DisplayKind::Group) return {o.maskX, o.maskY};
    return {(0.5 - o.anchorX) * o.width() + o.maskX, (0.5 - o.anchorY) * o.height() + o.maskY};
}

SDL_Color vertexColor(const Color& c, double alpha) {
    return SDL_Color{channel(c.r), channel(c.g), channel(c.b), channel(c.a * alpha)};
}

SDL_Color multiply(const Color& a, const Color& b, double alpha) {
    return vertexColor(Color{a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}, alpha);
}

} // namespace

void TreeRenderer::quad(SDL_Texture* texture, const Affine& t, const Bounds& box, const Bounds& uv,
                        SDL_Color color) {
    const Point corners[4] = {{box.xMin, box.yMin}, {box.xMax, box.yMin}, {box.xMax, box.yMax}, {box.xMin, box.yMax}};
    const SDL_FPoint tex[4] = {{float(uv.xMin), float(uv.yMin)},
                               {float(uv.xMax), float(uv.yMin)},
                               {float(uv.xMax), float(uv.yMax)},
                               {float(uv.xMin), float(uv.yMax)}};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        const Point p = t.apply(corners[i]);
        v[i] = SDL_Vertex{{float(p.x), float(p.y)}, color, tex[i]};
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    if (splitTurnedQuads_ && (t.b != 0 || t.c != 0)) {
        // The software renderer takes a pair of triangles that forms an upright rectangle for a
        // plain copy and then loses a quarter turn; one triangle at a time keeps it honest.
        SDL_RenderGeometry(renderer_, texture, v, 4, indices, 3);
        SDL_RenderGeometry(renderer_, texture, v, 4, indices + 3, 3);
        return;
    }
    SDL_RenderGeometry(renderer_, texture, v, 4, indices, 6);
}

void TreeRenderer::drawNode(const DisplayObject& o, const Affine& parent, double parentAlpha, std::size_t depth) {
    if (!o.isVisible) return;
    const double alpha = parentAlpha * o.alpha;
    if (alpha <= 0) return;
    const Affine t = parent * o.localTransform();
    if (o.mask) drawMasked(o, t, alpha, depth);
    else drawContent(o, t, alpha, depth);
}

void TreeRenderer::drawContent(const DisplayObject& o, const Affine& t, double alpha, std::size_t depth) {
    switch (o.kind()) {
    case DisplayKind::Group:
        for (const DisplayPtr& child : static_cast<const Group&>(o).children()) drawNode(*child, t, alpha, depth);
        return;
    case DisplayKind::Image:
    case DisplayKind::Sprite:
        drawImage(static_cast<const Image&>(o), t, alpha);
        return;
    case DisplayKind::Rect:
        drawRect(static_cast<const Rect&>(o), t, alpha);
        return;
    }
}

void TreeRenderer::drawImage(const Image& image, const Affine& t, double alpha) {
    const SheetPtr& sheet = image.sheet();
    const Bitmap* bitmap = sheet ? sheet->bitmap.get() : image.bitmap().get();
    if (!bitmap) return;
    SDL_Texture* texture = colorTexture(*bitmap);
    if (!texture) return;

    const double ox = -image.anchorX * image.width(), oy = -image.anchorY * image.height();
    const Bounds drawn = image.drawnBox();
    const Bounds box{ox + drawn.xMin, oy + drawn.yMin, ox + drawn.xMax, oy + drawn.yMax};
    Bounds uv{0, 0, 1, 1};
    if (sheet && image.frame() >= 1 && image.frame() <= int(sheet->frames.size())) {
        const SheetFrame& f = sheet->frames[image.frame() - 1];
        const double s = sheet->pixelScale(), w = bitmap->width(), h = bitmap->height();
        uv = Bounds{f.x * s / w, f.y * s / h, (f.x + f.width) * s / w, (f.y + f.height) * s / h};
    }
    quad(texture, t, box, uv, vertexColor(image.tint, alpha));
}

void TreeRenderer::drawRect(const Rect& rect, const Affine& t, double alpha) {
    const double ox = -rect.anchorX * rect.width(), oy = -rect.anchorY * rect.height();
    const Bounds box{ox, oy, ox + rect.width(), oy + rect.height()};
    if (rect.gradient) {
        if (SDL_Texture* g = gradientTexture(*rect.gradient, rect.width(), rect.height())) {
            quad(g, t, box, Bounds{0, 0, 1, 1}, vertexColor(rect.tint, alpha));
            return;
        }
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    quad(nullptr, t, box, Bounds{0, 0, 1, 1}, multiply(rect.fill, rect.tint, alpha));
}

// [SECTION] Masks
//
// The masked subtree is drawn into the layer one deeper than the current target, clipped to the
// pixels the mask's rectangle covers. The layer is then multiplied by the mask and copied back
// through the mask's own quad, so nothing outside the rectangle shows.

void TreeRenderer::drawMasked(const DisplayObject& o, const Affine& t, double alpha, std::size_t depth) {
    const Bitmap& mask = *o.mask;
    const double mw = mask.width(), mh = mask.height();
    if (mw <= 0 || mh <= 0) return;
    const Point c = maskCentreOf(o);
    // Mask pixels -> local points -> screen pixels.
    const Affine maskToLocal = Affine::translate(c.x - mw * o.maskScaleX / 2, c.y - mh * o.maskScaleY / 2) *
                               Affine::scale(o.maskScaleX, o.maskScaleY);
    const Affine maskToPixels = t * maskToLocal;
    if (std::abs(maskToPixels.determinant()) < 1e-12) return;

    const Bounds quadBox = maskToPixels.applyToBox(Bounds{0, 0, mw, mh});
    const SDL_Rect& outer = targets_[depth].clip;
    const int x0 = std::max(outer.x, int(std::floor(quadBox.xMin)));
    const int y0 = std::max(outer.y, int(std::floor(quadBox.yMin)));
    const int x1 = std::min(outer.x + outer.w, int(std::ceil(quadBox.xMax)));
    const int y1 = std::min(outer.y + outer.h, int(std::ceil(quadBox.yMax)));
    if (x1 <= x0 || y1 <= y0) return;
    const SDL_Rect box{x0, y0, x1 - x0, y1 - y0};

    if (targets_.size() <= depth + 1) targets_.resize(depth + 2);
    targets_[depth + 1].clip = box;
    bind(depth + 1);
    if (!targets_[depth + 1].texture) return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderFillRect(renderer_, &box);

    drawContent(o, t, alpha, depth + 1);

    if (!masksOnGpu_) {
        maskOnCpu(mask, maskToPixels, box, depth);
        return;
    }
    SDL_Texture* m = maskTexture(mask);
    if (!m) {
        bind(depth);
        return;
    }
    bind(depth + 1); // a nested mask may have moved the target
    quad(m, maskToPixels, Bounds{0, 0, mw, mh}, Bounds{0, 0, 1, 1}, SDL_Color{255, 255, 255, 255});
    bind(depth);
    // Back through the mask's quad: layer pixels map 1:1, so the texture coordinates are the
    // screen positions over the layer's size.
    const Affine pixelsToUv = Affine::scale(1.0 / width_, 1.0 / height_);
    const Point corners[4] = {maskToPixels.apply({0, 0}), maskToPixels.apply({mw, 0}),
                              maskToPixels.apply({mw, mh}), maskToPixels.apply({0, mh})};
    SDL_Vertex v[4];
    for (int i = 0; i < 4; ++i) {
        const Point uv = pixelsToUv.apply(corners[i]);
        v[i] = SDL_Vertex{{float(corners[i].x), float(corners[i].y)}, SDL_Color{255, 255, 255, 255},
                          {float(uv.x), float(uv.y)}};
    }
    static const int indices[6] = {0, 1, 2, 0, 2, 3};
    SDL_RenderGeometry(renderer_, targets_[depth + 1].texture, v, 4, indices, 6);
}

void TreeRenderer::maskOnCpu(const Bitmap& mask, const Affine& maskToPixels, const SDL_Rect& box,
                             std::size_t depth) {
    bind(depth + 1);
    scratch_.resize(std::size_t(box.w) * box.h * 4);
    if (SDL_RenderReadPixels(renderer_, &box, SDL_PIXELFORMAT_RGBA32, scratch_.data(), box.w * 4) != 0) {
        bind(depth);
        return;
    }
    const Affine toMask = maskToPixels.inverse();
    const int mw = mask.width(), mh = mask.height();
    for (int y = 0; y < box.h; ++y) {
        for (int x = 0; x < box.w; ++x) {
            std::uint8_t* p = &scratch_[(std::size_t(y) * box.w + x) * 4];
            const Point q = toMask.apply({box.x + x + 0.5, box.y + y + 0.5});
            const int mx = int(std::floor(q.x)), my = int(std::floor(q.y));
            const int m = (mx >= 0 && my >= 0 && mx < mw && my < mh) ? mask.maskValue(mx, my) : 0;
            const int a = p[3];
            // The layer is premultiplied; the usual blend on the way back wants straight colour.
            for (int k = 0; k < 3; ++k) p[k] = a > 0 ? std::uint8_t(std::min(255, (p[k] * 255 + a / 2) / a)) : 0;
            p[3] = std::uint8_t((a * m + 127) / 255);
        }
    }
    if (!staging_) {
        staging_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, width_, height_);
        if (staging_) SDL_SetTextureBlendMode(staging_, SDL_BLENDMODE_BLEND);
    }
    bind(depth);
    if (!staging_) return;
    SDL_UpdateTexture(staging_, &box, scratch_.data(), box.w * 4);
    SDL_RenderCopy(renderer_, staging_, &box, &box);
}

// [SECTION] Capture

std::shared_ptr<Bitmap> TreeRenderer::capture(int width, int height) {
    if (!drawn_ || targets_.empty() || !targets_[0].texture || width_ <= 0 || height_ <= 0) {
        std::vector<std::uint8_t> black(std::size_t(std::max(width, 1)) * std::max(height, 1) * 4, 0);
        for (std::size_t i = 3; i < black.size(); i += 4) black[i] = 255;
        return std::make_shared<Bitmap>(std::max(width, 1), std::max(height, 1), std::move(black));
    }
    std::vector<std::uint8_t> px(std::size_t(width_) * height_ * 4);
    SDL_SetRenderTarget(renderer_, targets_[0].texture);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), width_ * 4);
    SDL_SetRenderTarget(renderer_, nullptr);
    for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255; // the screen is opaque
    return std::make_shared<Bitmap>(width_, height_, std::move(px));
}

} // namespace engine::sdl
