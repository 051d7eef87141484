#include "engine/media_probe.h"

#include "engine/mp3_header.h"
#include "engine/platform_module.h"

#include <filesystem>
#include <fstream>
#include <vector>

namespace engine {

std::optional<MediaInfo> probeMedia(const std::string& file) {
    // Only a regular file: a FIFO would block the open, a device would be read without end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    // The app's sounds say their length in their first frame; anything else is FFmpeg's to read.
    std::vector<std::uint8_t> start(4096);
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(in.gcount()));
    if (auto info = mp3InfoFromHeader(start)) return info;
    MediaModule* module = mediaModule();
    return module ? module->probeMedia(file) : std::nullopt;
}

} // namespace engine
