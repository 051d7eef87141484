// SPDX-License-Identifier: GPL-3.0-or-later
// The app's configuration, as data: the display configuration the platform reads and the app
// configuration start-up reads. Nothing else in the app hard-codes these values.
#pragma once
#include "app/frame/version.h"
#include "engine/backend.h"
#include "engine/geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace app {

struct DisplayConfig {
    // Given in portrait terms; the app runs in landscape on 480 x 320 points.
    int contentWidth = 320, contentHeight = 480;
    std::string scaleMode = "letterbox";
    std::vector<std::pair<std::string, double>> imageSuffixes = {{"@2", 2}, {"@4", 4}};
    int fps = 60;
    std::vector<std::string> iosNotificationKinds = {"badge", "sound", "alert"};
    std::string appName = "Nobbelo";
    std::string version = kVersion;
    std::string buildMode = "release";
};
inline const DisplayConfig kDisplayConfig;

// The centre (cx, cy) of the landscape content area, in content points: where full-screen
// pictures and the screens' layouts are centred.
inline constexpr engine::Point kContentCentre{240, 160};

struct AppConfig {
    // "all": the child chooses on the language screen at every start; a code ("dk", "no", "se",
    // "nl") fixes the language and skips that screen.
    std::string language = "all";
    // Replaces the clock seed of the first frame (reproducible runs).
    std::optional<unsigned> seed;
};

// This build's configuration with the command line's overrides (--language CODE, --seed N), which
// are taken out of `args`; the rest are the platform's. nullopt, with a message in `error`, when a
// value is missing or wrong.
std::optional<AppConfig> takeAppOptions(std::vector<std::string>& args, std::string& error);
// The lines of --help for those options.
std::string appOptionsUsage();
// The name and the content area (landscape) the platform opens for this app.
engine::AppIdentity appIdentity();

} // namespace app
