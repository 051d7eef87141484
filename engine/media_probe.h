// Reads how long a sound or video file plays, without decoding it whole.
#pragma once
#include <optional>
#include <string>

namespace engine {

struct MediaInfo {
    double durationMs = 0;
    bool hasAudio = false, hasVideo = false;
    int videoWidth = 0, videoHeight = 0;
};

// nullopt when the file is missing, is no regular file or no decoder can read it.
std::optional<MediaInfo> probeMedia(const std::string& file);

} // namespace engine
