// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/bitmap.h"

#include "engine/byte_order.h"
#include "engine/platform_files.h"
#include "engine/platform_module.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <utility>

namespace engine {

namespace {

// [SECTION] Headers

constexpr std::uint8_t kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool isPng(std::span<const std::uint8_t> b) {
    return b.size() >= sizeof kPngSignature &&
           std::memcmp(b.data(), kPngSignature, sizeof kPngSignature) == 0;
}

bool isJpeg(std::span<const std::uint8_t> b) {
    return b.size() >= 3 && b[0] == 0xff && b[1] == 0xd8 && b[2] == 0xff;
}

std::optional<PictureSize> pngSize(std::span<const std::uint8_t> b) {
    // The signature, then the IHDR chunk: length, "IHDR", width, height.
    if (b.size() < 24 || std::memcmp(b.data() + 12, "IHDR", 4) != 0) return std::nullopt;
    const auto w = std::uint32_t(bigEndian(&b[16], 4)), h = std::uint32_t(bigEndian(&b[20], 4));
    if (w > INT_MAX || h > INT_MAX) return PictureSize{INT_MAX, INT_MAX};
    return PictureSize{static_cast<int>(w), static_cast<int>(h)};
}

bool isStartOfFrame(std::uint8_t marker) {
    // SOF0 to SOF15, less DHT (c4), JPG (c8) and DAC (cc), which share the range.
    return marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
}

std::optional<PictureSize> jpegSize(std::span<const std::uint8_t> b) {
    // Segments from the one after SOI, each a marker and a length that counts itself, up to the
    // first frame header: precision, height, width.
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
        if (b[at] != 0xff) return std::nullopt;
        const std::uint8_t marker = b[at + 1];
        if (marker == 0xff) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) { // segments without a length
            at += 2;
            continue;
        }
        if (marker == 0xd9 || marker == 0xda) return std::nullopt; // image data before any frame
        const auto length = std::uint32_t(bigEndian(&b[at + 2], 2));
        if (length < 2) return std::nullopt;
        if (isStartOfFrame(marker)) {
            if (length < 7 || at + 9 > b.size()) return std::nullopt;
            return PictureSize{static_cast<int>(bigEndian(&b[at + 7], 2)),
                               static_cast<int>(bigEndian(&b[at + 5], 2))};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

bool withinLimits(PictureSize s, const PictureLimits& limits) {
    return s.width <= limits.maxSide && s.height <= limits.maxSide &&
           static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4 <= limits.maxBytes;
}

// What a picture may decode to by its declared size.
PictureFault judged(const std::optional<PictureSize>& declared, const PictureLimits& limits) {
    if (!declared) return PictureFault::Unreadable;
    return withinLimits(*declared, limits) ? PictureFault::None : PictureFault::TooLarge;
}

// [SECTION] Files

// A compressed file is never much larger than its pixels: anything larger holds more.
std::uintmax_t maxFileBytes(const PictureLimits& limits) {
    return limits.maxBytes + (1u << 20);
}

// Up to `upTo` bytes from the start of a regular file, opened without blocking, into out; or why
// not. `fileSize` is the whole file's.
PictureFault readRegularFile(const std::string& file, const PictureLimits& limits, std::size_t upTo,
                             std::vector<std::uint8_t>& out, std::uintmax_t& fileSize) {
    files::File in = files::File::openToRead(file);
    if (!in) return errno == ENOENT || errno == ENOTDIR ? PictureFault::Missing : PictureFault::Unreadable;
    const std::optional<files::File::Status> st = in.status();
    if (!st || !st->regular) return PictureFault::Unreadable;
    if (fileSize = st->size; fileSize > maxFileBytes(limits)) return PictureFault::TooLarge;
    out.resize(static_cast<std::size_t>(std::min<std::uintmax_t>(fileSize, upTo)));
    std::size_t done = 0;
    while (done < out.size()) {
        const long n = in.read(out.data() + done, out.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done); // a file cut short while read decodes as what it holds
    return PictureFault::None;
}

} // namespace

std::optional<PictureSize> readPictureSize(std::span<const std::uint8_t> bytes) {
    std::optional<PictureSize> size = isPng(bytes)    ? pngSize(bytes)
                                      : isJpeg(bytes) ? jpegSize(bytes)
                                                      : std::nullopt;
    if (size && (size->width <= 0 || size->height <= 0)) return std::nullopt;
    return size;
}

PictureHeader readPictureHeader(const std::string& file, const PictureLimits& limits) {
    // Enough for a PNG's header and for the segments a JPEG usually holds before its frame header
    // (a JPEG whose Exif data or colour profile comes first is read further).
    constexpr std::size_t kPrefix = 64 << 10;
    std::vector<std::uint8_t> bytes;
    std::uintmax_t fileSize = 0;
    if (PictureFault fault = readRegularFile(file, limits, kPrefix, bytes, fileSize);
        fault != PictureFault::None)
        return {fault, std::nullopt};
    std::optional<PictureSize> declared = readPictureSize(bytes);
    if (!declared && isJpeg(bytes) && fileSize > bytes.size()) {
        if (PictureFault fault = readRegularFile(file, limits, SIZE_MAX, bytes, fileSize);
            fault != PictureFault::None)
            return {fault, std::nullopt};
        declared = readPictureSize(bytes);
    }
    return {judged(declared, limits), declared};
}

// [SECTION] Pixel buffers

PixelBuffer::PixelBuffer(std::vector<std::uint8_t> bytes) {
    auto held = std::make_shared<std::vector<std::uint8_t>>(std::move(bytes));
    data_ = held->data();
    size_ = held->size();
    owner_ = std::move(held);
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : owner_(std::move(other.owner_)), data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    owner_ = std::move(other.owner_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
    return *this;
}

namespace {

// `given` when it holds width x height pixels; else as much of it as fits, transparent beyond.
PixelBuffer ofSize(PixelBuffer given, int width, int height) {
    const std::size_t size = static_cast<std::size_t>(width) * height * 4;
    if (given.size() == size) return given;
    std::vector<std::uint8_t> bytes(size);
    std::copy_n(given.data(), std::min(size, given.size()), bytes.data());
    return PixelBuffer(std::move(bytes));
}

} // namespace

// [SECTION] Bitmap

Bitmap::Bitmap(int width, int height, std::vector<std::uint8_t> rgba)
    : Bitmap(PixelBuffer(std::move(rgba)), width, height) {}

Bitmap::Bitmap(PixelBuffer rgba, int width, int height)
    : width_(width), height_(height), rgba_(ofSize(std::move(rgba), width, height)), hasPixels_(true) {}

Bitmap::Bitmap(std::unique_ptr<PixelSource> source, int width, int height)
    : width_(width), height_(height), source_(std::move(source)), hasPixels_(false) {}

PixelBuffer& Bitmap::decoded() const {
    if (hasPixels_.load(std::memory_order_acquire)) return rgba_;
    std::lock_guard lock(mutex_);
    if (!hasPixels_.load(std::memory_order_relaxed)) {
        rgba_ = ofSize(source_->decode(width_, height_), width_, height_);
        hasPixels_.store(true, std::memory_order_release);
    }
    return rgba_;
}

std::uint8_t* Bitmap::pixels() {
    std::uint8_t* own = decoded().data();
    std::lock_guard lock(mutex_);
    source_.reset();
    return own;
}

// Called on the thread that draws, the one that reads the pixels once they are in memory.
void Bitmap::releasePixels() const {
    std::lock_guard lock(mutex_);
    if (!source_ || !hasPixels_.load(std::memory_order_relaxed)) return;
    rgba_ = PixelBuffer();
    hasPixels_.store(false, std::memory_order_release);
}

PixelBuffer Bitmap::takePixels() && {
    PixelBuffer taken = std::move(decoded());
    hasPixels_.store(false, std::memory_order_release);
    return taken;
}

std::string Bitmap::file() const {
    std::lock_guard lock(mutex_);
    return source_ ? source_->file() : std::string();
}

PictureRead Bitmap::read(const std::string& file, const PictureLimits& limits) {
    std::vector<std::uint8_t> bytes;
    std::uintmax_t fileSize = 0;
    if (PictureFault fault = readRegularFile(file, limits, SIZE_MAX, bytes, fileSize);
        fault != PictureFault::None)
        return {nullptr, fault, std::nullopt};
    return decode(bytes, limits);
}

PictureRead Bitmap::decode(std::span<const std::uint8_t> bytes, const PictureLimits& limits) {
    const std::optional<PictureSize> declared = readPictureSize(bytes);
    if (bytes.size() > INT_MAX) return {nullptr, PictureFault::Unreadable, declared};
    if (PictureFault fault = judged(declared, limits); fault != PictureFault::None)
        return {nullptr, fault, declared};
    PlatformModule* codecs = platformModule();
    int width = 0, height = 0;
    PixelBuffer px;
    if (!codecs || !codecs->decodePicture(bytes, isPng(bytes), width, height, px) ||
        width != declared->width || height != declared->height)
        return {nullptr, PictureFault::Unreadable, declared};
    return {std::make_shared<Bitmap>(std::move(px), width, height), PictureFault::None, declared};
}

std::uint8_t Bitmap::maskValue(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    const std::uint8_t* p = decoded().data() + (static_cast<std::size_t>(y) * width_ + x) * 4;
    const unsigned lum = (p[0] * 299u + p[1] * 587u + p[2] * 114u) / 1000u;
    return static_cast<std::uint8_t>(lum * p[3] / 255u);
}

std::uint8_t Bitmap::alphaAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return decoded().data()[(static_cast<std::size_t>(y) * width_ + x) * 4 + 3];
}

bool Bitmap::savePng(const std::string& file) const {
    PlatformModule* codecs = platformModule();
    return codecs && codecs->savePng(pixels(), width_, height_, file);
}

} // namespace engine
