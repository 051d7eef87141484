// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/sdl/media/clip_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <numbers>
#include <vector>

namespace testmedia {

namespace {

// Writes small media files for tests: an MP4 of generated pictures with an optional sine tone, or
// a file with sound alone. Both writers take the same path: make the container, set up the
// encoders, open the file, write the header, send frames, drain the encoders and write the
// trailer. FFmpeg needs that order, since the header describes the streams and the trailer closes
// off the packets. Errors travel as text, and an empty string means success.
constexpr int kRate = 44100;

std::string avError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

struct Output {
    AVFormatContext* format = nullptr;
    ~Output() {
        // The file handle is set only once avio_open has succeeded, so a writer that returns early
        // gets here without one.
        if (format && format->pb) avio_closep(&format->pb);
        avformat_free_context(format);
    }
};

// One encoder and its stream; encoded packets go straight to the muxer.
struct Track {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    AVFrame* frame = nullptr;
    AVPacket* packet = av_packet_alloc();
    ~Track() {
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
    }

    // Passes one frame to the encoder and writes out whatever packets are ready, which may be none
    // or several. A null input tells the encoder that no more frames follow, and it then gives up
    // the ones it was holding back.
    int send(AVFormatContext* format, const AVFrame* input) {
        int r = avcodec_send_frame(codec, input);
        if (r < 0) return r;
        while ((r = avcodec_receive_packet(codec, packet)) == 0) {
            // Without a duration the muxer's edit list would cut the last picture off.
            if (packet->duration == 0 && codec->codec_type == AVMEDIA_TYPE_VIDEO) packet->duration = 1;
            // The encoder counts in its own time base, but writing the header may have given the
            // stream another one.
            av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
            packet->stream_index = stream->index;
            if ((r = av_interleaved_write_frame(format, packet)) < 0) return r;
        }
        // EAGAIN means the encoder wants another frame and EOF that it is fully drained; both are
        // the normal way out of the loop.
        return r == AVERROR(EAGAIN) || r == AVERROR_EOF ? 0 : r;
    }
};

std::string open(Track& t, AVFormatContext* format, const AVCodec* codec) {
    t.stream = avformat_new_stream(format, nullptr);
    // This has to be set before the encoder opens. Containers such as MP4 keep the codec's setup
    // data in the file header and not in the packets.
    if (format->oformat->flags & AVFMT_GLOBALHEADER) t.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    int r = avcodec_open2(t.codec, codec, nullptr);
    if (r < 0) return std::string("cannot open encoder ") + codec->name + ": " + avError(r);
    // Copied after opening, because the encoder fills in its setup data only then.
    avcodec_parameters_from_context(t.stream->codecpar, t.codec);
    t.stream->time_base = t.codec->time_base;
    t.frame = av_frame_alloc();
    return "";
}

std::string addVideo(Track& t, AVFormatContext* format, const ClipOptions& o) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_H264);
    if (!codec) return "no H.264 encoder in this FFmpeg";
    t.codec = avcodec_alloc_context3(codec);
    t.codec->width = o.width;
    t.codec->height = o.height;
    t.codec->time_base = {1, o.fps};
    t.codec->framerate = {o.fps, 1};
    t.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    t.codec->gop_size = 12;
    t.codec->max_b_frames = 2; // reordered pictures, as in real videos
    // Private options differ between encoders. The result is not checked, so an encoder that lacks
    // this one carries on with its defaults.
    av_opt_set(t.codec->priv_data, "preset", "veryfast", 0);
    if (!o.busy) av_opt_set(t.codec->priv_data, "crf", "12", 0); // keeps the numbering colours
    std::string error = open(t, format, codec);
    if (!error.empty()) return error;
    t.frame->format = AV_PIX_FMT_YUV420P;
    t.frame->width = o.width;
    t.frame->height = o.height;
    return av_frame_get_buffer(t.frame, 0) < 0 ? "out of memory" : "";
}

