// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hud/hud_bubbles.h"

#include "app/frame/app.h"
#include "app/frame/run_constants.h"
#include "app/frame/utilities.h"

#include <cmath>

namespace app::hud {

// Keeps bubble images rising through one HUD layer. The constructor makes the first bubble and
// arms a one-shot timer; each run picks a column, makes a bubble and arms the next run, so the
// chain feeds itself. Each bubble then moves on its own sequence and is removed when that
// completes. Showing and hiding touch only the layer's visibility.
Bubbles::Bubbles(App& app) : HudPiece(app, "bubbles") {
    view_->isVisible = false;
    spawn();
}

void Bubbles::show() {
    view_->isVisible = true;
}

void Bubbles::hide() {
    view_->isVisible = false;
}

void Bubbles::spawn() {
    const ScreenBounds& screen = app_.constants().SCREEN_BOUNDS;
    // Rounded inwards so that a whole-number pick stays on screen: bounds of -44.5 and 524.5 would
    // give -44 to 524.
    const int xMin = static_cast<int>(std::ceil(screen.xMin)),
              xMax = static_cast<int>(std::floor(screen.xMax));
    int x = app_.random().between(xMin, xMax);
    // Always ends: the screen reaches beyond both edges of the band.
    while (cornersOnly_ && x >= 130 && x <= 350)
        x = app_.random().between(xMin, xMax);
    spawnBubble(x, screen.yMax + 50);
    startTimer(
        app_, app_.random().between(500, 2000), [this] { spawn(); }, 1, this);
}

void Bubbles::spawnBubble(double x0, double y0) {
    Random& random = app_.random();
    const double s = random.between(5, 10) / 10.0;
    const int k = random.between(5, 10);
    const int A = random.between(1, 20);
    // Smaller bubbles rise more slowly: a base of 4000 ms takes 8000 ms at scale 0.5.
    const double riseTime = random.between(4000, 5000) / s;

    auto bubble = newImageAtOriginalSize(app_, "images/menu/menu-front-bubble.png", view_.get());
    if (!bubble) return;
    bubble->x = x0;
    bubble->y = y0;
    bubble->alpha = 0.8;
    bubble->xScale = bubble->yScale = s;
    // Starting 50 below the screen, the climb ends 50 above it, out of sight at both ends.
    const double rise = app_.constants().SCREEN_BOUNDS.height + 100;
    const engine::DisplayRef ref = bubble;
    startSequence(app_, riseTime,
                  {.onUpdate =
                       [ref, x0, y0, rise, k, A](const SequenceStep& step) {
                           if (auto b = ref.lock()) {
                               b->y = y0 - step.percent * rise;
                               b->x = x0 + std::sin(k * step.percent) * A;
                           }
                       },
                   .onComplete =
                       [ref] {
                           if (auto b = ref.lock()) b->removeSelf();
                       }},
                  this);
}

} // namespace app::hud
