// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/web/browser/page_system.h"

#include <algorithm>
#include <cctype>

namespace engine::web {

namespace {

bool contains(std::string_view text, std::string_view part) {
    return text.find(part) != std::string_view::npos;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    // The size test must come first: std::equal walks the whole prefix and would read past the end
    // of a shorter text.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               // std::tolower is undefined for negative values, which a plain char may hold, hence
               // the casts.
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

std::string platformName(std::string_view userAgent, std::string_view platform, int maxTouchPoints) {
    if (contains(userAgent, "Android")) return "Android";
    if (contains(userAgent, "iPhone") || contains(userAgent, "iPad") || contains(userAgent, "iPod"))
        return "iOS";
    // An exact match, unlike the searches above: "MacIntel" with 5 touch points gives "iOS", with
    // 0 or 1 it falls through to "Web".
    if (platform == "MacIntel" && maxTouchPoints > 1) return "iOS";
    return "Web";
}

bool openableAddress(std::string_view url) {
    for (std::string_view scheme : {"https://", "http://"})
        if (startsWithIgnoringCase(url, scheme) && url.size() > scheme.size()) {
            // No control characters or spaces: the address goes to window.open as it is.
            return std::none_of(url.begin(), url.end(),
                                [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7f; });
        }
    return false;
}

} // namespace engine::web
