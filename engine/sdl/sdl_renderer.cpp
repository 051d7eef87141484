// SPDX-License-Identifier: GPL-3.0-or-later
// [SECTION] Textures in the pictures' slots
// [SECTION] Set-up
// [SECTION] Running the list
// [SECTION] Masks
// [SECTION] Capture
#include "engine/sdl/sdl_renderer.h"

#include "engine/render/picture_slot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace engine::sdl {

using render::Command;
using render::Fill;
using render::Op;
using render::PictureSlot;
using render::PixelBox;

// [SECTION] Textures in the pictures' slots

// A picture's textures, destroyed with the picture unless their renderer went first
// (SDL_DestroyRenderer frees them itself).
class TreeRenderer::Textures : public render::RunnerTextures {
public:
    explicit Textures(const std::shared_ptr<int>& owner) : owner_(owner) {}
    ~Textures() override {
        if (owner_.expired()) return;
        if (color) SDL_DestroyTexture(color);
        if (mask) SDL_DestroyTexture(mask);
    }
    SDL_Texture* color = nullptr;
    SDL_Texture* mask = nullptr;

private:
    std::weak_ptr<int> owner_;
};

TreeRenderer::Textures& TreeRenderer::texturesOf(const Bitmap& bitmap) {
    return render::claimTextures<Textures>(render::pictureSlot(bitmap), token_);
}

namespace {

SDL_Texture* makeTexture(SDL_Renderer* r, int w, int h, const std::uint8_t* rgba, SDL_BlendMode blend) {
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, rgba, w * 4);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    if (SDL_SetTextureBlendMode(t, blend) != 0) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    return t;
}

} // namespace

SDL_Texture* TreeRenderer::colorTexture(const Bitmap& bitmap, bool& opaque) {
    Textures& tex = texturesOf(bitmap);
    PictureSlot& slot = render::pictureSlot(bitmap);
    opaque = false;
    if (slot.failed) return nullptr;
    const bool current = slot.colorOnGpu == bitmap.generation;
    if (tex.color && !current && (slot.uniform || render::isUniform(bitmap))) {
        SDL_DestroyTexture(tex.color); // made again below, at the size the new pixels need
        tex.color = nullptr;
    }
    if (tex.color && !current) {
        SDL_UpdateTexture(tex.color, nullptr, bitmap.pixels(), bitmap.width() * 4);
        slot.colorOnGpu = bitmap.generation;
        render::notePixelsAtHand(slot, bitmap);
    }
    opaque = slot.opaque;
    if (tex.color) return tex.color;
    if (bitmap.width() <= 0 || bitmap.height() <= 0 ||
        (maxTexture_ > 0 && std::max(bitmap.width(), bitmap.height()) > maxTexture_)) {
        std::fprintf(stderr, "sdl: picture of %d x %d cannot be a texture (limit %d)\n", bitmap.width(),
                     bitmap.height(), maxTexture_);
        slot.failed = true;
        return nullptr;
    }
    // A picture of one colour (a fade's overlay) needs a texture of one pixel: filtering stretches
    // it to exactly that colour everywhere.
    slot.uniform = render::isUniform(bitmap);
    tex.color = slot.uniform ? makeTexture(renderer_, 1, 1, bitmap.pixels(), SDL_BLENDMODE_BLEND)
                             : makeTexture(renderer_, bitmap.width(), bitmap.height(), bitmap.pixels(),
                                           SDL_BLENDMODE_BLEND);
    slot.colorOnGpu = bitmap.generation;
    render::notePixelsAtHand(slot, bitmap);
    opaque = slot.opaque;
    if (!tex.color) {
        std::fprintf(stderr, "sdl: texture failed: %s\n", SDL_GetError());
        slot.failed = true;
    }
    bitmap.releasePixels(); // a file's pixels now live in the texture; a hit test decodes them again
    return tex.color;
}

