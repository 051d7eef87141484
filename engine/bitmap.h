// Decoded pictures in memory: RGBA8 pixels, shared by every display object that shows them.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

class Bitmap {
public:
    Bitmap(int width, int height, std::vector<std::uint8_t> rgba);

    // Reads a PNG or JPEG file; nullopt-like null when it is missing or cannot be decoded.
    static std::shared_ptr<Bitmap> load(const std::string& file);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::uint8_t* pixels() const { return rgba_.data(); }
    std::uint8_t* pixels() { return rgba_.data(); }
    // Luminance times alpha at a pixel, 0 to 255: how much a mask shows there.
    std::uint8_t maskValue(int x, int y) const;
    bool savePng(const std::string& file) const;

    // The file as the app named it, relative to the asset folder and without the @2/@4 of the
    // variant read; empty for a picture made in memory.
    std::string path;
    // Renderer-owned data (a texture) that lives and dies with the pixels.
    mutable std::shared_ptr<void> gpu;
    // Bumped when the pixels change after a texture was made from them.
    std::uint64_t generation = 0;

private:
    int width_, height_;
    std::vector<std::uint8_t> rgba_;
};

} // namespace engine
