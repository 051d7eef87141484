// SPDX-License-Identifier: GPL-3.0-or-later
// PNG and JPEG pixels by SDL_image, for pictures whose header the core has checked.
#pragma once
#include "engine/bitmap.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// RGBA rows of a PNG (`png`) or JPEG, in the decoder's own memory; false when it does not decode.
bool decodePictureWithSdl(std::span<const std::uint8_t> bytes, bool png, int& width, int& height,
                          PixelBuffer& rgba);
bool savePngWithSdl(const std::uint8_t* rgba, int width, int height, const std::string& file);

} // namespace engine
