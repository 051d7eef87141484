// SPDX-License-Identifier: GPL-3.0-or-later
// The tween manager `fluxTweenManager`: the app's three tween groups, advanced once per frame from
// one clock. The default group always moves; "g" and "gs" stand still while the manager is paused,
// and "gs" runs at the game speed (its elapsed time divided by the run's gameSpeedModifier).
//
// Clients count their tweens in and out with updateActiveTweensCount; while the count is 0 nothing
// is advanced, and the time that passes then is never applied afterwards: the first advance after
// a quiet period is one frame long.
#pragma once
#include "engine/lifetime.h"
#include "engine/listeners.h"
#include "engine/tween_group.h"

#include <optional>
#include <string_view>

namespace app {

class App;

namespace services {

class TweenManager {
public:
    explicit TweenManager(App& app);
    ~TweenManager();
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // "g", "gs", or the default group for any other name.
    engine::TweenGroup& getGroup(std::string_view name = {});
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool paused() const { return paused_; }
    int getActiveTweensCount() const { return active_; }
    void updateActiveTweensCount(int delta) { active_ += delta; }

private:
    void onFrame();

    App& app_;
    engine::TweenGroup default_, g_, gs_;
    int active_ = 0;
    bool paused_ = false;
    std::optional<double> lastFrame_;
    engine::ListenerId frameListener_ = 0;
    engine::Lifetime lifetime_;
};

} // namespace services
} // namespace app
