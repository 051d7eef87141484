// SPDX-License-Identifier: GPL-3.0-or-later
// The asset manifest: every file of the pack, with its kind, size in points and how to make it.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace assetgen {

struct Entry {
    std::string path; // the app's relative path, e.g. images/hud/back-button.png
    std::string kind; // image, jpeg, mask, sheet, font, sound, song, speech, video
    std::string art;  // which painter or synthesiser makes it (empty for speech)
    int width = 0;    // size in points (pictures), pixels (videos)
    int height = 0;
    nlohmann::json params = nlohmann::json::object();
    nlohmann::json raw; // the whole entry as written
};

struct Manifest {
    nlohmann::json languages; // code -> {voice}
    nlohmann::json speakers;  // dolphin/dira -> {variant, pitch, speed}
    std::vector<Entry> entries;
};

// Reads and checks the manifest; throws std::runtime_error naming the bad entry.
Manifest loadManifest(const std::string& file);
Manifest parseManifest(const nlohmann::json& doc);

bool isPicture(const std::string& kind); // has @2 and @4 variants
// "images/a.png" + "@2" -> "images/a@2.png"
std::string variantPath(const std::string& path, const std::string& suffix);
// "images/a.mp4" -> "images/a.webm": the copy of a video for browsers that play no H.264.
std::string webmCopyPath(const std::string& videoPath);
// Every file an entry produces (variants, sheet modules and a video's WebM copy included).
std::vector<std::string> outputsOf(const Entry& e);

inline const std::vector<std::string> kVariantSuffixes{"", "@2", "@4"};

} // namespace assetgen
