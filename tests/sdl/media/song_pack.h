// SPDX-License-Identifier: GPL-3.0-or-later
// The generated pack seen through a folder of links, with one language's song video of one package
// replaced by another file (a clip made by a test or a benchmark).
#pragma once
#include <filesystem>
#include <string>

namespace sdl_testing {

// Returns `dir`, or "" when the folder could not be made.
inline std::string packWithSongVideo(const std::string& pack, const std::string& dir,
                                     const std::string& language, const std::string& packageId,
                                     const std::string& clip) {
    namespace fs = std::filesystem;
    const std::string pictures = "images_" + language;
    std::error_code ec;
    auto linkAllBut = [&](const fs::path& from, const fs::path& to, const std::string& except) {
        for (const auto& e : fs::directory_iterator(from, ec)) {
            if (e.path().filename() == except) continue;
            fs::create_directory_symlink(e.path(), to / e.path().filename(), ec);
            if (ec) return;
        }
    };
    fs::create_directories(fs::path(dir) / pictures / "sing", ec);
    if (!ec) linkAllBut(pack, dir, pictures);
    if (!ec) linkAllBut(fs::path(pack) / pictures, fs::path(dir) / pictures, "sing");
    if (!ec)
        fs::copy_file(clip, fs::path(dir) / pictures / "sing" / (language + "-" + packageId + ".mp4"),
                      fs::copy_options::overwrite_existing, ec);
    return ec ? "" : dir;
}

} // namespace sdl_testing
