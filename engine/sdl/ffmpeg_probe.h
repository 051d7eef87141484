// SPDX-License-Identifier: GPL-3.0-or-later
// How long a sound or video plays, by FFmpeg's demuxers: any file one of them reads.
#pragma once
#include "engine/media_probe.h"

namespace engine {

// nullopt when the file is missing, is no regular file or no demuxer can read it.
std::optional<MediaInfo> probeMediaWithFfmpeg(const std::string& file);

} // namespace engine