SDL_Texture* TreeRenderer::maskTexture(const Bitmap& bitmap) {
    Textures& tex = texturesOf(bitmap);
    PictureSlot& slot = render::pictureSlot(bitmap);
    if (tex.mask && slot.maskOnGpu == bitmap.generation) return tex.mask;
    if (tex.mask) SDL_DestroyTexture(tex.mask);
    tex.mask = nullptr;
    if (bitmap.width() <= 0 || bitmap.height() <= 0 ||
        (maxTexture_ > 0 && std::max(bitmap.width(), bitmap.height()) > maxTexture_))
        return nullptr;
    // White everywhere, the mask's value as alpha: the multiply blend scales by alpha.
    const std::vector<std::uint8_t> values = render::maskValues(bitmap);
    std::vector<std::uint8_t> px(values.size() * 4, 255);
    for (std::size_t i = 0; i < values.size(); ++i)
        px[i * 4 + 3] = values[i];
    tex.mask = makeTexture(renderer_, bitmap.width(), bitmap.height(), px.data(), multiplyByMask_);
    // The mask's own pixels, as the CPU path and the hit tests take them: two masks that meet along
    // a pixel edge (jigsaw pieces side by side) then leave no soft seam between them.
    if (tex.mask) SDL_SetTextureScaleMode(tex.mask, SDL_ScaleModeNearest);
    slot.maskOnGpu = bitmap.generation;
    render::wholeMaskOutline(slot, bitmap);
    bitmap.releasePixels();
    return tex.mask;
}

SDL_Texture* TreeRenderer::gradientTexture(const RadialGradient& g, double width, double height) {
    if (width <= 0 || height <= 0) return nullptr;
    const render::GradientKey key = render::gradientKey(g, width, height);
    if (auto it = gradients_.find(key); it != gradients_.end()) return it->second;
    if (gradients_.size() >= 64) {
        for (auto& [k, t] : gradients_)
            SDL_DestroyTexture(t);
        gradients_.clear();
    }
    const render::GradientPixels px = render::gradientPixels(g, width, height);
    SDL_Texture* t = makeTexture(renderer_, px.width, px.height, px.rgba.data(), SDL_BLENDMODE_BLEND);
    if (t) gradients_[key] = t;
    return t;
}

// [SECTION] Set-up

namespace {

render::DrawList::Options listOptions(SDL_Renderer* renderer) {
    render::DrawList::Options o;
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        o.maxTexture = std::min(info.max_texture_width, info.max_texture_height);
        // The software renderer wants its quads whole (see softwareQuad).
        o.cutToOutlines = (info.flags & SDL_RENDERER_SOFTWARE) == 0;
    }
    return o;
}

} // namespace

TreeRenderer::TreeRenderer(SDL_Renderer* renderer)
    : renderer_(renderer), token_(std::make_shared<int>(0)), list_(listOptions(renderer), token_) {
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
    token_.reset(); // textures still in pictures must not be destroyed after the renderer
    for (const Layer& l : layers_)
        if (l.texture) SDL_DestroyTexture(l.texture);
    if (staging_) SDL_DestroyTexture(staging_);
    for (auto& [k, t] : gradients_)
        SDL_DestroyTexture(t);
}

void TreeRenderer::deviceReset() {
    // The old textures died with the device: forget them without destroying them twice.
    token_ = std::make_shared<int>(0);
    list_.setOwner(token_);
    layers_.clear();
    staging_ = nullptr;
    gradients_.clear();
}

// On a screen every recorded picture is drawn at once, so a cover's pixels may be decoded while
// the list is walked; a list recorded for a capture that may never come decodes nothing for it.
// Hidden pictures are made ready as the next frame begins rather than after the last one is shown,
// so that a run that ends (or a window that closes) waits for no decode that nobody would see.
void TreeRenderer::draw(const Group& stage, const VideoView& video, const ScreenMetrics& m) {
    list_.readyHiddenPictures([this](const Bitmap& bitmap) {
        bool opaque = false;
        colorTexture(bitmap, opaque);
    });
    list_.record(stage, video, m, true);
    run(nullptr, true);
}

void TreeRenderer::record(const Group& stage, const VideoView& video, const ScreenMetrics& m) {
    list_.record(stage, video, m, false);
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

const int kFanIndices[3 * (render::kMaxCorners - 2)] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 0, 4, 5,  0, 5,  6,
                                                        0, 6, 7, 0, 7, 8, 0, 8, 9, 0, 9, 10, 0, 10, 11};

// A quad that the software renderer copies as a rectangle, never through its triangles: upright,
// neither mirrored nor drawn from a turned part of its picture.
bool copiedAsARectangle(const SDL_Vertex* v) {
    return v[1].position.x > v[0].position.x && v[3].position.y > v[0].position.y &&
           v[1].tex_coord.x > v[0].tex_coord.x && v[3].tex_coord.y > v[0].tex_coord.y &&
           v[1].tex_coord.y == v[0].tex_coord.y && v[3].tex_coord.x == v[0].tex_coord.x;
}

} // namespace

