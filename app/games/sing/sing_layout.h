// SPDX-License-Identifier: GPL-3.0-or-later
// The sing-along's layout, as plain data and arithmetic: the seven instruments in their two rows,
// the song video's file per language and package, and the video's box inside the TV frame.
#pragma once
#include "engine/geometry.h"

#include <array>
#include <string>

namespace app::sing {

enum class Row { Top, Bottom };

struct Instrument {
    const char* image; // "images/sing/<image>.png"
    const char* sound; // a shared effect
    Row row;
    int place; // from 1, left to right
};

inline constexpr std::array<Instrument, 7> kInstruments{{
    {"music-game-instrument-cowbell", "sfx_cowbell", Row::Top, 1},
    {"music-game-instrument-tamporine", "sfx_tambourine", Row::Top, 2},
    {"music-game-instrument-fart", "sfx_fart", Row::Top, 3},
    {"music-game-instrument-bigdrum", "sfx_drum", Row::Top, 4},
    {"music-game-instrument-kazoo", "sfx_kazoo", Row::Bottom, 1},
    {"music-game-instrument-bicycle-bell", "sfx_bicyclebell", Row::Bottom, 2},
    {"music-game-instrument-trumpet", "sfx_trumpet", Row::Bottom, 3},
}};

// The rows are strips 55 points high along the top and the bottom edge of the visible screen.
inline constexpr double kRowHeight = 55;

std::string instrumentImagePath(const Instrument& instrument);
// Where an instrument's centre lies, with `top` and `bottom` the visible screen's edges: the places
// of a row are 80 points apart, centred on the content's middle.
engine::Point instrumentPosition(const Instrument& instrument, double top, double bottom);

// "images_dk/sing/dk-bear.mp4" for Danish and the bear.
std::string songVideoPath(const std::string& language, const std::string& packageId);

// The video inside the TV frame: centred a point right of and 3 points above the content's middle,
// 54 points less high than the frame, at the video's own 59:27.
struct VideoPlace {
    double x = 0, y = 0; // centre
    double width = 0, height = 0;
};
VideoPlace videoPlace(double tvFrameHeight);

} // namespace app::sing
