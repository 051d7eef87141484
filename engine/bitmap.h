// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures in memory: RGBA8 pixels, shared by every display object that shows them; and the
// reading of PNG and JPEG files into them, with the size checked from the header first. A picture
// may know its size before its pixels, which are then decoded when first wanted: a headless run
// that never draws decodes only what its hit tests read.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Bitmap;

// The most a picture may hold; a larger one is refused from its header, never decoded.
struct PictureLimits {
    int maxSide = 8192; // the texture side every renderer the app meets can take
    // Decoded RGBA bytes: twice the largest sheet of the pack (4040 x 4040).
    std::size_t maxBytes = std::size_t{128} << 20;
};

struct PictureSize {
    int width = 0, height = 0;
};

enum class PictureFault {
    None,
    Missing,    // no file of that name
    TooLarge,   // beyond the limits, by its header or by its file's size
    Unreadable, // not a regular file, not a PNG or JPEG, or it does not decode
};

// A picture read, or why there is none.
struct PictureRead {
    std::shared_ptr<Bitmap> bitmap; // null unless fault is None
    PictureFault fault = PictureFault::None;
    std::optional<PictureSize> declared; // what the header says, when it could be read
};

// What a file's header says, checked like a read but without decoding: no fault and the declared
// size when the file may be decoded.
struct PictureHeader {
    PictureFault fault = PictureFault::None;
    std::optional<PictureSize> declared;
};
PictureHeader readPictureHeader(const std::string& file, const PictureLimits& limits = {});

// A picture's RGBA bytes, in memory of ours or in a decoder's own, which is taken over as it is:
// a large picture's pixels are not copied again on their way to the renderer.
class PixelBuffer {
public:
    PixelBuffer() = default;
    explicit PixelBuffer(std::vector<std::uint8_t> bytes);
    // `size` bytes at `data`, which live as long as `owner` (a decoder's surface).
    PixelBuffer(std::uint8_t* data, std::size_t size, std::shared_ptr<void> owner)
        : owner_(std::move(owner)), data_(data), size_(size) {}
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;

    std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    std::shared_ptr<void> owner_;
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

// Where a picture's pixels come from when they are first wanted.
class PixelSource {
public:
    virtual ~PixelSource() = default;
    // RGBA rows of a width x height picture; transparent where there is nothing to be had.
    virtual PixelBuffer decode(int width, int height) = 0;
    // The file decoded first (a picture's variant), for a platform that decodes it its own way;
    // empty when the pixels are no file's.
    virtual std::string file() const { return {}; }
};

// The size a PNG or JPEG header declares, without decoding; nullopt when the bytes begin no
// picture of either kind, the header is cut short or it declares an empty picture.
std::optional<PictureSize> readPictureSize(std::span<const std::uint8_t> bytes);

class Bitmap {
public:
    Bitmap(int width, int height, std::vector<std::uint8_t> rgba);
    // A decoder's pixels, taken as they are.
    Bitmap(PixelBuffer rgba, int width, int height);
    // A width x height picture whose pixels come from `source` when first wanted.
    Bitmap(std::unique_ptr<PixelSource> source, int width, int height);

    // Reads a PNG or JPEG file (a regular file only: a FIFO or a device never blocks or floods).
    static PictureRead read(const std::string& file, const PictureLimits& limits = {});
    // Decodes a PNG or JPEG held in memory.
    static PictureRead decode(std::span<const std::uint8_t> bytes, const PictureLimits& limits = {});
    // The picture of a file, or null whatever the fault.
    static std::shared_ptr<Bitmap> load(const std::string& file) { return read(file).bitmap; }

    int width() const { return width_; }
    int height() const { return height_; }
    // The pixels, decoded first when they are not in memory. Writing through the non-const one
    // makes them the picture's own: they are never let go or decoded again.
    const std::uint8_t* pixels() const { return decoded().data(); }
    std::uint8_t* pixels();
    // Luminance times alpha at a pixel, 0 to 255: how much a mask shows there.
    std::uint8_t maskValue(int x, int y) const;
    // The alpha of a pixel, 0 outside the picture.
    std::uint8_t alphaAt(int x, int y) const;
    bool savePng(const std::string& file) const;
    // Whether the pixels are in memory now.
    bool hasPixels() const { return hasPixels_.load(std::memory_order_acquire); }
    // Lets the pixels of a picture with a source go (a renderer that holds them as a texture has no
    // more use for them); the next use decodes them again. A picture made in memory keeps them.
    void releasePixels() const;
    // The pixels themselves, for the only holder of a picture just read that keeps them elsewhere;
    // the picture is of no further use.
    PixelBuffer takePixels() &&;
    // The file its pixels are decoded from (PixelSource::file), empty when they are its own.
    std::string file() const;

    // The file as the app named it, relative to the asset folder and without the @2/@4 of the
    // variant read; empty for a picture made in memory.
    std::string path;
    // Renderer-owned data (a texture) that lives and dies with the pixels.
    mutable std::shared_ptr<void> gpu;
    // Bumped when the pixels change after a texture was made from them.
    std::uint64_t generation = 0;

private:
    PixelBuffer& decoded() const;

    int width_, height_;
    mutable std::mutex mutex_; // the decode and the release; set pixels are read without it
    mutable std::unique_ptr<PixelSource> source_; // null: the pixels are the picture's own
    mutable PixelBuffer rgba_;
    mutable std::atomic<bool> hasPixels_;
};

} // namespace engine
