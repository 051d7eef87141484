// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/render/picture_slot.h"

#include <atomic>
#include <cmath>
#include <cstring>

namespace engine::render {

namespace {
// Attaches a slot to a picture on first use and ties its textures, opacity and outlines to the
// pixel generation they were made from. Outlines asked for through regionOutline wait in the
// slot's wanted list until notePixelsAtHand finds them, unless the pixels are already in memory.
// For release, beginRoundOfUse hands out a number, markShown stamps a picture with the current
// one, and releaseIfUnshown frees what has an older stamp. Rounds start at 1 and stamps at 0, so a
// picture never marked counts as unshown.
std::atomic<std::uint64_t> roundOfUse{1}, lastRoundMarked{0};
}

PictureSlot& pictureSlot(const Bitmap& bitmap) {
    // The deleter's type is the tag that proves the pointer holds a PictureSlot. The slot must
    // therefore be made with that explicit deleter: with make_shared none would be found, and each
    // call would replace the slot.
    if (auto* slot = std::get_deleter<std::default_delete<PictureSlot>>(bitmap.gpu); slot && bitmap.gpu)
        return *static_cast<PictureSlot*>(bitmap.gpu.get());
    auto slot = std::shared_ptr<PictureSlot>(new PictureSlot, std::default_delete<PictureSlot>());
    bitmap.gpu = slot;
    return *slot;
}

bool onGpu(const Bitmap& bitmap, const std::shared_ptr<int>& owner, bool mask) {
    const PictureSlot& slot = pictureSlot(bitmap);
    if (slot.owner.lock() != owner) return false;
    const std::optional<std::uint64_t>& held = mask ? slot.maskOnGpu : slot.colorOnGpu;
    // An unset generation equals no number, so a picture without that texture answers false.
    return held == bitmap.generation;
}

std::uint64_t beginRoundOfUse() {
    return ++roundOfUse;
}

void markShown(const Bitmap& bitmap) {
    pictureSlot(bitmap).shownInRound = roundOfUse;
    lastRoundMarked = roundOfUse.load();
}

bool anyShownSince(std::uint64_t round) {
    return lastRoundMarked >= round;
}

bool releaseIfUnshown(const Bitmap& bitmap, std::uint64_t round) {
    PictureSlot& slot = pictureSlot(bitmap);
    if (slot.shownInRound >= round) return false;
    const bool hadTextures = slot.textures != nullptr, hadPixels = bitmap.hasPixels();
    slot.textures.reset();
    // Cleared with the textures, or onGpu would still report them as held.
    slot.colorOnGpu.reset();
    slot.maskOnGpu.reset();
    bitmap.releasePixels();
    return hadTextures || (hadPixels && !bitmap.hasPixels());
}

Bounds frameUv(const ImageSheet& sheet, const SheetFrame& f, double w, double h) {
    const double s = sheet.pixelScale();
    return Bounds{f.x * s / w, f.y * s / h, (f.x + f.width) * s / w, (f.y + f.height) * s / h};
}

PixelBox regionOf(const Bounds& uv, double w, double h) {
    // Rounded outwards so that partly covered pixels count: 10.1 to 19.9 gives x 10 and width 10.
    const int x = int(std::floor(uv.xMin * w)), y = int(std::floor(uv.yMin * h));
    return PixelBox{x, y, int(std::ceil(uv.xMax * w)) - x, int(std::ceil(uv.yMax * h)) - y};
}

namespace {

void forgetOldOutlines(PictureSlot& slot, const Bitmap& bitmap) {
    // Outlines hold for one generation only. Clearing them invalidates pointers regionOutline
    // returned earlier; the wanted regions stay, to be found in the new pixels.
    if (slot.outlineGeneration == bitmap.generation) return;
    slot.outlines.clear();
    slot.maskOutline.reset();
    slot.outlineGeneration = bitmap.generation;
}

// A polygon's area, by the shoelace formula.
double area(const Polygon& p) {
    double twice = 0;
    for (int i = 0; i < p.count; ++i) {
        const Corner& a = p.corners[i];
        const Corner& b = p.corners[(i + 1) % p.count];
        twice += a.x * b.y - b.x * a.y;
    }
    return std::abs(twice) / 2;
}

// The region is widened by a pixel: a filtered sample at its edge reads its neighbours too.
void addOutline(PictureSlot& slot, const Bitmap& bitmap, const PixelBox& r) {
    const std::array<int, 4> key{r.x, r.y, r.w, r.h};
    if (slot.outlines.count(key)) return;
    RegionOutline o{alphaOutline(bitmap, PixelBox{r.x - 1, r.y - 1, r.w + 2, r.h + 2})};
    // The region's quad drawn at its own pixels: the cut's share is the same on any screen.
    const double x0 = r.x, y0 = r.y, x1 = r.x + r.w, y1 = r.y + r.h;
    const Point q[4] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    const Polygon whole = quadPolygon(q, x0, y0, x1, y1);
    const Polygon cut = cutToOutline(whole, o.outline);
    constexpr double kShareLeft = 0.75;
    // A cut to eight corners that leaves 70% of the area is worth it, one that leaves 90% is not;
    // a wholly transparent region leaves no corners and always is.
    o.worthCutting = cut.count <= whole.count || area(cut) < kShareLeft * area(whole);
    slot.outlines.emplace(key, o);
}

void addWantedOutlines(PictureSlot& slot, const Bitmap& bitmap) {
    forgetOldOutlines(slot, bitmap);
    for (const PixelBox& r : slot.wanted)
        addOutline(slot, bitmap, r);
    slot.wanted.clear();
}

} // namespace

const RegionOutline* regionOutline(PictureSlot& slot, const Bitmap& bitmap, const ImageSheet* sheet,
                                   const PixelBox& region) {
    forgetOldOutlines(slot, bitmap);
    const std::array<int, 4> key{region.x, region.y, region.w, region.h};
    if (auto it = slot.outlines.find(key); it != slot.outlines.end()) return &it->second;
    if (slot.failed || (slot.colorOnGpu && !bitmap.hasPixels())) return nullptr;
    if (!slot.wanted.empty()) return nullptr; // already asked for this frame
    // The asked region is queued besides the sheet's frames, so that the lookup at the end finds
    // it even when no frame rounds to the same box.
    slot.wanted.push_back(region);
    if (sheet)
        for (const SheetFrame& f : sheet->frames)
            slot.wanted.push_back(regionOf(frameUv(*sheet, f, bitmap.width(), bitmap.height()),
                                           bitmap.width(), bitmap.height()));
    if (!bitmap.hasPixels()) return nullptr;
    addWantedOutlines(slot, bitmap);
    return &slot.outlines.at(key);
}

const Outline* wholeMaskOutline(PictureSlot& slot, const Bitmap& mask) {
    forgetOldOutlines(slot, mask);
    if (!slot.maskOutline && mask.hasPixels()) slot.maskOutline = maskOutline(mask);
    return slot.maskOutline ? &*slot.maskOutline : nullptr;
}

void notePixelsAtHand(PictureSlot& slot, const Bitmap& bitmap) {
    // The scan of every pixel runs once per generation.
    if (slot.opaqueKnown != bitmap.generation) {
        slot.opaque = isOpaque(bitmap);
        slot.opaqueKnown = bitmap.generation;
    }
    addWantedOutlines(slot, bitmap);
}

bool isUniform(const Bitmap& b) {
    const std::uint8_t* p = b.pixels();
    const std::size_t n = std::size_t(b.width()) * b.height();
    // Each pixel is compared with the first, so a picture of one pixel is uniform.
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

std::vector<std::uint8_t> maskValues(const Bitmap& mask) {
    std::vector<std::uint8_t> out(std::size_t(mask.width()) * mask.height());
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x)
            out[std::size_t(y) * mask.width() + x] = mask.maskValue(x, y);
    return out;
}

} // namespace engine::render
