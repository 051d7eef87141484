// SPDX-License-Identifier: GPL-3.0-or-later
// A picture's bytes decoded as the page's program decodes them (engine/web/stb_pictures.h), for
// bench/page_pictures_bench.js to time in the browser.
#include "engine/web/stb_pictures.h"

#include <emscripten/emscripten.h>

// The pixels' address (they live until the next call) and their size in `size` (two ints), or 0
// when the bytes do not decode.
extern "C" EMSCRIPTEN_KEEPALIVE const std::uint8_t* nobbelo_bench_decode(const std::uint8_t* bytes,
                                                                         int length, int* size) {
    static engine::PixelBuffer pixels;
    if (length <= 0 || !engine::web::decodePicture({bytes, std::size_t(length)}, size[0], size[1], pixels))
        return nullptr;
    return pixels.data();
}
