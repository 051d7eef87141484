// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/ffmpeg_decoder.h"

#include <SDL_audio.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <thread>
#include <utility>

namespace engine {

namespace {

// Turns a media file into RGBA pictures and sound samples through FFmpeg, with DecoderState
// holding what the steps share. openWithFfmpeg builds that state; each step() then reads one
// packet, decode() feeds it to its codec, and receive() passes the frames on to convertPicture()
// or, by way of prepareResampler(), to resample(). Times come out in milliseconds from the file's
// start. Once the end is reached, seekToStart() must run before step() reads again. peekWithFfmpeg
// answers from the stream descriptions without building a decoder.
AVSampleFormat avSampleFormat(std::uint16_t sdlFormat) {
    switch (sdlFormat) {
    case AUDIO_S16SYS:
        return AV_SAMPLE_FMT_S16;
    case AUDIO_S32SYS:
        return AV_SAMPLE_FMT_S32;
    case AUDIO_F32SYS:
        return AV_SAMPLE_FMT_FLT;
    default:
        return AV_SAMPLE_FMT_NONE;
    }
}

// The best picture stream, leaving out cover art that an mp3 or m4a may carry as a "video".
int findVideo(AVFormatContext* format) {
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // No video stream (a negative index) and cover art both come back as -1, so callers need a
    // single test.
    if (index < 0 || (format->streams[index]->disposition & AV_DISPOSITION_ATTACHED_PIC)) return -1;
    return index;
}

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The caller owns the opened context. Null means that no decoder exists, the parameters were
// rejected or the codec would not open; a half-made context is freed here.
AVCodecContext* openCodec(AVStream* stream, int threads) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return nullptr;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx) return nullptr;
    // avcodec_open2 sets up the threads, so the count has to be in place before it.
    ctx->thread_count = threads;
    if (avcodec_parameters_to_context(ctx, stream->codecpar) < 0 || avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return nullptr;
    }
    ctx->pkt_timebase = stream->time_base;
    return ctx;
}

struct DecoderState {
    AVFormatContext* format = nullptr;
    AVCodecContext* video = nullptr;
    AVCodecContext* audio = nullptr;
    int videoIndex = -1, audioIndex = -1;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    SwsContext* sws = nullptr;
    // -1 matches no real setting, so the first picture sets the colour conversion.
    int swsColorspace = -1, swsRange = -1;

    SwrContext* swr = nullptr;
    MediaAudioFormat out;
    AVSampleFormat outFormat = AV_SAMPLE_FMT_NONE;
    AVChannelLayout outLayout{};
    int swrInFormat = -1, swrInRate = 0;
    AVChannelLayout swrInLayout{};
    double nextSoundMs = 0; // where the next samples start when a frame has no time stamp

    double originMs = 0; // the file's start time: every time stamp counts from here
    double frameMs = 40;
    double lastPictureMs = -1;
    bool eof = false;
    std::vector<std::vector<std::uint8_t>> spare;

