// SPDX-License-Identifier: GPL-3.0-or-later
// SDL_image's pictures taken over as they come: every kind of PNG and JPEG gives exactly the pixels
// that converting each decoded surface to RGBA and copying its rows gave.
#include "engine/sdl/picture_codec.h"
#include "tests/sdl/sdl_window.h"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

// [SECTION] The reference: every surface converted, its rows copied

std::vector<std::uint8_t> decodedAsBefore(const std::vector<std::uint8_t>& bytes, bool png, int& width,
                                          int& height) {
    // SDL reads the caller's bytes in place, so they must outlive the stream. The two IMG loaders
    // decode the whole picture before they return and leave the stream open, which is why it can
    // be closed right after them and has to be closed here.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    SDL_Surface* raw = png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
    SDL_RWclose(rw);
    // An empty result means that SDL_image could not decode the file; width and height then keep
    // the caller's values.
    if (!raw) return {};
    // RGBA32 names the order of the bytes in memory, R, G, B, A, whatever the machine's byte
    // order, so the reference can be compared byte by byte.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    width = converted->w;
    height = converted->h;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4);
    // A surface's pitch may be larger than width * 4, so each row is copied from its own start,
    // and the padding stays out of the result.
    for (int row = 0; row < height; ++row)
        std::memcpy(rgba.data() + static_cast<std::size_t>(row) * width * 4,
                    static_cast<const std::uint8_t*>(converted->pixels) +
                        static_cast<std::size_t>(row) * converted->pitch,
                    static_cast<std::size_t>(width) * 4);
    SDL_FreeSurface(converted);
    return rgba;
}

// Whether the codec gives the reference's pixels for the file's bytes; says what differs if not.
::testing::AssertionResult decodesAsBefore(const std::vector<std::uint8_t>& bytes, bool png) {
    int refWidth = 0, refHeight = 0;
    const std::vector<std::uint8_t> reference = decodedAsBefore(bytes, png, refWidth, refHeight);
    if (reference.empty()) return ::testing::AssertionFailure() << "the reference does not decode it";
    int width = 0, height = 0;
    engine::PixelBuffer rgba;
    if (!engine::decodePictureWithSdl(bytes, png, width, height, rgba))
        return ::testing::AssertionFailure() << "does not decode";
    // The sizes have to agree before the pixels are compared: std::mismatch below gets no end for
    // the codec's buffer and would read past a shorter one.
    if (width != refWidth || height != refHeight || rgba.size() != reference.size())
        return ::testing::AssertionFailure() << width << " x " << height << ", " << rgba.size()
                                             << " bytes; before " << refWidth << " x " << refHeight;
    const auto differs = std::mismatch(reference.begin(), reference.end(), rgba.data()).first;
    if (differs != reference.end()) {
        // Turns the byte's index into a place in the picture: at a width of 37, byte 150 belongs
        // to pixel 37, so the message says pixel (0, 1), channel 2.
        const std::size_t at = static_cast<std::size_t>(differs - reference.begin());
        return ::testing::AssertionFailure()
               << "pixel (" << at / 4 % width << ", " << at / 4 / width << ") channel " << at % 4 << ": "
               << int(rgba.data()[at]) << ", before " << int(reference[at]);
    }
    return ::testing::AssertionSuccess();
}

// [SECTION] PNG files of every colour type, depth and interlacing, written out by hand

