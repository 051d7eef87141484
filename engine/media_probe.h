// SPDX-License-Identifier: GPL-3.0-or-later
// Reads how long a sound or video file plays, without decoding it whole: the app's own files (MP3s
// with a Xing or Info header, MP4s) by their headers, anything else by FFmpeg in the media module.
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

// An MP4 (or QuickTime) file's length from its movie header, its picture's size from its sample
// description: to the microsecond, as FFmpeg gives them. nullopt when the file is none, or holds
// what only a demuxer can say for sure (fragments, cover art, tracks of other kinds).
std::optional<MediaInfo> mp4InfoFromHeader(const std::string& file);

} // namespace engine
