// SPDX-License-Identifier: GPL-3.0-or-later
// What the generator can make: painters for pictures and sheets, synthesisers for sounds,
// and the tool drivers for speech and video.
#pragma once

#include "canvas.h"
#include "manifest.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace assetgen {

bool knownArt(const std::string& kind, const std::string& art);

// [SECTION] Pictures (image, jpeg, mask): drawn in points; the canvas carries the variant scale.
void paintPicture(Canvas& canvas, const Entry& e);

// Package motifs: index 1.. picks one of each package's pictures (bear face, honey pot, ...).
int motifCount();
void drawMotif(Canvas& c, const std::string& package, int index, float cx, float cy, float size);
// A busy scene of a package's motifs filling the rectangle (jigsaw, shapes, posters, videos).
void drawScene(Canvas& c, const std::string& package, int index, float x, float y, float w, float h);

// [SECTION] Sheets: the picture at every variant plus its sheet module(s).
struct SheetFrame {
    std::string name;
    int x = 0, y = 0, w = 0, h = 0;
    bool trimmed = false;
    int sourceX = 0, sourceY = 0, sourceW = 0, sourceH = 0;
};
struct SheetLayout {
    int contentW = 0, contentH = 0;
    std::vector<SheetFrame> frames; // in frame-number order; several may share a rectangle
};
SheetLayout sheetLayout(const Entry& e);
nlohmann::json sheetModule(const SheetLayout& layout, int factor = 1);
void makeSheet(const Entry& e, const std::string& outDir);

// [SECTION] Sounds
constexpr int kSampleRate = 44100;
std::vector<float> synthEffect(const std::string& art);
std::vector<float> synthSong(const Entry& e); // menu theme and the packages' songs
void encodeMp3(const std::vector<float>& samples, const std::string& file);
void writeWav(const std::vector<float>& samples, const std::string& file);
void makeSpeech(const Entry& e, const Manifest& m, const std::string& file, const std::string& tmpDir);
void makeVideo(const Entry& e, const Manifest& m, const std::string& file, const std::string& tmpDir);
// The same pictures and sound as VP9 and Opus in WebM, for browsers that play no H.264.
void makeWebmCopy(const std::string& video, const std::string& file);

} // namespace assetgen
