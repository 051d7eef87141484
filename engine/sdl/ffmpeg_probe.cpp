// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/ffmpeg_probe.h"

#include <filesystem>

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// Reads a file's stream list and duration without decoding it for playback. The result stays empty
// unless the file opens, its streams can be read and one of them is sound or video.
std::optional<MediaInfo> probeMediaWithFfmpeg(const std::string& file) {
    // A static initialiser runs once, on the first call; the log level it sets holds for FFmpeg in
    // the whole process.
    static const bool quiet = (av_log_set_level(AV_LOG_FATAL), true);
    (void)quiet;
    // Only a regular file: a FIFO would block the open, a device would be read without end.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    AVFormatContext* ctx = nullptr;
    if (avformat_open_input(&ctx, file.c_str(), nullptr, nullptr) < 0) return std::nullopt;
    std::optional<MediaInfo> out;
    if (avformat_find_stream_info(ctx, nullptr) >= 0) {
        MediaInfo info;
        for (unsigned i = 0; i < ctx->nb_streams; ++i) {
            const AVCodecParameters* par = ctx->streams[i]->codecpar;
            if (par->codec_type == AVMEDIA_TYPE_AUDIO) info.hasAudio = true;
            if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
                info.hasVideo = true;
                info.videoWidth = par->width;
                info.videoHeight = par->height;
            }
        }
        // AV_TIME_BASE is a million ticks a second, so 2500000 gives 2500 ms. An unknown duration
        // leaves the field's default.
        if (ctx->duration != AV_NOPTS_VALUE && ctx->duration > 0)
            info.durationMs = static_cast<double>(ctx->duration) * 1000.0 / AV_TIME_BASE;
        if (info.hasAudio || info.hasVideo) out = info;
    }
    avformat_close_input(&ctx);
    return out;
}

} // namespace engine