    // This also runs when openWithFfmpeg gives up halfway: the FFmpeg free functions accept null,
    // so members not yet made need no test.
    ~DecoderState() {
        sws_freeContext(sws);
        swr_free(&swr);
        av_channel_layout_uninit(&outLayout);
        av_channel_layout_uninit(&swrInLayout);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&video);
        avcodec_free_context(&audio);
        avformat_close_input(&format);
    }

    // Scales stream ticks to milliseconds and takes off the file's start: 180000 ticks of 1/90000
    // s with originMs 500 give 2000 - 500 = 1500.
    double toMs(std::int64_t ts, AVRational timeBase) const {
        return ts * av_q2d(timeBase) * 1000.0 - originMs;
    }

    void convertPicture(std::vector<MediaPicture>& pictures) {
        const int w = frame->width, h = frame->height;
        // Gives back the same context while size and pixel format stay the same, else frees it and
        // makes another, so the old pointer must be replaced by the result.
        sws = sws_getCachedContext(sws, w, h, static_cast<AVPixelFormat>(frame->format), w, h,
                                   AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (!sws) return;
        // HD material is BT.709; unmarked material is taken as BT.601, as players do.
        const int colorspace =
            frame->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : frame->colorspace;
        const int range = frame->color_range == AVCOL_RANGE_JPEG ? 1 : 0;
        if (colorspace != swsColorspace || range != swsRange) {
            // The output is full range. Brightness 0 and 1 << 16 (1.0 in 16.16 fixed point) for
            // contrast and saturation leave the picture unadjusted.
            sws_setColorspaceDetails(sws, sws_getCoefficients(colorspace), range,
                                     sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);
            swsColorspace = colorspace;
            swsRange = range;
        }
        MediaPicture picture;
        if (!spare.empty()) {
            picture.rgba = std::move(spare.back());
            spare.pop_back();
        }
        // The cast comes first so that the product is computed in size_t. A 1920 x 1080 picture
        // takes 8294400 bytes; a recycled buffer of that size needs no new allocation.
        picture.rgba.resize(static_cast<std::size_t>(w) * h * 4);
        picture.width = w;
        picture.height = h;
        std::uint8_t* dst[4] = {picture.rgba.data(), nullptr, nullptr, nullptr};
        int dstStride[4] = {w * 4, 0, 0, 0};
        sws_scale(sws, frame->data, frame->linesize, 0, h, dst, dstStride);

        const AVRational timeBase = format->streams[videoIndex]->time_base;
        // Without a time stamp the picture follows the last one by one frame: after 120 ms, at 40
        // ms a frame, it gets 160. A negative lastPictureMs means there was none before, which
        // gives 0.
        picture.ptsMs = frame->best_effort_timestamp != AV_NOPTS_VALUE
                            ? toMs(frame->best_effort_timestamp, timeBase)
                            : (lastPictureMs < 0 ? 0 : lastPictureMs + frameMs);
        lastPictureMs = picture.ptsMs;
        pictures.push_back(std::move(picture));
    }

    // Keeps the resampler while the frame's format, rate and channel layout match what it was
    // built for, else builds one for the new input. False means the frame cannot be converted, and
    // receive() drops it.
    bool prepareResampler() {
        const bool same = swr && frame->format == swrInFormat && frame->sample_rate == swrInRate &&
                          av_channel_layout_compare(&frame->ch_layout, &swrInLayout) == 0;
        if (same) return true;
        swr_free(&swr);
        av_channel_layout_uninit(&swrInLayout);
        // Some streams give only a channel count; the usual layout for that count is taken then,
        // such as stereo for 2.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC)
            av_channel_layout_default(&swrInLayout, frame->ch_layout.nb_channels);
        else
            av_channel_layout_copy(&swrInLayout, &frame->ch_layout);
        swrInFormat = frame->format;
        swrInRate = frame->sample_rate;
        if (swr_alloc_set_opts2(&swr, &outLayout, outFormat, out.frequency, &swrInLayout,
                                static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                nullptr) < 0 ||
            swr_init(swr) < 0) {
            // With swr null, resample() does nothing and the next sound frame tries to build it
            // again.
            swr_free(&swr);
            return false;
        }
        return true;
    }

    // `input` null flushes what the resampler still holds.
    void resample(const AVFrame* input, std::vector<MediaSound>& sound) {
        if (!swr) return;
        const int inSamples = input ? input->nb_samples : 0;
        // An upper bound that includes samples still held from earlier input; the buffer is cut to
        // the number really made below.
        const int capacity = swr_get_out_samples(swr, inSamples);
        if (capacity <= 0) return;
        MediaSound chunk;
        chunk.samples.resize(static_cast<std::size_t>(capacity) * out.bytesPerFrame());
        // The formats avSampleFormat chooses are packed, so one output pointer is enough. Planar
        // input has a pointer per channel, hence extended_data.
        std::uint8_t* dst = chunk.samples.data();
        const int made =
            swr_convert(swr, &dst, capacity,
                        input ? const_cast<const std::uint8_t**>(input->extended_data) : nullptr, inSamples);
        if (made <= 0) return;
        chunk.samples.resize(static_cast<std::size_t>(made) * out.bytesPerFrame());
        chunk.ptsMs = nextSoundMs;
        if (input && input->best_effort_timestamp != AV_NOPTS_VALUE)
            chunk.ptsMs = toMs(input->best_effort_timestamp, format->streams[audioIndex]->time_base);
        // `made` counts samples per channel: 1024 at 48000 Hz last 21.33 ms, so a chunk at 100 ms
        // puts the next at 121.33 unless its frame has a time stamp.
        nextSoundMs = chunk.ptsMs + 1000.0 * made / out.frequency;
        sound.push_back(std::move(chunk));
    }

    // Takes frames until the codec wants more input, has ended or fails. Both codecs share the one
    // frame, so it is released after each use.
    void receive(AVCodecContext* codec, std::vector<MediaPicture>& pictures, std::vector<MediaSound>& sound) {
        while (avcodec_receive_frame(codec, frame) == 0) {
            if (codec == video)
                convertPicture(pictures);
            else if (prepareResampler())
                resample(frame, sound);
            av_frame_unref(frame);
        }
    }

    // A null packet tells the codec that its input has ended; receive() then gets the frames it
    // was holding back.
    void decode(AVCodecContext* codec, const AVPacket* pkt, std::vector<MediaPicture>& pictures,
                std::vector<MediaSound>& sound) {
        // A damaged packet costs its picture, not the video.
        if (avcodec_send_packet(codec, pkt) == AVERROR(EAGAIN)) {
            // The codec takes no packet while its output waits to be read. Emptying it makes room,
            // so the same packet is sent again rather than lost.
            receive(codec, pictures, sound);
            avcodec_send_packet(codec, pkt);
        }
        receive(codec, pictures, sound);
    }
};

