// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/picture_codec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>

namespace engine {

namespace {

// The surface as RGBA32, converted only when it is not so already (RGB, palette and grey files,
// colour keys, JPEG): RGBA, grey with alpha, 16-bit and partly transparent palette PNGs come out of
// SDL_image that way. Takes the surface; null when the conversion fails.
SDL_Surface* asRgba32(SDL_Surface* decoded) {
    if (decoded->format->format == SDL_PIXELFORMAT_RGBA32 && !SDL_HasColorKey(decoded)) return decoded;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(decoded);
    return converted;
}

// The surface's pixels as the picture's own, its rows packed in place where it pads them.
PixelBuffer takenOver(SDL_Surface* surface) {
    const std::size_t row = static_cast<std::size_t>(surface->w) * 4;
    auto* bytes = static_cast<std::uint8_t*>(surface->pixels);
    if (static_cast<std::size_t>(surface->pitch) != row)
        for (int y = 1; y < surface->h; ++y)
            std::memmove(bytes + y * row, bytes + static_cast<std::size_t>(y) * surface->pitch, row);
    return PixelBuffer(bytes, row * surface->h, std::shared_ptr<void>(surface, SDL_FreeSurface));
}

} // namespace

bool decodePictureWithSdl(std::span<const std::uint8_t> bytes, bool png, int& width, int& height,
                          PixelBuffer& rgba) {
    if (bytes.size() > INT_MAX) return false;
    // By the decoder of the kind the header was read as, so that the size checked is the size
    // decoded. (IMG_Load and IMG_LoadTyped_RW go by the content and try every format they know:
    // a damaged JPEG holding "<svg" went to the SVG reader, which leaks.)
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    SDL_Surface* decoded = png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!decoded) return false;
    SDL_Surface* surface = asRgba32(decoded);
    if (!surface) return false;
    width = surface->w;
    height = surface->h;
    rgba = takenOver(surface);
    return true;
}

bool savePngWithSdl(const std::uint8_t* rgba, int width, int height, const std::string& file) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba), width, height, 32,
                                                        width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, file.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

} // namespace engine
