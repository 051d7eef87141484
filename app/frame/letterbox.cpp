// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame/letterbox.h"

#include "app/frame/app.h"
#include "app/frame/jobs.h"

#include <algorithm>

namespace app {

// Works out how much of the window the backgrounds cover and hides the rest behind four black
// rectangles. The constructor puts the bars on the stage and fits them once; from then on a frame
// listener raises them when something else is on top and refits them when the window's pixel size
// changes. visibleOrigin() sets the limit at which the bars begin.
engine::Point visibleOrigin(const engine::ScreenMetrics& screen) {
    const double W = screen.content.width, H = screen.content.height;
    // Across, the limit is -(700 - 480) / 2 = -110: an originX of -150 gives -110, while -60 stays
    // -60. Down, it is -30.
    return {std::max(screen.originX, -(kBackdropSize.width - W) / 2),
            std::max(screen.originY, -(kBackdropSize.height - H) / 2)};
}

Letterbox::Letterbox(App& app) : app_(app), bars_(engine::Group::create()) {
    bars_->name = "letterbox";
    for (auto& bar : bar_) {
        bar = engine::Rect::create(0, 0);
        bar->name = "letterbox";
        bar->fill = {0, 0, 0, 1};
        // What lies under a bar is not on screen: nothing there may answer a finger.
        bar->addTouchListener([](engine::TouchEvent&) { return true; });
        bar->addTapListener([](engine::TapEvent&) { return true; });
        bars_->insert(bar);
    }
    app_.rt().stage().insert(bars_);
    fitted_ = app_.rt().screen();
    fit(fitted_);
    addEventListener(app_, &app_.jobs(), appWide, "enterFrame",
                     listener([this](const engine::FrameEvent&) { onFrame(); }));
}

Letterbox::~Letterbox() {
    bars_->removeSelf();
}

void Letterbox::fit(const engine::ScreenMetrics& screen) {
    const double W = screen.content.width, H = screen.content.height;
    const engine::Point shown = visibleOrigin(screen);
    // The window's extent in content points, and the part of it beyond the backgrounds on each side.
    const double left = screen.originX, top = screen.originY, right = W - left, bottom = H - top;
    // With originX -150 the spare is 40, so the left bar is centred on -130 and covers -150 to
    // -110.
    const double spareX = shown.x - left, spareY = shown.y - top;
    const struct {
        double x, y, w, h;
    } boxes[] = {{left + spareX / 2, H / 2, spareX, bottom - top},
                 {right - spareX / 2, H / 2, spareX, bottom - top},
                 {W / 2, top + spareY / 2, right - left, spareY},
                 {W / 2, bottom - spareY / 2, right - left, spareY}};
    for (std::size_t i = 0; i < bar_.size(); ++i) {
        engine::Rect& bar = *bar_[i];
        bar.x = boxes[i].x;
        bar.y = boxes[i].y;
        bar.setWidth(boxes[i].w);
        bar.setHeight(boxes[i].h);
        // A side without spare gets a bar of size zero, which is hidden.
        bar.isVisible = boxes[i].w > 0 && boxes[i].h > 0;
    }
}

void Letterbox::onFrame() {
    engine::Group& stage = app_.rt().stage();
    // The last child is drawn on top; the test avoids reordering the stage on every frame.
    if (stage.children().back() != bars_) bars_->toFront(); // above the HUD and every scene
    const engine::ScreenMetrics screen = app_.rt().screen();
    if (screen.pixelWidth == fitted_.pixelWidth && screen.pixelHeight == fitted_.pixelHeight) return;
    // Stored and fitted before the event goes out, so its listeners find the bars in place.
    fitted_ = screen;
    fit(screen);
    app_.rt().dispatchEvent({"resize", engine::Json::object()});
}

} // namespace app
