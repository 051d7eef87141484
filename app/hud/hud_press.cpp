// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hud/hud_press.h"

#include "app/frame/app.h"

namespace app::hud {

namespace {

// `tween`, when given, belongs to the owner and follows the press to its second half.
void press(App& app, JobContext* owner, const engine::DisplayPtr& view, engine::TransitionHandle* tween,
           std::function<void()> done) {
    // A pop-in or shrink-out still running would go on changing the same scale and alpha as the
    // press.
    if (tween) app.rt().cancelTransition(*tween);
    const engine::TransitionHandle squeeze = startTransition(
        app, view,
        {.to = {{"xScale", 0.85}, {"yScale", 0.85}, {"rotation", 0}, {"alpha", 1}},
         .time = 20,
         .onComplete =
             [&app, owner, weakView = engine::DisplayRef(view), tween, done = std::move(done)] {
                 // If the view has gone during the 20 ms squeeze, the press ends here and done
                 // does not run.
                 auto v = weakView.lock();
                 if (!v) return;
                 const engine::TransitionHandle back =
                     startTransition(app, v,
                                     {.to = {{"xScale", 1}, {"yScale", 1}, {"rotation", 0}},
                                      .time = 600,
                                      .transition = engine::easing::outCubic,
                                      .onComplete = done},
                                     owner);
                 // From here on the owner's handle means the second half, so cancelling it during
                 // these 600 ms stops the growth back to full size.
                 if (tween) *tween = back;
             }},
        owner);
    if (tween) *tween = squeeze;
}

} // namespace

void startPressAnimation(App& app, JobContext* owner, const engine::DisplayPtr& view,
                         std::function<void()> done) {
    press(app, owner, view, nullptr, std::move(done));
}

// The handle is kept by address and written again when the squeeze ends, so it must live as long
// as the owner's jobs, as a member of the owner does; a local variable would be gone by then.
void startPressAnimation(App& app, JobContext* owner, const engine::DisplayPtr& view,
                         engine::TransitionHandle& tween, std::function<void()> done) {
    press(app, owner, view, &tween, std::move(done));
}

} // namespace app::hud
