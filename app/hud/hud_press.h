// SPDX-License-Identifier: GPL-3.0-or-later
// The press of a round HUD button (exit, music, info, the gate's and the info page's back): a quick
// squeeze, then back to full size. Every HUD button presses the same way.
#pragma once
#include "app/frame/jobs.h"
#include "engine/display.h"
#include "engine/transitions.h"

#include <functional>

namespace app::hud {

// The press animation of `view`, owned by `owner`; `done` runs when the button is back at full
// size. Alpha as well as the size: a press that cut a pop-in or a shrink-out short must not leave
// the button faint.
void startPressAnimation(App& app, JobContext* owner, const engine::DisplayPtr& view,
                         std::function<void()> done = {});
// The same for a button whose one running tween is kept in `tween`: that tween is replaced.
void startPressAnimation(App& app, JobContext* owner, const engine::DisplayPtr& view,
                         engine::TransitionHandle& tween, std::function<void()> done = {});

} // namespace app::hud
