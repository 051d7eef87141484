/*
 * Chains two transitions, 20 ms down to scale 0.85 and 600 ms back to 1, and keeps the caller's
 * handle on the current one.
 */
#include "app/hud/hud_press.h"

#include "app/frame/app.h"

namespace app::hud {

void startPressAnimation(App& app, JobContext* owner, const engine::DisplayPtr& view,
                         engine::TransitionHandle& tween, std::function<void()> done) {
    app.rt().cancelTransition(tween);
    // Alpha as well: a press that cut a pop-in or a shrink-out short must not leave the button faint.
    tween = startTransition(
        app, view,
        {.to = {{"xScale", 0.85}, {"yScale", 0.85}, {"rotation", 0}, {"alpha", 1}},
         .time = 20,
         .onComplete =
             [&app, owner, weakView = engine::DisplayRef(view), &tween, done = std::move(done)] {
                 auto v = weakView.lock();
                 // With the view gone the chain ends here and done is not called.
                 if (!v) return;
                 // tween is the caller's own handle, captured by reference, so it must still exist
                 // when the squeeze ends. Storing the second transition in it lets a later press
                 // cancel that one too.
                 tween = startTransition(app, v,
                                         {.to = {{"xScale", 1}, {"yScale", 1}, {"rotation", 0}},
                                          .time = 600,
                                          .transition = engine::easing::outCubic,
                                          .onComplete = done},
                                         owner);
             }},
        owner);
}

} // namespace app::hud
