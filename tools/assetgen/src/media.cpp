// SPDX-License-Identifier: GPL-3.0-or-later
// Speech through espeak-ng and the song videos through ffmpeg.
#include "art.h"
#include "characters.h"
#include "process.h"
#include "util.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace assetgen {

namespace {
// Runs espeak-ng and ffmpeg to make spoken MP3s, song videos as MP4, and WebM copies of those
// videos. Speech and song sound first go to a WAV in the temporary folder, which ffmpeg reads and
// which is removed afterwards. Video frames never touch the disk: they are drawn one by one and
// piped to ffmpeg as raw pixels. The fields taken from the raw entry rely on the checks made by
// parseManifest.
std::string tmpName(const std::string& tmpDir, const std::string& file, const char* ext) {
    // Unique per output file, so parallel jobs never share a temporary.
    std::string base = fs::path(file).filename().string();
    return (fs::path(tmpDir) / (base + ext)).string();
}
} // namespace

void makeSpeech(const Entry& e, const Manifest& m, const std::string& file, const std::string& tmpDir) {
    std::string lang = e.raw["lang"], speaker = e.raw["speaker"];
    const auto& voice = m.languages.at(lang);
    const auto& who = m.speakers.at(speaker);
    std::string wav = tmpName(tmpDir, file, ".wav");
    // The voice is the language's voice and the speaker's variant joined by a plus: "en" and "m1"
    // give "en+m1". A speaker that leaves out variant, pitch or speed gets m1, 50 or 160.
    runProgram({"espeak-ng", "-v",
                voice.at("voice").get<std::string>() + "+" + who.value("variant", std::string("m1")), "-p",
                std::to_string(who.value("pitch", 50)), "-s", std::to_string(who.value("speed", 160)), "-w",
                wav, e.raw["text"].get<std::string>()});
    // Encodes the WAV as mono MP3 with 0.15 s of silence added at the end. The format is given
    // outright, so ffmpeg needn't guess it from the output name.
    runProgram({"ffmpeg",
                "-nostdin",
                "-hide_banner",
                "-loglevel",
                "error",
                "-y",
                "-i",
                wav,
                "-af",
                "apad=pad_dur=0.15",
                "-ar",
                std::to_string(kSampleRate),
                "-ac",
                "1",
                "-c:a",
                "libmp3lame",
                "-b:a",
                "64k",
                "-fflags",
                "+bitexact",
                "-map_metadata",
                "-1",
                "-f",
                "mp3",
                file});
    fs::remove(wav);
}

