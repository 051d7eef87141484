// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/assets.h"

#include <filesystem>

namespace engine {

std::string Assets::resolve(const std::string& path) const {
    // The watcher gets the app path before the root is joined, whether or not the file exists.
    if (opened_) opened_(path);
    return locate(path);
}

std::string Assets::locate(const std::string& path) const {
    if (root_.empty()) return path;
    return (std::filesystem::path(root_) / path).string();
}

bool Assets::exists(const std::string& path) const {
    std::error_code ec;
    // Passing an error code makes a failed lookup count as false instead of throwing.
    return std::filesystem::is_regular_file(locate(path), ec);
}

std::string Assets::suffix(int factor) {
    return factor <= 1 ? "" : "@" + std::to_string(factor);
}

std::string Assets::withSuffix(const std::string& path, const std::string& suffix) {
    if (suffix.empty()) return path;
    const auto slash = path.find_last_of('/');
    const auto dot = path.find_last_of('.');
    // A dot before the last slash belongs to a folder, so "a.b/c" with "@2" becomes "a.b/c@2".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + suffix;
    return path.substr(0, dot) + suffix + path.substr(dot);
}

std::vector<std::string> Assets::variants(const std::string& path, int factor) const {
    std::vector<std::string> out;
    // Factor 4 tries "@4" then "@2"; factor 3 tries only "@3", since 3 / 2 is 1.
    for (int f = factor; f >= 2; f /= 2)
        if (std::string candidate = withSuffix(path, suffix(f)); exists(candidate))
            out.push_back(std::move(candidate));
    // Added without an existence check, so the list is never empty.
    out.push_back(path);
    return out;
}

} // namespace engine
