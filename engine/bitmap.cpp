#include "engine/bitmap.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstring>

namespace engine {

Bitmap::Bitmap(int width, int height, std::vector<std::uint8_t> rgba)
    : width_(width), height_(height), rgba_(std::move(rgba)) {
    rgba_.resize(static_cast<std::size_t>(width_) * height_ * 4);
}

std::shared_ptr<Bitmap> Bitmap::load(const std::string& file) {
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) return nullptr;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) return nullptr;
    std::vector<std::uint8_t> px(static_cast<std::size_t>(rgba->w) * rgba->h * 4);
    SDL_LockSurface(rgba);
    for (int row = 0; row < rgba->h; ++row)
        std::memcpy(px.data() + static_cast<std::size_t>(row) * rgba->w * 4,
                    static_cast<const std::uint8_t*>(rgba->pixels) +
                        static_cast<std::size_t>(row) * rgba->pitch,
                    static_cast<std::size_t>(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    auto out = std::make_shared<Bitmap>(rgba->w, rgba->h, std::move(px));
    SDL_FreeSurface(rgba);
    return out;
}

std::uint8_t Bitmap::maskValue(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* p = &rgba_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    const unsigned lum = (p[0] * 299u + p[1] * 587u + p[2] * 114u) / 1000u;
    return static_cast<std::uint8_t>(lum * p[3] / 255u);
}

bool Bitmap::savePng(const std::string& file) const {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(rgba_.data()), width_,
                                                        height_, 32, width_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, file.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

} // namespace engine
