// SPDX-License-Identifier: GPL-3.0-or-later
// Writes small media files for the sdl audio and video tests at test time, with FFmpeg's own
// encoders: an MP4 (H.264 + AAC) whose pictures are numbered by their colour, and tones.
#pragma once
#include <cstdint>
#include <string>

namespace testmedia {

struct ClipOptions {
    int width = 64, height = 36;
    int fps = 25;
    int frames = 25;
    bool sound = true; // an AAC track as long as the pictures
    bool busy = false; // moving, noisy pictures (for benchmarks) instead of flat numbered ones
};

// The flat colour of picture n in a clip that is not busy; pictureNumber reads it back from a
// decoded red value (n < 25).
struct Rgb {
    int r, g, b;
};
Rgb pictureColour(int n);
int pictureNumber(std::uint8_t red);

// A fresh folder under the system's temporary folder, for one test suite's files.
std::string makeTempDir(const std::string& prefix);

// Each returns "" on success, else why it failed.
std::string writeClip(const std::string& file, const ClipOptions& options);
// A sine tone; the container and codec follow the extension (".mp3", ".wav", ...).
std::string writeTone(const std::string& file, double seconds, double hz = 440);

} // namespace testmedia