std::string addAudio(Track& t, AVFormatContext* format, const AVCodec* codec) {
    if (!codec) return "no encoder for the sound";
    t.codec = avcodec_alloc_context3(codec);
    t.codec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    t.codec->sample_rate = kRate;
    av_channel_layout_default(&t.codec->ch_layout, 2);
    t.codec->bit_rate = 128000;
    t.codec->time_base = {1, kRate};
    std::string error = open(t, format, codec);
    if (!error.empty()) return error;
    t.frame->format = t.codec->sample_fmt;
    t.frame->sample_rate = kRate;
    av_channel_layout_copy(&t.frame->ch_layout, &t.codec->ch_layout);
    // The frame size is known only once the encoder is open. Zero means it takes any number of
    // samples, and then 1024 are used.
    t.frame->nb_samples = t.codec->frame_size > 0 ? t.codec->frame_size : 1024;
    return av_frame_get_buffer(t.frame, 0) < 0 ? "out of memory" : "";
}

// Sine samples in whatever format the encoder takes, converted from interleaved floats.
class ToneSource {
public:
    // Reads the format and layout from the track's encoder, so addAudio must have succeeded first.
    // The rate is the same on both sides, so samples are converted one for one and none stay
    // behind in the converter.
    ToneSource(const Track& t, double hz) : hz_(hz) {
        AVChannelLayout stereo;
        av_channel_layout_default(&stereo, 2);
        swr_alloc_set_opts2(&swr_, &t.codec->ch_layout, t.codec->sample_fmt, kRate, &stereo,
                            AV_SAMPLE_FMT_FLT, kRate, 0, nullptr);
        swr_init(swr_);
    }
    ~ToneSource() { swr_free(&swr_); }
    // Fills the frame with the next `samples` samples (the rest of the frame stays as it was).
    void fill(AVFrame* frame, int samples) {
        // The encoder may still hold a reference to the last buffer; this gives the frame a fresh
        // one if so.
        av_frame_make_writable(frame);
        std::vector<float> in(static_cast<std::size_t>(samples) * 2);
        for (int i = 0; i < samples; ++i, ++n_)
            in[2 * i] = in[2 * i + 1] =
                static_cast<float>(0.3 * std::sin(2 * std::numbers::pi * hz_ * n_ / kRate));
        const std::uint8_t* src = reinterpret_cast<const std::uint8_t*>(in.data());
        swr_convert(swr_, frame->data, samples, &src, samples);
        frame->nb_samples = samples;
        // The time stamp is the index of the frame's first sample. n_ runs on across calls, which
        // also keeps the sine free of jumps: after a first call with 1024 samples the second frame
        // starts at 1024.
        frame->pts = n_ - samples;
    }
    std::int64_t written() const { return n_; }

private:
    double hz_;
    SwrContext* swr_ = nullptr;
    std::int64_t n_ = 0;
};

void drawPicture(std::vector<std::uint8_t>& rgba, const ClipOptions& o, int n) {
    // Seeded from the picture number, so the same picture comes out the same on each run.
    std::uint32_t noise = 12345u + static_cast<std::uint32_t>(n);
    for (int y = 0; y < o.height; ++y)
        for (int x = 0; x < o.width; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * o.width + x) * 4];
            if (o.busy) {
                noise = noise * 1664525u + 1013904223u;
                // The top four bits give 0 to 15, so the grain lies between -8 and 7. Sums outside
                // a byte wrap round: 255 + 7 is stored as 6.
                const int grain = static_cast<int>(noise >> 28) - 8;
                p[0] = static_cast<std::uint8_t>(((x + 3 * n) & 255) + grain);
                p[1] = static_cast<std::uint8_t>(((2 * y + n) & 255) - grain);
                p[2] = static_cast<std::uint8_t>((((x / 16) ^ (y / 16)) * 32 + 5 * n) & 255);
            } else {
                const Rgb c = pictureColour(n);
                p[0] = static_cast<std::uint8_t>(c.r);
                p[1] = static_cast<std::uint8_t>(c.g);
                p[2] = static_cast<std::uint8_t>(c.b);
            }
            p[3] = 255;
        }
}

} // namespace

std::string makeTempDir(const std::string& prefix) {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces the X's in place, so the pattern then holds the real name. An empty string
    // means failure, and removing the directory is left to the caller.
    return mkdtemp(pattern.data()) ? pattern : std::string();
}

// Colours repeat after 25 pictures: picture 27 has red 20 and green 230, just like picture 2.
Rgb pictureColour(int n) {
    return {10 * (n % 25), 250 - 10 * (n % 25), 60};
}

// Undoes the red of pictureColour, giving the number modulo 25. Rounding absorbs coding errors of
// up to 4 either way: 16 to 24 all read as 2.
int pictureNumber(std::uint8_t red) {
    return static_cast<int>(std::lround(red / 10.0));
}

