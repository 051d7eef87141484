// The press of a round HUD button (exit, music): a quick squeeze, then back to full size.
#pragma once
#include "app/frame/jobs.h"
#include "engine/display.h"
#include "engine/transitions.h"

#include <functional>

namespace app::hud {

// Replaces `tween` with the press animation of `view`, owned by `owner`; `done` runs when the
// button is back at full size.
void startPressAnimation(App& app, JobContext* owner, const engine::DisplayPtr& view,
                         engine::TransitionHandle& tween, std::function<void()> done = {});

} // namespace app::hud
