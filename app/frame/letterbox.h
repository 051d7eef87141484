// SPDX-License-Identifier: GPL-3.0-or-later
// The part of the window the app shows, and black bars over the rest. Under the uniform fit the
// window shows the 480 x 320 content area with margins beside it; the margins are the app's as far
// as its full-screen backgrounds (700 x 380 points) reach, and black beyond, however wide or tall
// the window. The bars are kept fitted to the window and above everything on the stage, frame by
// frame; when the visible area changes (the window was resized, full screen toggled) the app-wide
// event "resize" follows, so that what is placed at the screen's edges can move with them.
#pragma once
#include "engine/backend.h"
#include "engine/display.h"
#include "engine/geometry.h"

#include <array>
#include <memory>

namespace app {

class App;

// What the full-screen backgrounds cover, in points, centred on the content area.
inline constexpr engine::ContentSize kBackdropSize{700, 380};

// The content point of the visible area's top-left corner: the screen origin, but never further
// out than the backgrounds reach.
engine::Point visibleOrigin(const engine::ScreenMetrics& screen);

class Letterbox {
public:
    explicit Letterbox(App& app);
    ~Letterbox();
    Letterbox(const Letterbox&) = delete;
    Letterbox& operator=(const Letterbox&) = delete;

private:
    void fit(const engine::ScreenMetrics& screen);
    void onFrame();

    App& app_;
    std::shared_ptr<engine::Group> bars_;
    std::array<std::shared_ptr<engine::Rect>, 4> bar_; // left, right, top, bottom
    engine::ScreenMetrics fitted_;
};

} // namespace app