// width() and height() use s.video unchecked: openWithFfmpeg returns a decoder only once the video
// codec is open.
class FfmpegDecoder final : public MediaDecoder {
public:
    bool hasAudio() const override { return s.audio != nullptr; }
    int width() const override { return s.video->width; }
    int height() const override { return s.video->height; }
    double frameMs() const override { return s.frameMs; }
    double durationMs() const override {
        // FFmpeg counts this duration in microseconds, so 12500000 becomes 12500 ms; 0 stands for
        // unknown.
        return s.format->duration == AV_NOPTS_VALUE ? 0 : s.format->duration / 1000.0;
    }
    bool step(std::vector<MediaPicture>& pictures, std::vector<MediaSound>& sound) override;
    bool seekToStart() override;
    void recycle(std::vector<std::uint8_t>&& buffer) override {
        // At most four buffers are kept for convertPicture(), which bounds the idle memory; a
        // further one is left with the caller.
        if (s.spare.size() < 4) s.spare.push_back(std::move(buffer));
    }

    DecoderState s;
};

} // namespace

std::optional<MediaDecoder::Streams> peekWithFfmpeg(const std::string& file, std::string& error) {
    AVFormatContext* format = nullptr;
    const int r = avformat_open_input(&format, file.c_str(), nullptr, nullptr);
    if (r < 0) {
        error = file + ": " + avError(r);
        return std::nullopt;
    }
    // MP4 and its kin name their codecs in the header; other containers may need a probe.
    int video = findVideo(format);
    if (video < 0 && avformat_find_stream_info(format, nullptr) >= 0) video = findVideo(format);
    std::optional<MediaDecoder::Streams> streams;
    if (video >= 0 && avcodec_find_decoder(format->streams[video]->codecpar->codec_id)) {
        streams.emplace();
        const int audio = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, video, nullptr, 0);
        // Sound counts only if a decoder for it exists, though it is not opened here, so opening
        // may still fail later.
        streams->sound = audio >= 0 && avcodec_find_decoder(format->streams[audio]->codecpar->codec_id);
    } else {
        error = file + (video >= 0 ? ": cannot decode its video" : ": no video stream");
    }
    // The codec parameters belong to the format context, so the lookups above have to come before
    // this.
    avformat_close_input(&format);
    return streams;
}

