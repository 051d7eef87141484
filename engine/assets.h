// SPDX-License-Identifier: GPL-3.0-or-later
// The asset folder: the app's own paths ("images/...", "sounds_dk/...") resolved against it,
// and the choice of the "@2" / "@4" picture variant that fits the screen.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Assets {
public:
    explicit Assets(std::string root) : root_(std::move(root)) {}
    const std::string& root() const { return root_; }
    // The file of an app path that is about to be opened: the watcher is told.
    std::string resolve(const std::string& path) const;
    // The same file, only looked at (whether it exists) or kept as a fallback: nobody is told.
    std::string locate(const std::string& path) const;
    // Told every app path that is opened (resolved), once each time.
    void watch(std::function<void(const std::string& path)> opened) { opened_ = std::move(opened); }
    bool exists(const std::string& path) const;
    // Every variant that exists from the one that fits the factor down, then the path itself:
    // {"images/a@2.png", "images/a.png"}.
    std::vector<std::string> variants(const std::string& path, int factor) const;
    // The suffix inserted before the extension: "" for factor 1, "@2", "@4".
    static std::string suffix(int factor);
    static std::string withSuffix(const std::string& path, const std::string& suffix);

private:
    std::string root_;
    std::function<void(const std::string&)> opened_;
};

} // namespace engine
