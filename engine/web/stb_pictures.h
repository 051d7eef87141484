// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures in WebAssembly, in and out, through stb: both of the web's programs decode with it, so
// that a picture (and a hit-test mask read from it) has the same pixels in the page as under node.
// The page's browser decodes hidden pictures itself to these same pixels (browser/page_pictures.h).
#pragma once
#include "engine/bitmap.h"

#include <cstdint>
#include <span>
#include <string>

namespace engine::web {

// A PNG or JPEG into RGBA rows; false when it does not decode.
bool decodePicture(std::span<const std::uint8_t> bytes, int& width, int& height, PixelBuffer& rgba);
// RGBA rows into a PNG file; false when it cannot be written.
bool savePng(const std::uint8_t* rgba, int width, int height, const std::string& file);

} // namespace engine::web
