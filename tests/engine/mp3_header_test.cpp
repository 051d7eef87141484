// SPDX-License-Identifier: GPL-3.0-or-later
// An MP3's length from its first frame's Xing or Info header, and the files it leaves to a decoder.
#include "engine/mp3_header.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using engine::mp3InfoFromHeader;

namespace {

// What the tests vary in a first frame. The defaults give one the reader accepts, so a case names
// only the fields it changes.
struct Frame {
    std::uint8_t versionBits = 3; // MPEG-1
    std::uint8_t layerBits = 1;   // layer III
    std::uint8_t rateIndex = 0;   // 44100 Hz for MPEG-1
    bool mono = false;
    // Needs at least four characters, since mp3Start copies exactly four.
    const char* tag = "Info";
    std::uint32_t flags = 1; // frame count present
    std::uint32_t frames = 100;
};

// An optional ID3v2 tag of `tagBody`, then a first frame's header, side information and tag.
std::vector<std::uint8_t> mp3Start(const Frame& f, std::vector<std::uint8_t> tagBody = {},
                                   bool withId3 = false) {
    std::vector<std::uint8_t> b;
    if (withId3) {
        const std::size_t n = tagBody.size();
        for (int v : {int('I'), int('D'), int('3'), 4, 0, 0})
            b.push_back(std::uint8_t(v));
        // Highest bits first, each byte's top bit clear: a body of 200 bytes gives 0, 0, 1, 72.
        // The size leaves out the tag's own ten header bytes.
        for (int shift : {21, 14, 7, 0}) // the size in 7-bit bytes
            b.push_back(std::uint8_t(n >> shift & 0x7f));
        for (std::uint8_t v : tagBody)
            b.push_back(v);
    }
    b.push_back(0xff);
    // Shifts bind tighter than the ors, so the defaults give 0xfb: the sync bits, version 3, layer
    // 1, and a last bit saying that no CRC follows.
    b.push_back(std::uint8_t(0xe0 | f.versionBits << 3 | f.layerBits << 1 | 1));
    b.push_back(std::uint8_t(9 << 4 | f.rateIndex << 2));
    b.push_back(f.mono ? 0xc0 : 0x00);
    const bool mpeg1 = f.versionBits == 3;
    // Version and channels decide where the tag lies: counting the 4 header bytes, at offset 36
    // for MPEG-1 stereo, 21 for MPEG-1 mono or MPEG-2 stereo, 13 for MPEG-2 mono.
    b.resize(b.size() + (mpeg1 ? (f.mono ? 17 : 32) : (f.mono ? 9 : 17)), 0);
    b.insert(b.end(), f.tag, f.tag + 4);
    // Big-endian. The count is written even when flags is 0, so that case turns on the flag and
    // not on absent bytes.
    for (std::uint32_t v : {f.flags, f.frames})
        for (int i = 3; i >= 0; --i)
            b.push_back(std::uint8_t(v >> (8 * i)));
    b.resize(b.size() + 100, 0);
    return b;
}

} // namespace

TEST(Mp3Header, GivesTheLengthOfTheFramesItCounts) {
    struct Case {
        const char* what;
        Frame frame;
        // A layer III frame holds 1152 samples in MPEG-1 but 576 in MPEG-2 and 2.5: 10 x 576 /
        // 22050 s is 261.224 ms.
        double durationMs;
    } cases[] = {
        {"MPEG-1 stereo, Info (constant bit rate)", {}, 2612.245}, // 100 x 1152 / 44100, to the us
        {"MPEG-1 mono, Xing (variable)", {.mono = true, .tag = "Xing"}, 2612.245},
        {"MPEG-1 at 32 kHz", {.rateIndex = 2, .frames = 3}, 108.0},
        {"MPEG-2 at 22050 Hz, mono", {.versionBits = 2, .mono = true, .frames = 10}, 261.224},
        {"MPEG-2.5 at 11025 Hz, stereo", {.versionBits = 0, .frames = 10}, 522.449},
    };
    for (const Case& c : cases) {
        const auto info = mp3InfoFromHeader(mp3Start(c.frame));
        ASSERT_TRUE(info) << c.what;
        // This allows only a few units in the last place, so the result has to be rounded to the
        // microsecond as the table is.
        EXPECT_DOUBLE_EQ(info->durationMs, c.durationMs) << c.what;
        EXPECT_TRUE(info->hasAudio && !info->hasVideo) << c.what;
    }
    // Behind an ID3v2 tag of text frames.
    std::vector<std::uint8_t> title = {'T', 'I', 'T', '2', 0, 0, 0, 4, 0, 0, 3, 'S', 'o', 'n'};
    const auto tagged = mp3InfoFromHeader(mp3Start({}, title, true));
    ASSERT_TRUE(tagged);
    EXPECT_DOUBLE_EQ(tagged->durationMs, 2612.245);
}

TEST(Mp3Header, LeavesToADecoderWhatItCannotTellForSure) {
    // Laid out like the title frame in the test above, ten header bytes and four of body, so the
    // frame's identifier is what sets the two outcomes apart.
    std::vector<std::uint8_t> picture = {'A', 'P', 'I', 'C', 0, 0, 0, 4, 0, 0, 0, 'i', 'm', 'g'};
    // Works on its own copy. Cutting the default file to 40 bytes keeps the header (4), side
    // information (32) and tag (4), and drops the flags and the count.
    auto cut = [](std::vector<std::uint8_t> b, std::size_t n) {
        b.resize(n);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
    } cases[] = {
        {"a tag with a picture, which FFmpeg shows as a video stream", mp3Start({}, picture, true)},
        {"no frame count", mp3Start({.flags = 0})},
        {"a frame count of 0", mp3Start({.frames = 0})},
        {"no Xing or Info header (a length only a decoder can estimate)", mp3Start({.tag = "LAME"})},
        {"layer II", mp3Start({.layerBits = 2})},
        {"a reserved version", mp3Start({.versionBits = 1})},
        {"a reserved sample rate", mp3Start({.rateIndex = 3})},
        {"cut before the frame count", cut(mp3Start({}), 40)},
        {"the first frame beyond the bytes read",
         cut(mp3Start({}, std::vector<std::uint8_t>(200), true), 100)},
        {"not an MP3", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}},
        {"nothing", {}},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(mp3InfoFromHeader(c.bytes)) << c.what;
}
