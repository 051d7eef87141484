// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures that keep their function when their file cannot be had (missing, damaged, too large): a
// plain stand-in of the picture's size takes its place, so that a button can still be pressed and a
// bubble still chosen; and the cover of a modal layer, which holds the layer's touches by an area
// whether or not its pictures are there. Decoration gets no stand-in: it is left out.
#pragma once
#include "engine/display.h"
#include "engine/input.h"

#include <functional>
#include <memory>
#include <string>

namespace app {
class App;
}

namespace app::components {

// The side in points of the stand-in of a picture whose size nothing tells: about what a small
// child's fingertip covers, a little larger than the app's round buttons (41 x 42).
inline constexpr double kStandInSide = 60;

// A plain, half-transparent white picture of width x height points, named "stand-in", in no group
// yet; its picture carries the path it stands in for, so that a dump of the screen names it.
std::shared_ptr<engine::Image> newStandIn(const std::string& path, double width, double height);

// The picture at width x height points, or its stand-in of that size; added to parent.
std::shared_ptr<engine::Image> newImageOrStandIn(App& app, const std::string& path, double width,
                                                 double height, engine::Group& parent);

// The picture at the size of its file, or a stand-in kStandInSide square; added to parent.
std::shared_ptr<engine::Image> newImageAtOriginalSizeOrStandIn(App& app, const std::string& path,
                                                               engine::Group& parent);

// A white arrow of side x side points that points at the angle (degrees, 0 to the right, 90 up),
// named "stand-in" and carrying the path of the picture that would have shown the direction.
std::shared_ptr<engine::Image> newArrowStandIn(const std::string& path, double angle, double side);

// The area a modal layer holds, width x height centred on (x, y), added to the layer on top of
// what it holds so far: every touch that lands on it goes to onTouch, and every tap stops there,
// drawn or not. Unseen; shown, it is a black backdrop in place of a picture that is missing.
std::shared_ptr<engine::Rect> newModalCover(engine::Group& layer, double x, double y, double width,
                                            double height, std::function<bool(engine::TouchEvent&)> onTouch);

} // namespace app::components