void TreeRenderer::sizeLayers() {
    const int width = list_.width(), height = list_.height();
    if (width != stagingWidth_ || height != stagingHeight_) {
        for (const Layer& l : layers_)
            if (l.texture) SDL_DestroyTexture(l.texture);
        layers_.clear();
        if (staging_) SDL_DestroyTexture(staging_);
        staging_ = nullptr;
        stagingWidth_ = width;
        stagingHeight_ = height;
    }
    layerSizes_.assign(1, SDL_Point{0, 0});
    for (const Command& c : list_.commands()) {
        if (c.op != Op::MaskBegin) continue;
        if (layerSizes_.size() <= c.depth) layerSizes_.resize(c.depth + 1, SDL_Point{0, 0});
        layerSizes_[c.depth].x = std::max(layerSizes_[c.depth].x, c.box.w);
        layerSizes_[c.depth].y = std::max(layerSizes_[c.depth].y, c.box.h);
    }
    if (layers_.size() < layerSizes_.size()) layers_.resize(layerSizes_.size());
    for (std::size_t d = 1; d < layerSizes_.size(); ++d) {
        if (layerSizes_[d].x <= 0 || layerSizes_[d].y <= 0) continue; // unused this frame
        Layer& l = layers_[d];
        const SDL_Point want{layerSide(layerSizes_[d].x, width), layerSide(layerSizes_[d].y, height)};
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

// A layer holds its box alone: its pixel (0, 0) is the box's top-left corner on the screen.
void TreeRenderer::bind(std::size_t depth) {
    depth_ = depth;
    SDL_SetRenderTarget(renderer_, depth == 0 ? screen_ : layer(depth));
    const SDL_Rect whole{0, 0, targets_[depth].box.w, targets_[depth].box.h};
    SDL_RenderSetClipRect(renderer_, depth == 0 ? nullptr : &whole);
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

void TreeRenderer::geometry(SDL_Texture* texture, std::size_t vertex, int corners, bool turned,
                            SDL_Point origin) {
    scratch_.resize(std::size_t(corners));
    const render::Vertex* v = list_.vertices().data() + vertex;
    for (int i = 0; i < corners; ++i)
        scratch_[i] = SDL_Vertex{{v[i].x - float(origin.x), v[i].y - float(origin.y)},
                                 SDL_Color{v[i].color.r, v[i].color.g, v[i].color.b, v[i].color.a},
                                 {v[i].u, v[i].v}};
    geometry(texture, scratch_.data(), corners, turned);
}

void TreeRenderer::geometry(SDL_Texture* texture, const SDL_Vertex* v, int corners, bool turned) {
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

void TreeRenderer::run(SDL_Texture* screen, bool advanceVideo) {
    screen_ = screen;
    sizeLayers();
    targets_.assign(1, Target{PixelBox{0, 0, list_.width(), list_.height()}});
    bind(0);
    if (list_.hidden().screenCleared) {
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
    }
    const std::vector<Command>& commands = list_.commands();
    for (const Command& c : commands) {
        const SDL_Point origin{targets_[depth_].box.x, targets_[depth_].box.y};
        switch (c.op) {
        case Op::MaskBegin:
            if (targets_.size() <= c.depth) targets_.resize(c.depth + 1);
            targets_[c.depth].box = c.box;
            bind(c.depth);
            // The whole layer: a true clear, which is cheaper than filling its box.
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
            SDL_RenderClear(renderer_);
            break;
        case Op::MaskEnd:
            endMask(commands[c.opens]);
            break;
        case Op::Quad: {
            SDL_Texture* t = nullptr;
            switch (c.fill) {
            case Fill::Color:
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
                break;
            case Fill::Picture: {
                // Opaque pictures at full alpha need no blending: less to read back on slow GL.
                bool opaque = false;
                t = colorTexture(*c.bitmap, opaque);
                if (t)
                    SDL_SetTextureBlendMode(t, opaque && list_.vertices()[c.vertex].color.a == 255
                                                   ? SDL_BLENDMODE_NONE
                                                   : SDL_BLENDMODE_BLEND);
                break;
            }
            case Fill::Gradient:
                t = gradientTexture(c.gradient, c.width, c.height);
                break;
            }
            if (t || c.fill == Fill::Color) geometry(t, c.vertex, c.corners, c.turned, origin);
            break;
        }
        case Op::Video: {
            const SDL_FRect box{float(c.videoBox.xMin), float(c.videoBox.yMin), float(c.videoBox.width()),
                                float(c.videoBox.height())};
            if (videoPainter_) {
                videoPainter_(renderer_, box, advanceVideo);
            } else {
                SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
                SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
                SDL_RenderFillRectF(renderer_, &box);
            }
            break;
        }
        }
    }
}

// [SECTION] Masks
//
// The masked content was drawn into the layer one deeper than the target below, a layer that holds
// only the mask's box (so a small mask costs a small layer, cleared whole). The layer is now
// multiplied by the mask and copied back through the mask's polygon, so nothing outside it shows;
// the polygon was cut to the box, since the way back reads the layer at the polygon's place in the
// box over the layer's size. Without custom blend modes the multiply is done on the CPU.

void TreeRenderer::endMask(const Command& opening) {
    const PixelBox box = opening.box;
    const std::size_t below = opening.depth - 1;
    const SDL_Point under{targets_[below].box.x, targets_[below].box.y};
    if (!masksOnGpu_) {
        maskOnCpu(opening);
        bind(below);
        const SDL_Rect from{0, 0, box.w, box.h}, to{box.x - under.x, box.y - under.y, box.w, box.h};
        if (staging_) SDL_RenderCopy(renderer_, staging_, &from, &to);
        return;
    }
    if (SDL_Texture* mask = maskTexture(*opening.bitmap))
        geometry(mask, opening.vertex, opening.corners, opening.turned, SDL_Point{box.x, box.y});
    bind(below);
    const Layer& l = layers_[opening.depth];
    if (!l.texture) return;
    // Back through the same corners on the target below; the layer's pixels map 1:1.
    scratch_.resize(opening.corners);
    const render::Vertex* v = list_.vertices().data() + opening.vertex;
    for (int i = 0; i < opening.corners; ++i)
        scratch_[i] = SDL_Vertex{{v[i].x - float(under.x), v[i].y - float(under.y)},
                                 SDL_Color{255, 255, 255, 255},
                                 {std::clamp(float((v[i].x - box.x) / double(l.size.x)), 0.0f, 1.0f),
                                  std::clamp(float((v[i].y - box.y) / double(l.size.y)), 0.0f, 1.0f)}};
    geometry(l.texture, scratch_.data(), opening.corners, false);
}

void TreeRenderer::maskOnCpu(const Command& opening) {
    const PixelBox& box = opening.box;
    const SDL_Rect whole{0, 0, box.w, box.h};
    readBack_.resize(std::size_t(box.w) * box.h * 4);
    if (SDL_RenderReadPixels(renderer_, &whole, SDL_PIXELFORMAT_RGBA32, readBack_.data(), box.w * 4) != 0)
        return;
    const Bitmap& mask = *opening.bitmap;
    // Layer pixels -> mask pixels.
    const Affine toMask = opening.maskToPixels.inverse() * Affine::translate(box.x, box.y);
    const int mw = mask.width(), mh = mask.height();
    for (int y = 0; y < box.h; ++y) {
        for (int x = 0; x < box.w; ++x) {
            std::uint8_t* p = &readBack_[(std::size_t(y) * box.w + x) * 4];
            const Point q = toMask.apply({x + 0.5, y + 0.5});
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
        staging_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                     list_.width(), list_.height());
        if (staging_) SDL_SetTextureBlendMode(staging_, SDL_BLENDMODE_BLEND);
    }
    if (staging_) SDL_UpdateTexture(staging_, &whole, readBack_.data(), box.w * 4);
}

// [SECTION] Capture

std::shared_ptr<Bitmap> TreeRenderer::capture(int width, int height) {
    const int w = list_.width(), h = list_.height();
    SDL_Texture* target = nullptr;
    if (list_.recorded() && w > 0 && h > 0)
        target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) {
        std::vector<std::uint8_t> black(std::size_t(std::max(width, 1)) * std::max(height, 1) * 4, 0);
        for (std::size_t i = 3; i < black.size(); i += 4)
            black[i] = 255;
        return std::make_shared<Bitmap>(std::max(width, 1), std::max(height, 1), std::move(black));
    }
    run(target, false);
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    SDL_SetRenderTarget(renderer_, target);
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, px.data(), w * 4);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_DestroyTexture(target);
    for (std::size_t i = 3; i < px.size(); i += 4)
        px[i] = 255; // the screen is opaque
    return std::make_shared<Bitmap>(w, h, std::move(px));
}

} // namespace engine::sdl