std::string writeClip(const std::string& file, const ClipOptions& o) {
    // Declared before the tracks so that it is destroyed after them; the streams they point to
    // belong to its context.
    Output out;
    int r = avformat_alloc_output_context2(&out.format, nullptr, "mp4", file.c_str());
    if (r < 0) return avError(r);
    Track video, audio;
    std::string error = addVideo(video, out.format, o);
    if (error.empty() && o.sound) error = addAudio(audio, out.format, avcodec_find_encoder(AV_CODEC_ID_AAC));
    if (!error.empty()) return error;
    // Opened only after the encoders are set up, so a missing encoder leaves no empty file behind.
    if ((r = avio_open(&out.format->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0) return avError(r);
    if ((r = avformat_write_header(out.format, nullptr)) < 0) return avError(r);

    SwsContext* sws = sws_getContext(o.width, o.height, AV_PIX_FMT_RGBA, o.width, o.height,
                                     AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
    std::unique_ptr<ToneSource> tone;
    if (o.sound) tone = std::make_unique<ToneSource>(audio, 440);
    // The sound lasts as long as the pictures: 50 frames at 25 fps make 88200 samples.
    const std::int64_t totalSamples = static_cast<std::int64_t>(o.frames) * kRate / o.fps;
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(o.width) * o.height * 4);
    int picture = 0;
    while (r >= 0 && (picture < o.frames || (tone && tone->written() < totalSamples))) {
        // Whichever track is behind goes next, so the file comes out interleaved.
        const bool soundNext =
            tone && tone->written() < totalSamples &&
            (picture >= o.frames || tone->written() * o.fps < static_cast<std::int64_t>(picture) * kRate);
        // Cross multiplying compares the times in whole numbers. At 25 fps picture 0 goes first,
        // then two blocks of 1024 samples (25600 is below 44100, 51200 is not), then picture 1.
        if (soundNext) {
            const int n = static_cast<int>(
                std::min<std::int64_t>(audio.codec->frame_size > 0 ? audio.codec->frame_size : 1024,
                                       totalSamples - tone->written()));
            tone->fill(audio.frame, n);
            r = audio.send(out.format, audio.frame);
        } else {
            drawPicture(rgba, o, picture);
            // With reordered pictures the encoder keeps earlier frames waiting; drawing into a
            // shared buffer would change them.
            av_frame_make_writable(video.frame);
            const std::uint8_t* src[1] = {rgba.data()};
            const int stride[1] = {o.width * 4};
            sws_scale(sws, src, stride, 0, o.height, video.frame->data, video.frame->linesize);
            video.frame->pts = picture++;
            r = video.send(out.format, video.frame);
        }
    }
    sws_freeContext(sws);
    // Without this drain the pictures still held for reordering would be missing from the end of
    // the clip.
    if (r >= 0) r = video.send(out.format, nullptr);
    if (r >= 0 && tone) r = audio.send(out.format, nullptr);
    if (r >= 0) r = av_write_trailer(out.format);
    return r < 0 ? avError(r) : "";
}

std::string writeTone(const std::string& file, double seconds, double hz) {
    Output out;
    // With no format name given, FFmpeg picks the container from the file name's ending, and the
    // container's default sound codec is used below.
    int r = avformat_alloc_output_context2(&out.format, nullptr, nullptr, file.c_str());
    if (r < 0) return avError(r);
    Track audio;
    std::string error = addAudio(audio, out.format, avcodec_find_encoder(out.format->oformat->audio_codec));
    if (!error.empty()) return error;
    if ((r = avio_open(&out.format->pb, file.c_str(), AVIO_FLAG_WRITE)) < 0) return avError(r);
    if ((r = avformat_write_header(out.format, nullptr)) < 0) return avError(r);
    ToneSource tone(audio, hz);
    const auto total = static_cast<std::int64_t>(seconds * kRate);
    // Kept aside because fill overwrites nb_samples, and the last block may be shorter.
    const int frameSize = audio.frame->nb_samples;
    while (r >= 0 && tone.written() < total) {
        tone.fill(audio.frame, static_cast<int>(std::min<std::int64_t>(frameSize, total - tone.written())));
        r = audio.send(out.format, audio.frame);
    }
    if (r >= 0) r = audio.send(out.format, nullptr);
    if (r >= 0) r = av_write_trailer(out.format);
    return r < 0 ? avError(r) : "";
}

} // namespace testmedia