void appendBigEndian(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    // Highest byte first, as PNG stores its numbers: 0x0125 in 2 bytes gives 0x01, then 0x25. Bits
    // above the asked width are dropped; at most 4 bytes make sense for a 32-bit value.
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The CRC that ends each PNG chunk, worked out bit by bit without a table, which is fast enough
// for pictures this small.
std::uint32_t crc32(const std::uint8_t* data, std::size_t size) {
    std::uint32_t crc = 0xffffffffu;
    for (std::size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // The subtraction gives all ones when the lowest bit is set and zero when it is not, so
        // the polynomial is mixed in only for a set bit, without a branch.
        for (int bit = 0; bit < 8; ++bit)
            crc = crc >> 1 ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A chunk is the data's length, a type of four letters, the data and a CRC. The length counts the
// data alone, while the CRC covers type and data, hence the position noted before the type goes
// in.
void appendChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data) {
    appendBigEndian(png, static_cast<std::uint32_t>(data.size()), 4);
    const std::size_t typeAt = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    appendBigEndian(png, crc32(png.data() + typeAt, png.size() - typeAt), 4);
}

// A zlib stream of stored (uncompressed) blocks: what the decoder reads is all in the filter rows.
std::vector<std::uint8_t> zlibStored(const std::vector<std::uint8_t>& data) {
    // The zlib header: deflate with a 32 KB window and no preset dictionary. The two bytes read as
    // one number must be a multiple of 31, so they can't be changed singly.
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t at = 0;
    // The body runs at least once, so even empty data gets the final block that a deflate stream
    // must have.
    do {
        // A stored block holds its length in 16 bits, so longer data is split: 70000 bytes would
        // become blocks of 65535 and 4465. The largest picture here, 37 x 23 in 16-bit RGBA, has
        // 23 rows of 297 bytes, 6831 in all, and fits in one.
        const std::size_t n = std::min<std::size_t>(data.size() - at, 0xffff);
        // The lowest bit marks the last block, and the two bits above it, both zero, say that it
        // is stored.
        z.push_back(at + n == data.size() ? 1 : 0);
        // The length and then its complement, each with the low byte first, unlike the big-endian
        // numbers of PNG itself.
        z.insert(z.end(), {std::uint8_t(n), std::uint8_t(n >> 8), std::uint8_t(~n), std::uint8_t(~n >> 8)});
        z.insert(z.end(), data.begin() + at, data.begin() + at + n);
        at += n;
    } while (at < data.size());
    // Adler-32 of the data before packing, which ends the zlib stream. Taking the remainder at
    // every step keeps both sums far from overflowing. A single byte 1 gives a = 2 and b = 2,
    // written as 00 02 00 02.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    appendBigEndian(z, b << 16 | a, 4);
    return z;
}

// One kind of PNG for pngOf to write. Nothing checks that depth and colour type go together, so a
// new kind must be a pair that PNG allows.
struct PngKind {
    const char* what;
    int colourType; // 0 grey, 2 RGB, 3 palette, 4 grey and alpha, 6 RGBA
    int depth;      // bits a sample
    bool interlaced = false;
    // OneKey makes palette entry 1 transparent, or names one colour in a picture without a
    // palette. PartlyTransparent has an effect only with a palette.
    enum { NoTransparency, OneKey, PartlyTransparent } transparency = NoTransparency;
};

// Samples a pixel; the default covers grey and palette pictures, where the one sample is a level
// or an index.
int channelsOf(int colourType) {
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

// Samples that vary from pixel to pixel and channel to channel, within the depth (and the palette).
std::uint32_t sampleAt(const PngKind& k, int x, int y, int channel) {
    // Unsigned, so that the products wrap instead of overflowing.
    std::uint32_t h =
        std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u ^ std::uint32_t(channel) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The cap of 200 must match the number of palette entries pngOf writes, or an 8-bit index
    // could point past the palette's end.
    const std::uint32_t range = k.colourType == 3 ? std::min(1u << k.depth, 200u) : 1u << k.depth;
    return h % range;
}

// Builds the raw rows first, then wraps them in chunks in the order PNG asks for: header, palette,
// transparency, data, end.
std::vector<std::uint8_t> pngOf(const PngKind& k, int width, int height) {
    const int channels = channelsOf(k.colourType);
    // Rows of samples, each behind its filter byte (none), pass by pass when interlaced.
    std::vector<std::uint8_t> rows;
    auto addPass = [&](int x0, int y0, int dx, int dy) {
        // Rounds up the number of columns and rows a pass reaches: from x0 = 4 in steps of 8, a
        // width of 37 gives 40 / 8 = 5 columns, namely 4, 12, 20, 28 and 36.
        const int passWidth = (width - x0 + dx - 1) / dx, passHeight = (height - y0 + dy - 1) / dy;
        // A pass without pixels has no rows at all, not even filter bytes; writing them would
        // shift everything the decoder reads afterwards.
        if (passWidth <= 0 || passHeight <= 0) return;
        for (int py = 0; py < passHeight; ++py) {
            rows.push_back(0);
            // Packing starts afresh with each row, since a PNG row begins on a whole byte.
            std::uint32_t bits = 0;
            int held = 0;
            for (int px = 0; px < passWidth; ++px)
                for (int c = 0; c < channels; ++c) {
                    // The sample is taken at the pixel's place in the full picture, so the passes
                    // of an interlaced file put together the same picture a plain one would hold.
                    const std::uint32_t s = sampleAt(k, x0 + px * dx, y0 + py * dy, c);
                    if (k.depth == 16) {
                        appendBigEndian(rows, s, 2);
                        continue;
                    }
                    // Earlier samples go to the higher bits: at depth 2, the samples 1, 3, 0, 2
                    // become 0x72. Depths of 1, 2, 4 and 8 all divide 8, so the count meets 8
                    // exactly.
                    bits = bits << k.depth | s;
                    held += k.depth;
                    if (held == 8) {
                        rows.push_back(std::uint8_t(bits));
                        bits = 0;
                        held = 0;
                    }
                }
            // Fills the row's last byte with zeros from below: 37 one-bit pixels make four full
            // bytes and 5 bits, which move up by 3.
            if (held > 0) rows.push_back(std::uint8_t(bits << (8 - held)));
        }
    };
    if (k.interlaced) {
        // First column, first row, column step and row step of each Adam7 pass. The decoder
        // expects them in this order; together they take each pixel of an 8 x 8 block once (1 + 1
        // + 2 + 4 + 8 + 16 + 32 = 64).
        constexpr std::array<std::array<int, 4>, 7> kAdam7 = {{{0, 0, 8, 8},
                                                               {4, 0, 8, 8},
                                                               {0, 4, 4, 8},
                                                               {2, 0, 4, 4},
                                                               {0, 2, 2, 4},
                                                               {1, 0, 2, 2},
                                                               {0, 1, 1, 2}}};
        for (const auto& p : kAdam7)
            addPass(p[0], p[1], p[2], p[3]);
    } else {
        addPass(0, 0, 1, 1);
    }

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<std::uint8_t> header;
    appendBigEndian(header, width, 4);
    appendBigEndian(header, height, 4);
    // After depth and colour type come the compression and filter methods, for which PNG defines
    // only 0, and then the interlacing.
    header.insert(header.end(), {std::uint8_t(k.depth), std::uint8_t(k.colourType), 0, 0,
                                 std::uint8_t(k.interlaced ? 1 : 0)});
    appendChunk(png, "IHDR", header);
    if (k.colourType == 3) {
        const int entries = std::min(1 << k.depth, 200);
        std::vector<std::uint8_t> palette, alphas;
        for (int i = 0; i < entries; ++i) {
            // The products wrap at 256, which spreads the colours: entry 7 is (3, 178, 35).
            palette.insert(palette.end(),
                           {std::uint8_t(i * 37), std::uint8_t(255 - i * 11), std::uint8_t(i * 5)});
            if (k.transparency == PngKind::OneKey) alphas.push_back(i == 1 ? 0 : 255);
            if (k.transparency == PngKind::PartlyTransparent)
                alphas.push_back(std::uint8_t(i * 255 / entries));
        }
        appendChunk(png, "PLTE", palette);
        if (!alphas.empty()) appendChunk(png, "tRNS", alphas);
    } else if (k.transparency == PngKind::OneKey) {
        // The colour of a pixel that is there, so that some pixels are keyed out.
        std::vector<std::uint8_t> key;
        // The key takes two bytes a sample whatever the depth: 2 bytes for grey, 6 for RGB.
        for (int c = 0; c < channelsOf(k.colourType); ++c)
            appendBigEndian(key, sampleAt(k, 1, 1, c), 2);
        appendChunk(png, "tRNS", key);
    }
    appendChunk(png, "IDAT", zlibStored(rows));
    appendChunk(png, "IEND", {});
    return png;
}

// The file's first `upTo` bytes.
std::vector<std::uint8_t> fileBytes(const std::filesystem::path& file, std::size_t upTo = SIZE_MAX) {
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes(std::min<std::uintmax_t>(std::filesystem::file_size(file), upTo));
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Keeps only what was really read, so a file shorter than asked for gives fewer bytes, which
    // the caller can see from the size.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

} // namespace

TEST(PictureCodec, EveryKindOfPngDecodesToThePixelsOfAConvertedSurface) {
    const PngKind kinds[] = {
        {"RGBA", 6, 8},
        {"RGBA, 16-bit", 6, 16},
        {"RGBA, interlaced", 6, 8, true},
        {"RGB", 2, 8},
        {"RGB, 16-bit", 2, 16},
        {"RGB with a transparent colour", 2, 8, false, PngKind::OneKey},
        {"RGB, interlaced", 2, 8, true},
        {"palette", 3, 8},
        {"palette with one transparent entry", 3, 8, false, PngKind::OneKey},
        {"palette, partly transparent", 3, 8, false, PngKind::PartlyTransparent},
        {"palette of 16, partly transparent", 3, 4, false, PngKind::PartlyTransparent},
        {"palette of 4", 3, 2},
        {"palette of 2, one transparent, interlaced", 3, 1, true, PngKind::OneKey},
        {"palette, partly transparent, interlaced", 3, 8, true, PngKind::PartlyTransparent},
        {"grey", 0, 8},
        {"grey, 1-bit", 0, 1},
        {"grey, 2-bit", 0, 2},
        {"grey, 4-bit, interlaced", 0, 4, true},
        {"grey, 16-bit", 0, 16},
        {"grey with a transparent level", 0, 8, false, PngKind::OneKey},
        {"grey and alpha", 4, 8},
        {"grey and alpha, 16-bit", 4, 16},
        {"grey and alpha, interlaced", 4, 8, true},
    };
    // A width of 37 leaves part-filled bytes at the low depths, 1 x 1 leaves six of the seven
    // interlaced passes empty, and 3 x 9 only the second.
    for (const PngKind& k : kinds)
        for (auto [w, h] : {std::pair(37, 23), std::pair(1, 1), std::pair(3, 9)})
            EXPECT_TRUE(decodesAsBefore(pngOf(k, w, h), true)) << k.what << ", " << w << " x " << h;
}

TEST(PictureCodec, AJpegDecodesToThePixelsOfAConvertedSurface) {
    const int w = 45, h = 31;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_TRUE(s);
    auto* px = static_cast<std::uint8_t*>(s->pixels);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = px + static_cast<std::size_t>(y) * s->pitch + x * 4;
            // The factors keep each channel within a byte at this size: at most 220, 240 and 189.
            p[0] = std::uint8_t(x * 5);
            p[1] = std::uint8_t(y * 8);
            p[2] = std::uint8_t((x ^ y) * 3);
            p[3] = 255;
        }
    const std::filesystem::path file =
        std::filesystem::path(::testing::TempDir()) / ("codec-" + std::to_string(::getpid()) + ".jpg");
    // The outcome is kept so that the surface is freed before the assertion, which would leave the
    // test at once on failure.
    const bool saved = IMG_SaveJPG(s, file.c_str(), 80) == 0;
    SDL_FreeSurface(s);
    ASSERT_TRUE(saved) << IMG_GetError();
    const std::vector<std::uint8_t> bytes = fileBytes(file);
    std::filesystem::remove(file);
    // What JPEG loses in saving does not matter, as both decoders get the same saved bytes.
    EXPECT_TRUE(decodesAsBefore(bytes, false));
}

TEST(PictureCodec, ThePacksPicturesOfEachKindDecodeAsBefore) {
    const std::filesystem::path pack = NOBBELO_HUD_WINDOW_PACK;
    SDL_TEST_REQUIRE(std::filesystem::exists(pack / "images"),
                     "the generated asset pack is missing (" << pack << "); make it first");
    // The smallest and the largest file of each kind: JPEG, or a PNG's depth, colour type and
    // interlacing.
    std::map<std::string, std::pair<std::filesystem::path, std::filesystem::path>> kinds;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(pack)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".png" && ext != ".jpg") continue;
        std::string kind = "jpeg";
        if (ext == ".png") {
            // 29 bytes reach just to the interlacing: signature 8, chunk length and type 8, width
            // and height 8 put the depth at 24, the colour type at 25 and the interlacing at 28.
            const std::vector<std::uint8_t> header = fileBytes(entry.path(), 29);
            ASSERT_EQ(header.size(), 29u) << entry.path();
            kind = "png " + std::to_string(header[24]) + " " + std::to_string(header[25]) + " " +
                   std::to_string(header[28]);
        }
        // The first file of a kind starts as both its smallest and its largest; the names refer to
        // the map's own entry, so the assignments below update it.
        auto& [smallest, largest] = kinds.try_emplace(kind, entry.path(), entry.path()).first->second;
        if (entry.file_size() < std::filesystem::file_size(smallest)) smallest = entry.path();
        if (entry.file_size() > std::filesystem::file_size(largest)) largest = entry.path();
    }
    // Without this, a pack with no JPEG would pass with that kind untested.
    EXPECT_TRUE(kinds.contains("jpeg"));
    for (const auto& [kind, files] : kinds)
        for (const auto& file : {files.first, files.second})
            EXPECT_TRUE(decodesAsBefore(fileBytes(file), kind != "jpeg")) << file;
}
