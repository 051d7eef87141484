// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/stand_in.h"

#include "app/frame/app.h"
#include "app/frame/utilities.h"
#include "engine/bitmap.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace app::components {

namespace {

std::shared_ptr<engine::Image> standInOf(std::shared_ptr<engine::Bitmap> picture, const std::string& path,
                                         double width, double height) {
    picture->path = path;
    auto image = engine::Image::create(std::move(picture), width, height);
    image->name = "stand-in";
    return image;
}

// An arrow pointing right on a transparent square: a shaft and a head that both taper to nothing
// at the square's edges, so that it reads at any size.
std::shared_ptr<engine::Bitmap> arrowPicture() {
    constexpr int kSide = 48;
    constexpr double kMid = kSide / 2.0;
    // All zero means fully transparent, so the loop has to write only the pixels of the arrow.
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kSide) * kSide * 4, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            // Measured at pixel centres, which makes the arrow symmetrical: rows 23 and 24 both
            // lie 0.5 from the middle line.
            const double px = x + 0.5, across = std::abs(y + 0.5 - kMid);
            // Covers columns 4 to 27 and rows 19 to 28.
            const bool shaft = px >= 4 && px < 28 && across <= 5;
            // The head narrows by 0.9 of a pixel on each side per column: at px 26.5 it reaches
            // 17.55 from the middle (rows 6 to 41), at 44.5 only 1.35 (rows 23 and 24). It starts
            // at 26, before the shaft ends at 28, so no gap opens between them.
            const bool head = px >= 26 && px <= 46 && across <= (46 - px) * 0.9;
            if (!shaft && !head) continue;
            // Rows lie one after another with four bytes a pixel: x 4, y 19 starts at (19 * 48 +
            // 4) * 4 = 3664.
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * kSide + x) * 4];
            p[0] = p[1] = p[2] = p[3] = 255;
        }
    return std::make_shared<engine::Bitmap>(kSide, kSide, std::move(rgba));
}

} // namespace

std::shared_ptr<engine::Image> newStandIn(const std::string& path, double width, double height) {
    // One pixel is enough, since the image is created at width x height whatever its bitmap
    // measures. Its alpha of 160 out of 255 is about 63 percent.
    return standInOf(std::make_shared<engine::Bitmap>(1, 1, std::vector<std::uint8_t>{255, 255, 255, 160}),
                     path, width, height);
}

std::shared_ptr<engine::Image> newImageOrStandIn(App& app, const std::string& path, double width,
                                                 double height, engine::Group& parent) {
    if (auto image = app.rt().newImageRect(path, width, height, &parent)) return image;
    auto standIn = newStandIn(path, width, height);
    parent.insert(standIn);
    return standIn;
}

std::shared_ptr<engine::Image> newImageAtOriginalSizeOrStandIn(App& app, const std::string& path,
                                                               engine::Group& parent) {
    if (auto image = newImageAtOriginalSize(app, path, &parent)) return image;
    auto standIn = newStandIn(path, kStandInSide, kStandInSide);
    parent.insert(standIn);
    return standIn;
}

std::shared_ptr<engine::Image> newArrowStandIn(const std::string& path, double angle, double side) {
    auto arrow = standInOf(arrowPicture(), path, side, side);
    // An angle of 90, up, becomes a rotation of -90, which turns the right-pointing arrow a
    // quarter anticlockwise.
    arrow->rotation = -angle; // the display turns clockwise, angles count anticlockwise
    return arrow;
}

std::shared_ptr<engine::Rect> newModalCover(engine::Group& layer, double x, double y, double width,
                                            double height, std::function<bool(engine::TouchEvent&)> onTouch) {
    auto cover = engine::Rect::create(width, height);
    cover->x = x;
    cover->y = y;
    cover->fill = {0, 0, 0, 1};
    cover->isVisible = false;
    // Needed beside isVisible = false: the cover has to catch touches while it is not drawn.
    cover->isHitTestable = true;
    cover->name = "modal cover";
    cover->addTouchListener(std::move(onTouch));
    // A tap reaches the objects that listen for taps on its own way, past any touch listener.
    cover->addTapListener([](engine::TapEvent&) { return true; });
    layer.insert(cover);
    return cover;
}

} // namespace app::components