// A null `audio` asks for pictures only. On an early return `d` is destroyed, and DecoderState
// frees what was opened so far.
std::unique_ptr<MediaDecoder> openWithFfmpeg(const std::string& file, const MediaAudioFormat* audio,
                                             std::string& error) {
    auto d = std::make_unique<FfmpegDecoder>();
    DecoderState& s = d->s;
    int r = avformat_open_input(&s.format, file.c_str(), nullptr, nullptr);
    if (r < 0) {
        error = file + ": " + avError(r);
        return nullptr;
    }
    if ((r = avformat_find_stream_info(s.format, nullptr)) < 0) {
        error = file + ": " + avError(r);
        return nullptr;
    }
    s.videoIndex = findVideo(s.format);
    if (s.videoIndex < 0) {
        error = file + ": no video stream";
        return nullptr;
    }
    AVStream* videoStream = s.format->streams[s.videoIndex];
    // A few threads keep up with large pictures; more only add memory and start-up delay.
    const int threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
    s.video = openCodec(videoStream, threads);
    if (!s.video) {
        error = file + ": cannot decode its video";
        return nullptr;
    }
    if (audio && avSampleFormat(audio->sampleFormat) != AV_SAMPLE_FMT_NONE) {
        s.audioIndex = av_find_best_stream(s.format, AVMEDIA_TYPE_AUDIO, -1, s.videoIndex, nullptr, 0);
        if (s.audioIndex >= 0) s.audio = openCodec(s.format->streams[s.audioIndex], 1);
        // The reset index also lets the loop below discard the stream, and keeps step() from
        // sending packets to a null codec.
        if (!s.audio) s.audioIndex = -1; // plays silently rather than not at all
        s.out = *audio;
        s.outFormat = avSampleFormat(audio->sampleFormat);
        av_channel_layout_default(&s.outLayout, audio->channels);
    }
    // Only the chosen streams are demuxed into packets.
    for (unsigned i = 0; i < s.format->nb_streams; ++i)
        if (static_cast<int>(i) != s.videoIndex && static_cast<int>(i) != s.audioIndex)
            s.format->streams[i]->discard = AVDISCARD_ALL;

    // start_time is in microseconds: 500000 gives an origin of 500 ms.
    if (s.format->start_time != AV_NOPTS_VALUE) s.originMs = s.format->start_time / 1000.0;
    const AVRational rate = av_guess_frame_rate(s.format, videoStream, nullptr);
    // 30000/1001 pictures a second give 33.37 ms; with no usable rate the default of 40 ms stays.
    if (rate.num > 0 && rate.den > 0) s.frameMs = 1000.0 / av_q2d(rate);
    s.packet = av_packet_alloc();
    s.frame = av_frame_alloc();
    if (!s.packet || !s.frame) {
        error = "out of memory";
        return nullptr;
    }
    return d;
}

// One packet may yield no picture or several. The call that returns false can still add the last
// ones, so the caller must take the output before it stops.
bool FfmpegDecoder::step(std::vector<MediaPicture>& pictures, std::vector<MediaSound>& sound) {
    if (s.eof) return false;
    if (av_read_frame(s.format, s.packet) < 0) {
        // The end (or an unreadable rest, which ends the video the same way): drain the decoders.
        s.decode(s.video, nullptr, pictures, sound);
        // The order matters: the codec's last frames go through the resampler before its own tail
        // is flushed.
        if (s.audio) {
            s.decode(s.audio, nullptr, pictures, sound);
            s.resample(nullptr, sound);
        }
        s.eof = true;
        return false;
    }
    if (s.packet->stream_index == s.videoIndex)
        s.decode(s.video, s.packet, pictures, sound);
    else if (s.packet->stream_index == s.audioIndex)
        s.decode(s.audio, s.packet, pictures, sound);
    // The packet is reused for the next read, so its data must be released first.
    av_packet_unref(s.packet);
    return true;
}

bool FfmpegDecoder::seekToStart() {
    const std::int64_t start = s.format->start_time == AV_NOPTS_VALUE ? 0 : s.format->start_time;
    // Stream -1 means the position is in FFmpeg's global microseconds, the unit of start_time. If
    // this seek fails, the next one accepts a position anywhere up to the start.
    int r = av_seek_frame(s.format, -1, start, AVSEEK_FLAG_BACKWARD);
    if (r < 0) r = avformat_seek_file(s.format, -1, INT64_MIN, start, start, 0);
    // A drained codec takes no packets until it is flushed; this also drops frames left from
    // before the seek.
    avcodec_flush_buffers(s.video);
    if (s.audio) avcodec_flush_buffers(s.audio);
    swr_free(&s.swr); // rebuilt for the first frame, without the old tail
    s.nextSoundMs = 0;
    s.lastPictureMs = -1;
    s.eof = false;
    return r >= 0;
}

} // namespace engine
