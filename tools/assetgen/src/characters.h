// SPDX-License-Identifier: GPL-3.0-or-later
// The animated characters: the dolphin, Dira, Zidar and the home screen's fish, drawn in one
// pose each; the sheets call them once per frame.
#pragma once

#include "canvas.h"

#include <string>

namespace assetgen {

struct Pose {
    float eye = 1;   // 1 open, 0 closed
    float mouth = 0; // 0 shut, 1 wide open (talking)
    float smile = 0; // 0 neutral, 1 big smile
    float swing = 0; // -1..1: tail flap, arm wave, fin stroke
    float bob = 0;   // vertical offset in the character's own units
    float tilt = 0;  // degrees
};

// Each draws into a box of 100 x 100 units centred on (cx, cy), scaled to size points.
void drawDolphin(Canvas& c, float cx, float cy, float size, const Pose& p);
void drawDira(Canvas& c, float cx, float cy, float size, const Pose& p);
void drawZidar(Canvas& c, float cx, float cy, float size, const Pose& p);
// Fish face left; kind is blue-fish, fat-fish, green-fish2 or green-fish.
void drawFish(Canvas& c, const std::string& kind, float cx, float cy, float size, float phase);

} // namespace assetgen
