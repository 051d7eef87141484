// SPDX-License-Identifier: GPL-3.0-or-later
// The media module's video decoder: FFmpeg's demuxers and codecs, libswscale's RGBA and
// libswresample's conversion to the mixer's samples, behind MediaDecoder.
#pragma once
#include "engine/sdl/media_decoder.h"

namespace engine {

std::optional<MediaDecoder::Streams> peekWithFfmpeg(const std::string& file, std::string& error);
std::unique_ptr<MediaDecoder> openWithFfmpeg(const std::string& file, const MediaAudioFormat* audio,
                                             std::string& error);

} // namespace engine
