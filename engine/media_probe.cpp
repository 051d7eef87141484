// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/media_probe.h"

#include "engine/byte_order.h"
#include "engine/mp3_header.h"
#include "engine/platform_module.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace engine {
namespace {

// More than any movie header of a song's video needs (the pack's are about 20 kB).
constexpr std::uint64_t kMaxMovieHeader = 4 << 20;

// One box of an ISO media file: its type and where its body lies.
struct Box {
    char type[5] = {};
    std::uint64_t body = 0, end = 0;
};

// The box at `at` among boxes that end at `end`, when its header is whole and it fits.
std::optional<Box> boxAt(const std::uint8_t* header, std::size_t headerBytes, std::uint64_t at,
                         std::uint64_t end) {
    if (headerBytes < 8 || end - at < 8) return std::nullopt;
    Box box;
    std::memcpy(box.type, header + 4, 4);
    std::uint64_t size = bigEndian(header, 4);
    box.body = at + 8;
    if (size == 1) {
        if (headerBytes < 16 || end - at < 16) return std::nullopt;
        size = bigEndian(header + 8, 8);
        box.body = at + 16;
    } else if (size == 0) {
        size = end - at; // to the end
    }
    if (size < box.body - at || size > end - at) return std::nullopt;
    box.end = at + size;
    return box;
}

// The boxes inside [from, to) of `bytes`.
std::vector<Box> childrenOf(const std::vector<std::uint8_t>& bytes, std::uint64_t from, std::uint64_t to) {
    std::vector<Box> out;
    for (std::uint64_t at = from; at < to;) {
        auto box = boxAt(bytes.data() + at, static_cast<std::size_t>(to - at), at, to);
        if (!box) return {};
        out.push_back(*box);
        at = box->end;
    }
    return out;
}

std::optional<Box> find(const std::vector<Box>& boxes, const char* type) {
    for (const Box& b : boxes)
        if (std::strcmp(b.type, type) == 0) return b;
    return std::nullopt;
}

// The file's movie box (moov), read whole; empty when the file is no ISO media file with one.
std::vector<std::uint8_t> movieBox(std::ifstream& in, std::uint64_t fileSize) {
    std::uint8_t header[16];
    bool first = true;
    for (std::uint64_t at = 0; at < fileSize;) {
        in.seekg(static_cast<std::streamoff>(at));
        in.read(reinterpret_cast<char*>(header), sizeof header);
        auto box = boxAt(header, static_cast<std::size_t>(in.gcount()), at, fileSize);
        in.clear();
        if (!box || (first && std::strcmp(box->type, "ftyp") != 0)) return {};
        first = false;
        if (std::strcmp(box->type, "moov") == 0) {
            if (box->end - at > kMaxMovieHeader) return {};
            std::vector<std::uint8_t> bytes(static_cast<std::size_t>(box->end - at));
            in.seekg(static_cast<std::streamoff>(at));
            in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (in.gcount() != static_cast<std::streamsize>(bytes.size())) return {};
            return bytes;
        }
        at = box->end;
    }
    return {};
}

bool holds(const std::vector<std::uint8_t>& bytes, const char* text) {
    const std::size_t n = std::strlen(text);
    for (std::size_t i = 0; i + n <= bytes.size(); ++i)
        if (std::memcmp(bytes.data() + i, text, n) == 0) return true;
    return false;
}

} // namespace

std::optional<MediaInfo> mp4InfoFromHeader(const std::string& file) {
    std::error_code ec;
    const std::uint64_t fileSize = std::filesystem::file_size(file, ec);
    if (ec) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> moov = movieBox(in, fileSize);
    // Cover art is a picture stream to FFmpeg; fragments (mvex) give a length of their own.
    if (moov.empty() || holds(moov, "covr")) return std::nullopt;
    const auto boxes = childrenOf(moov, 8, moov.size());
    const auto mvhd = find(boxes, "mvhd");
    if (!mvhd || find(boxes, "mvex") || mvhd->end - mvhd->body < 32) return std::nullopt;
    const std::uint8_t* h = moov.data() + mvhd->body;
    const bool wide = h[0] == 1; // version 1: 64-bit times
    if (wide && mvhd->end - mvhd->body < 32 + 12) return std::nullopt;
    const std::uint64_t timescale = bigEndian(h + (wide ? 20 : 12), 4);
    const std::uint64_t duration = wide ? bigEndian(h + 24, 8) : bigEndian(h + 16, 4);
    if (timescale == 0 || duration == 0 || duration > (std::uint64_t(1) << 40)) return std::nullopt;

    MediaInfo info;
    // FFmpeg's microseconds, rounded to the nearest (av_rescale), in milliseconds.
    const auto micros = static_cast<std::int64_t>((duration * 1000000 + timescale / 2) / timescale);
    info.durationMs = static_cast<double>(micros) * 1000.0 / 1000000;
    for (const Box& trak : boxes) {
        if (std::strcmp(trak.type, "trak") != 0) continue;
        const auto mdia = find(childrenOf(moov, trak.body, trak.end), "mdia");
        if (!mdia) return std::nullopt;
        const auto media = childrenOf(moov, mdia->body, mdia->end);
        const auto hdlr = find(media, "hdlr");
        const auto minf = find(media, "minf");
        if (!hdlr || !minf || hdlr->end - hdlr->body < 12) return std::nullopt;
        const char* handler = reinterpret_cast<const char*>(moov.data() + hdlr->body + 8);
        if (std::memcmp(handler, "soun", 4) == 0) {
            info.hasAudio = true;
        } else if (std::memcmp(handler, "vide", 4) == 0) {
            if (info.hasVideo) return std::nullopt; // which one is the picture is FFmpeg's to say
            const auto stbl = find(childrenOf(moov, minf->body, minf->end), "stbl");
            const auto stsd = stbl ? find(childrenOf(moov, stbl->body, stbl->end), "stsd") : std::nullopt;
            // The first sample entry: its box header, 24 bytes of fields, then width and height.
            if (!stsd || stsd->end - stsd->body < 8 + 8 + 28) return std::nullopt;
            const std::uint8_t* entry = moov.data() + stsd->body + 8;
            info.hasVideo = true;
            info.videoWidth = static_cast<int>(bigEndian(entry + 8 + 24, 2));
            info.videoHeight = static_cast<int>(bigEndian(entry + 8 + 26, 2));
        } else {
            return std::nullopt; // subtitles, time codes and the like
        }
    }
    if (!info.hasAudio && !info.hasVideo) return std::nullopt;
    return info;
}

std::optional<MediaInfo> probeMedia(const std::string& file) {
    // Only a regular file: a FIFO would block the open, a device would be read without end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    // The app's sounds say their length in their first frame, its videos in their movie header;
    // anything else is FFmpeg's to read.
    std::vector<std::uint8_t> start(4096);
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    if (auto info = mp3InfoFromHeader(start)) return info;
    if (auto info = mp4InfoFromHeader(file)) return info;
    MediaModule* module = mediaModule();
    return module ? module->probeMedia(file) : std::nullopt;
}

} // namespace engine