void makeVideo(const Entry& e, const Manifest& m, const std::string& file, const std::string& tmpDir) {
    (void)m;
    std::string lang = e.raw["lang"], pkg = e.raw["package"];
    // The ratio is tested in whole numbers, with a slack of one pixel of width. At height 100 the
    // exact width is about 218.5: 218 passes (5886 against 5900, 14 apart), but 217 fails (5859,
    // 41 apart).
    if (std::abs(e.width * 27 - e.height * 59) > 27)
        throw std::runtime_error("a video must be 59:27 (width = height x 59 / 27)");
    // The sound track is the language's song, synthesised again so the video needs no other entry.
    Entry song;
    song.kind = "song";
    static const std::map<std::string, std::string> tunes{{"bear", "bear_went_over_the_mountain"},
                                                          {"forest", "frere_jacques"},
                                                          {"spider", "itsy_bitsy_spider"},
                                                          {"star", "twinkle_twinkle"}};
    // A package without a tune here makes at() throw std::out_of_range, before any sound is
    // written.
    song.art = tunes.at(pkg);
    song.raw = {{"lang", lang}};
    auto samples = synthSong(song);
    std::string wav = tmpName(tmpDir, file, ".wav");
    writeWav(samples, wav);
    const int fps = 10, w = e.width, h = e.height;
    // Rounded up so that the picture lasts at least as long as the sound: 12.34 s gives 124
    // frames, or 12.4 s.
    int frames = static_cast<int>(std::ceil(samples.size() / static_cast<float>(kSampleRate) * fps));

    // The still part: the package's scene; on it, the package's motifs dance and a ball bounces
    // along the bottom like a sing-along cursor.
    Canvas backdrop(w, h, 1);
    drawScene(backdrop, pkg, 2, 0, 0, static_cast<float>(w), static_cast<float>(h));
    backdrop.fill(rect(0, 0, static_cast<float>(w), static_cast<float>(h)), withAlpha(hex("#ffffff"), 0.35f));
    // Raw video has no header, so pixel format, size and rate must stand before the pipe's -i. The
    // pipe is input 0 and the WAV input 1, as the two -map options expect. At 10 frames a second,
    // -g 50 puts key frames at most 5 s apart, and +faststart moves the index to the front so
    // playback can begin before the whole file has arrived.
    runProgram({"ffmpeg",       "-nostdin",
                "-hide_banner", "-loglevel",
                "error",        "-y",
                "-f",           "rawvideo",
                "-pix_fmt",     "rgb24",
                "-s",           std::to_string(w) + "x" + std::to_string(h),
                "-r",           std::to_string(fps),
                "-i",           "pipe:0",
                "-i",           wav,
                "-map",         "0:v",
                "-map",         "1:a",
                "-c:v",         "libx264",
                "-preset",      "veryfast",
                "-tune",        "animation",
                "-crf",         "26",
                "-pix_fmt",     "yuv420p",
                "-threads",     "1",
                "-g",           "50",
                "-c:a",         "aac",
                "-b:a",         "96k",
                "-shortest",    "-fflags",
                "+bitexact",    "-flags:v",
                "+bitexact",    "-flags:a",
                "+bitexact",    "-map_metadata",
                "-1",           "-movflags",
                "+faststart",   "-f",
                "mp4",          file},
               [&](const auto& write) {
                   for (int i = 0; i < frames; ++i) {
                       // Movement depends only on the frame number, not on a clock, so drawing
                       // speed has no effect on the result.
                       float t = static_cast<float>(i) / fps;
                       Canvas c(w, h, 1);
                       c.drawCanvas(backdrop, 0, 0);
                       for (int k = 0; k < motifCount(); ++k) {
                           // The motifs stand at 14%, 38%, 62% and 86% of the width. The absolute
                           // sine makes each one hop up to 12% of the height, and k * 0.8 keeps
                           // them out of step.
                           float x = w * (0.14f + 0.24f * k),
                                 y = h * 0.45f - std::abs(std::sin(t * 2.2f + k * 0.8f)) * h * 0.12f;
                           c.push();
                           c.translate(x, y);
                           c.rotate(std::sin(t * 1.7f + k) * 12);
                           drawMotif(c, pkg, k + 1, 0, 0, h * (0.34f + 0.06f * std::sin(t * 3 + k)));
                           c.pop();
                       }
                       // Runs from 0 to just under 1: with 124 frames the last one is at 123/124.
                       float progress = t * fps / frames;
                       c.fill(roundRect(10, h - 16.0f, w - 20.0f, 8, 4), withAlpha(hex("#000000"), 0.25f));
                       c.fill(roundRect(10, h - 16.0f, (w - 20.0f) * progress, 8, 4), hex("#ff7043"));
                       // The ball sits above the right end of the filled bar and hops up to 16
                       // pixels, 1.7 times a second.
                       float bx = 10 + (w - 20) * progress,
                             by = h - 24 - std::abs(std::sin(t * kPi * 1.7f)) * 16;
                       c.fill(circle(bx, by, 6), hex("#ffeb3b"));
                       c.stroke(circle(bx, by, 6), 1.5f, hex("#e65100"));
                       auto rgb = c.rgb24();
                       // Each frame must be exactly w x h x 3 bytes, since ffmpeg splits the
                       // stream by size alone.
                       write(rgb.data(), rgb.size());
                   }
               });
    fs::remove(wav);
}

// Reads the finished MP4, so makeVideo has to run first. The sound is encoded again because WebM
// doesn't hold AAC, and a video bit rate of 0 lets -crf alone set the quality.
void makeWebmCopy(const std::string& video, const std::string& file) {
    // One thread and the bit-exact flags keep the copy the same from run to run, as the MP4 is.
    runProgram({"ffmpeg",    "-nostdin",  "-hide_banner",  "-loglevel",  "error",     "-y",
                "-i",        video,       "-c:v",          "libvpx-vp9", "-deadline", "realtime",
                "-cpu-used", "8",         "-row-mt",       "0",          "-threads",  "1",
                "-b:v",      "0",         "-crf",          "40",         "-c:a",      "libopus",
                "-b:a",      "64k",       "-fflags",       "+bitexact",  "-flags:v",  "+bitexact",
                "-flags:a",  "+bitexact", "-map_metadata", "-1",         "-f",        "webm",
                file});
}

} // namespace assetgen
