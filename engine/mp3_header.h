// SPDX-License-Identifier: GPL-3.0-or-later
// How long an MP3 plays, from its first frame's Xing or Info header (what LAME and FFmpeg write):
// the frame count and the sample rate, with no decoder. To the microsecond, as FFmpeg gives it.
#pragma once
#include "engine/media_probe.h"

#include <cstdint>
#include <span>

namespace engine {

// The start of a file. nullopt when the bytes hold no such header (another kind of file, an MP3
// without one, a tag that carries a picture, a first frame beyond the bytes): a decoder must tell.
std::optional<MediaInfo> mp3InfoFromHeader(std::span<const std::uint8_t> start);

} // namespace engine
