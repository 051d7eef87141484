// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/tweenmanager.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"

namespace app::services {

TweenManager::TweenManager(App& app) : app_(app) {
    LOG_FUNCTION;
    frameListener_ =
        app_.rt().addFrameListener(lifetime_.guard([this](const engine::FrameEvent&) { onFrame(); }));
    PRINT(app_, "FluxTweenManager inited.");
}

TweenManager::~TweenManager() {
    app_.rt().removeFrameListener(frameListener_);
}

engine::TweenGroup& TweenManager::getGroup(std::string_view name) {
    if (name == "g") return g_;
    if (name == "gs") return gs_;
    return default_;
}

void TweenManager::onFrame() {
    const double now = app_.rt().now();
    // The first frame only sets the starting point: its elapsed time comes out as 0, not as the
    // clock's whole reading.
    if (!lastFrame_) lastFrame_ = now;
    if (active_ > 0) {
        const double elapsed = now - *lastFrame_;
        default_.update(elapsed);
        // While paused, lastFrame_ still moves on below, so resuming doesn't make these two groups
        // jump by the length of the pause.
        if (!paused_) {
            g_.update(elapsed);
            // With a modifier of 2, an elapsed time of 16 moves this group by 8.
            gs_.update(elapsed / app_.constants().gameSpeedModifier);
        }
    }
    lastFrame_ = now; // also when nothing moved: a quiet period is never applied afterwards
}

} // namespace app::services
