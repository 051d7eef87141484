// SPDX-License-Identifier: GPL-3.0-or-later
// Fuzzes the picture loader: whatever bytes a picture file holds, reading it never crashes, never
// decodes beyond the limits, and a picture it gives is the size its header declared.
#include "engine/bitmap.h"

#include <cstddef>
#include <cstdint>

namespace {

void check(bool ok) {
    if (!ok) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Small limits keep each input quick; the limits themselves are under test, not their values.
    static const engine::PictureLimits limits{.maxSide = 1024, .maxBytes = std::size_t{1} << 20};
    const engine::PictureRead read = engine::Bitmap::decode({data, size}, limits);
    check((read.bitmap != nullptr) == (read.fault == engine::PictureFault::None));
    if (read.fault == engine::PictureFault::TooLarge) check(read.declared.has_value());
    if (!read.bitmap) return 0;
    const engine::Bitmap& b = *read.bitmap;
    check(read.declared && b.width() == read.declared->width && b.height() == read.declared->height);
    check(b.width() <= limits.maxSide && b.height() <= limits.maxSide);
    check(static_cast<std::size_t>(b.width()) * b.height() * 4 <= limits.maxBytes);
    (void)b.maskValue(b.width() - 1, b.height() - 1); // the last pixel is there
    return 0;
}
