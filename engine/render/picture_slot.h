// SPDX-License-Identifier: GPL-3.0-or-later
// What the renderers know of a picture, kept in its Bitmap::gpu slot so that it lives and dies
// with the picture: the outlines of what its regions show, whether it is opaque or of one colour,
// and the textures the one runner that drew it last made of it.
#pragma once
#include "engine/bitmap.h"
#include "engine/display.h"
#include "engine/render/textured_polygon.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace engine::render {

// What a region of a picture shows, and whether a quad of it is worth cutting to that: each
// corner more costs the GL's setup on the drawing thread what a few thousand pixels cost its
// rasteriser, so a quad is cut only when that leaves it no more corners or takes off a good share
// of its pixels (a character's wide empty margins), not for the corners of a round picture. Areas
// keep their proportions on the way to the screen, so this is known once for every quad.
struct RegionOutline {
    Outline outline;
    bool worthCutting = false;
};

// A runner's textures of one picture. Its destructor frees them while their runner (and its
// device) is still there, and forgets them otherwise.
class RunnerTextures {
public:
    virtual ~RunnerTextures() = default;
};

struct PictureSlot {
    // The runner whose textures these are: a token it holds, made anew when its device is lost.
    std::weak_ptr<int> owner;
    std::unique_ptr<RunnerTextures> textures;
    std::optional<std::uint64_t> colorOnGpu, maskOnGpu; // the generations its textures hold
    bool failed = false;                                // too large or refused: not retried every frame

    bool opaque = false;                      // every pixel fully opaque
    std::optional<std::uint64_t> opaqueKnown; // the generation `opaque` was found for
    bool uniform = false;                     // every pixel the same: a texture of one pixel will do
    // What each region drawn (a sheet's frame, the whole picture) and the mask do not leave
    // transparent, for the pixels of the generation below.
    std::map<std::array<int, 4>, RegionOutline> outlines;
    std::optional<Outline> maskOutline;
    std::uint64_t outlineGeneration = 0;
    std::vector<PixelBox> wanted; // regions to outline once the pixels are in memory

    std::uint64_t shownInRound = 0; // the last round of use (below) in which a frame recorded it
};

PictureSlot& pictureSlot(const Bitmap& bitmap);

// The slot's textures for a runner: another runner's (or those of a device since lost) go, and
// the runner's own kind of textures is made empty in their place.
template <class T> T& claimTextures(PictureSlot& slot, const std::shared_ptr<int>& owner) {
    if (slot.owner.lock() != owner || !dynamic_cast<T*>(slot.textures.get())) {
        slot.textures = std::make_unique<T>(owner);
        slot.owner = owner;
        slot.colorOnGpu.reset();
        slot.maskOnGpu.reset();
        slot.failed = false;
    }
    return static_cast<T&>(*slot.textures);
}

// Rounds of use, to find the pictures that no frame has drawn or kept ready under a cover for a
// while: a round begins, every picture a frame's list records is marked with it, and a picture not
// marked since can give back what a decode would make again.
std::uint64_t beginRoundOfUse();
void markShown(const Bitmap& bitmap);
// Whether any picture was marked since `round` began (none where no runner draws).
bool anyShownSince(std::uint64_t round);
// A picture not marked since `round` lets its textures go, and its pixels where they came from a
// file (pixels of its own stay); what it knows of its pixels (outlines, opaque) stays. True when
// it held any of them. On the drawing thread, between frames.
bool releaseIfUnshown(const Bitmap& bitmap, std::uint64_t round);

// Whether the runner of `owner` holds the picture's colour (or mask) texture for its pixels now.
bool onGpu(const Bitmap& bitmap, const std::shared_ptr<int>& owner, bool mask);

// A sheet frame's texture coordinates in its picture, and the pixels texture coordinates take in.
Bounds frameUv(const ImageSheet& sheet, const SheetFrame& frame, double width, double height);
PixelBox regionOf(const Bounds& uv, double width, double height);

// The outline of a region of a picture (a sheet's frame, the whole picture), or null while it is
// not known: outlines are found where the pixels are in memory anyway, so that a frame's pictures
// are never all decoded at once. The first ask for a sheet asks for every frame of it.
const RegionOutline* regionOutline(PictureSlot& slot, const Bitmap& bitmap, const ImageSheet* sheet,
                                   const PixelBox& region);
// The same for a mask, whole.
const Outline* wholeMaskOutline(PictureSlot& slot, const Bitmap& mask);
// A runner made a colour texture of the picture's pixels now in memory: what was asked of them
// is found while they are at hand.
void notePixelsAtHand(PictureSlot& slot, const Bitmap& bitmap);

bool isUniform(const Bitmap& bitmap);
bool isOpaque(const Bitmap& bitmap);

// The mask's values (Bitmap::maskValue), one byte a pixel.
std::vector<std::uint8_t> maskValues(const Bitmap& mask);

} // namespace engine::render
