#include "engine/sdl/picture_codec.h"

#include <SDL.h>
#include <SDL_image.h>

#include <climits>
#include <cstring>

namespace engine {

bool decodePictureWithSdl(std::span<const std::uint8_t> bytes, bool png, int& width, int& height,
                          std::vector<std::uint8_t>& rgba) {
    if (bytes.size() > INT_MAX) return false;
    // By the decoder of the kind the header was read as, so that the size checked is the size
    // decoded. (IMG_Load and IMG_LoadTyped_RW go by the content and try every format they know:
    // a damaged JPEG holding "<svg" went to the SVG reader, which leaks.)
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) return false;
    SDL_Surface* raw = png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    if (!raw) return false;
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!converted) return false;
    width = converted->w;
    height = converted->h;
    rgba.resize(static_cast<std::size_t>(width) * height * 4);
    SDL_LockSurface(converted);
    for (int row = 0; row < height; ++row)
        std::memcpy(rgba.data() + static_cast<std::size_t>(row) * width * 4,
                    static_cast<const std::uint8_t*>(converted->pixels) +
                        static_cast<std::size_t>(row) * converted->pitch,
                    static_cast<std::size_t>(width) * 4);
    SDL_UnlockSurface(converted);
    SDL_FreeSurface(converted);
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
