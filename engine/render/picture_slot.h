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
    std::map<std::array<int, 4>, Outline> outlines;
    std::optional<Outline> maskOutline;
    std::uint64_t outlineGeneration = 0;
    std::vector<PixelBox> wanted; // regions to outline once the pixels are in memory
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

// Whether the runner of `owner` holds the picture's colour (or mask) texture for its pixels now.
bool onGpu(const Bitmap& bitmap, const std::shared_ptr<int>& owner, bool mask);

// A sheet frame's texture coordinates in its picture, and the pixels texture coordinates take in.
Bounds frameUv(const ImageSheet& sheet, const SheetFrame& frame, double width, double height);
PixelBox regionOf(const Bounds& uv, double width, double height);

// The outline of a region of a picture (a sheet's frame, the whole picture), or null while it is
// not known: outlines are found where the pixels are in memory anyway, so that a frame's pictures
// are never all decoded at once. The first ask for a sheet asks for every frame of it.
const Outline* regionOutline(PictureSlot& slot, const Bitmap& bitmap, const ImageSheet* sheet,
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
