// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/web/stb_pictures.h"

#include <climits>
#include <cstdio>
#include <memory>

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Weverything"
#endif
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#define STB_IMAGE_IMPLEMENTATION
#include <stb/stb_image.h>
#define STBI_WRITE_NO_STDIO
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace engine::web {

bool decodePicture(std::span<const std::uint8_t> bytes, int& width, int& height, PixelBuffer& rgba) {
    // stb takes the length as an int, so a larger size would not survive the cast below.
    if (bytes.size() > INT_MAX) return false;
    int channels = 0;
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count
    // and isn't used.
    stbi_uc* pixels =
        stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (!pixels) return false;
    // Widened before multiplying: 30000 x 30000 x 4 is 3,600,000,000, more than a 32-bit int
    // holds.
    const std::size_t size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    // The pixels are handed over without a copy, with a deleter that gives them back to stb.
    rgba = PixelBuffer(pixels, size, std::shared_ptr<void>(pixels, [](void* p) { stbi_image_free(p); }));
    return true;
}

bool savePng(const std::uint8_t* rgba, int width, int height, const std::string& file) {
    // Closes the file on the early return when encoding fails.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> out(std::fopen(file.c_str(), "wb"), std::fclose);
    if (!out) return false;
    bool written = true;
    // stb takes a plain function pointer, so the lambda captures nothing and gets its state
    // through context. It can't return a failure either: a short write is noted in the flag.
    auto write = [](void* context, void* data, int size) {
        auto* state = static_cast<std::pair<std::FILE*, bool*>*>(context);
        if (std::fwrite(data, 1, static_cast<std::size_t>(size), state->first) !=
            static_cast<std::size_t>(size))
            *state->second = false;
    };
    std::pair<std::FILE*, bool*> state{out.get(), &written};
    if (!stbi_write_png_to_func(write, &state, width, height, 4, rgba, width * 4)) return false;
    // Buffered bytes may fail to reach the file until it is closed, so the result of fclose counts
    // too. release prevents a second close; after a failed write it isn't reached, and the
    // unique_ptr closes the file.
    return written && std::fclose(out.release()) == 0;
}

} // namespace engine::web
