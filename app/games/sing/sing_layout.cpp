// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/games/sing/sing_layout.h"

#include <algorithm>

namespace app::sing {

namespace {
// Turns the instrument table and the visible screen's edges into paths, instrument centres and the
// video's box; widths hang on a fixed middle, heights on the edges or frame height passed in.
constexpr double kCx = 240, kCy = 160;
constexpr double kPlaceStep = 80;

int rowLength(Row row) {
    return static_cast<int>(std::count_if(kInstruments.begin(), kInstruments.end(),
                                          [row](const Instrument& i) { return i.row == row; }));
}
} // namespace

std::string instrumentImagePath(const Instrument& instrument) {
    return std::string("images/sing/") + instrument.image + ".png";
}

engine::Point instrumentPosition(const Instrument& instrument, double top, double bottom) {
    const double n = rowLength(instrument.row);
    // Half the row's length is taken off so that the row's middle falls on kCx: four places run
    // from 240 - 1.5 * 80 = 120 to 360, three from 160 to 320.
    const double x = kCx + (instrument.place - n / 2 - 0.5) * kPlaceStep;
    const double y = instrument.row == Row::Top ? top + kRowHeight / 2 : bottom - kRowHeight / 2;
    return {x, y};
}

std::string songVideoPath(const std::string& language, const std::string& packageId) {
    return "images_" + language + "/sing/" + language + "-" + packageId + ".mp4";
}

VideoPlace videoPlace(double tvFrameHeight) {
    const double height = tvFrameHeight - 54;
    return {kCx + 1, kCy - 3, height * 59 / 27, height};
}

} // namespace app::sing
