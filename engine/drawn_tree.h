// SPDX-License-Identifier: GPL-3.0-or-later
// What the screen shows, object by object: every display object drawn in a frame, bottom to top in
// drawing order, with its box on screen. The script's `dump` writes it to the trace, so that a
// program can play the app by sight: find a picture, tap its centre.
#pragma once
#include "engine/json.h"

namespace engine {

class Group;
class VideoView;

// An array with one record per drawn object, the video view last (it is drawn above everything):
//   kind      "image" (a picture or a frame of a sheet), "sprite", "rect" or "video"
//   path      the picture's file as the app named it, relative to the asset folder, without the
//             @2/@4 of the variant read; for a sheet frame and a sprite the sheet's picture, and
//   frame     the frame of the sheet shown (from 1)
//   x, y      the centre of its axis-aligned box on screen, and w, h the box's size, all in
//             content points (the 480 x 320 area, whatever the window's size and margins)
//   rotation  degrees clockwise as drawn, its groups' included, from -180 to 180
//   alpha     as drawn, its groups' included
//   mask      the file of the mask that cuts it: its own, else that of the nearest group above
//   name      the name the app gave it, when that is not just the picture's path
// Left out, as the renderer leaves them out: hidden objects, fully transparent ones, and whatever
// lies in a hidden or fully transparent group. Groups draw nothing of their own and are not listed.
// Objects outside the screen are listed; their boxes say where they are.
Json drawnObjects(const Group& stage, const VideoView& video);

} // namespace engine
