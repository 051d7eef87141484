// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/mp3_header.h"

#include "engine/byte_order.h"

#include <cmath>
#include <cstring>

namespace engine {
namespace {

bool holds(std::span<const std::uint8_t> b, std::size_t from, std::size_t to, const char* text) {
    const std::size_t n = std::strlen(text);
    for (std::size_t i = from; i + n <= to && i + n <= b.size(); ++i)
        if (std::memcmp(b.data() + i, text, n) == 0) return true;
    return false;
}

} // namespace

std::optional<MediaInfo> mp3InfoFromHeader(std::span<const std::uint8_t> b) {
    std::size_t at = 0;
    if (b.size() >= 10 && std::memcmp(b.data(), "ID3", 3) == 0) {
        // An ID3v2 tag: its size in four 7-bit bytes, ten more with a footer. A picture in it would
        // count as a video stream, which is the decoder's to say.
        if ((b[6] | b[7] | b[8] | b[9]) & 0x80) return std::nullopt;
        const std::size_t size =
            std::size_t(b[6]) << 21 | std::size_t(b[7]) << 14 | std::size_t(b[8]) << 7 | b[9];
        at = 10 + size + ((b[5] & 0x10) ? 10 : 0);
        if (holds(b, 10, at, b[3] == 2 ? "PIC" : "APIC")) return std::nullopt;
    }
    if (at + 4 > b.size()) return std::nullopt;
    const std::uint8_t* h = b.data() + at;
    if (h[0] != 0xff || (h[1] & 0xe0) != 0xe0) return std::nullopt;
    const int version = (h[1] >> 3) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
    const int layer = (h[1] >> 1) & 3;   // 1: layer III
    const int bitrate = h[2] >> 4, rateIndex = (h[2] >> 2) & 3;
    if (version == 1 || layer != 1 || bitrate == 0 || bitrate == 15 || rateIndex == 3) return std::nullopt;
    static constexpr int kMpeg1Rates[] = {44100, 48000, 32000};
    const int sampleRate = kMpeg1Rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    const bool mono = (h[3] >> 6) == 3;
    const int samplesPerFrame = version == 3 ? 1152 : 576;
    // The header sits in the first frame after the side information.
    const std::size_t tag = at + 4 + (version == 3 ? (mono ? 17 : 32) : (mono ? 9 : 17));
    if (tag + 12 > b.size()) return std::nullopt;
    if (std::memcmp(&b[tag], "Xing", 4) != 0 && std::memcmp(&b[tag], "Info", 4) != 0) return std::nullopt;
    if (!(bigEndian(&b[tag + 4], 4) & 1)) return std::nullopt; // no frame count
    const auto frames = std::uint32_t(bigEndian(&b[tag + 8], 4));
    if (frames == 0) return std::nullopt;
    MediaInfo info;
    info.hasAudio = true;
    const double micros = std::round(double(frames) * samplesPerFrame * 1e6 / sampleRate);
    info.durationMs = micros / 1000.0;
    return info;
}

} // namespace engine
