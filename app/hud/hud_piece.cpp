// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hud/hud_piece.h"

#include "app/frame/app.h"
#include "app/services/touchmanager.h"
#include "app/startup/pelko.h"
#include "engine/easing.h"

#include <algorithm>
#include <utility>

namespace app::hud {

namespace {

// Ties what a piece of the HUD starts to the life of that piece. Touch handlers are wrapped in the
// piece's lifetime guard and their objects remembered by weak reference, so the destructor can
// take them out of the touch manager again. Transitions are started with the piece as their owner,
// which lets the destructor drop unfinished ones together with the other jobs.
void unregisterTouches(App& app, const engine::DisplayPtr& object) {
    auto& touches = app.pelko().touchmanager;
    if (touches && object && touches->hasEventLister(object)) touches->removeEventListener(object);
}

} // namespace

HudPiece::HudPiece(App& app, std::string name) : app_(app), view_(engine::Group::create()) {
    view_->name = std::move(name);
}

HudPiece::~HudPiece() {
    lifetime.end();
    removeEventListenersIn(app_, this);
    disposeOfUnfinishedJobsIn(app_, this);
    // The members of the derived class are already destroyed here, so an object may be gone; its
    // reference then locks to null and is skipped.
    for (const engine::DisplayRef& ref : touchObjects_)
        unregisterTouches(app_, ref.lock());
    view_->removeSelf();
}

void HudPiece::handleTouches(const engine::DisplayPtr& object,
                             std::function<bool(engine::TouchEvent&)> handler) {
    app_.pelko().touchmanager->addEventListener(object, lifetime.guard(std::move(handler)));
    touchObjects_.push_back(object);
}

void HudPiece::stopHandlingTouches(const engine::DisplayPtr& object) {
    // Expired entries are swept out in the same pass, so the list does not grow with objects that
    // no longer exist.
    std::erase_if(touchObjects_,
                  [&](const engine::DisplayRef& ref) { return ref.expired() || ref.lock() == object; });
    unregisterTouches(app_, object);
}

engine::TransitionHandle HudPiece::popIn(const engine::DisplayPtr& button, std::function<void()> onComplete) {
    button->isVisible = true;
    // Only the scale is set; alpha grows from its present value, for example from 0.01 after a
    // finished shrink-out.
    button->xScale = button->yScale = 0.2;
    return startTransition(app_, button,
                           {.to = {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}},
                            .time = 600,
                            .transition = engine::easing::outExpo,
                            .onComplete = std::move(onComplete)},
                           this);
}

engine::TransitionHandle HudPiece::shrinkOut(const engine::DisplayPtr& button,
                                             std::function<void()> onComplete) {
    return startTransition(app_, button,
                           {.to = {{"alpha", 0.01}, {"xScale", 0.01}, {"yScale", 0.01}},
                            .time = 500,
                            .delay = 200,
                            .onComplete =
                                [ref = engine::DisplayRef(button), onComplete = std::move(onComplete)] {
                                    // The button is held weakly and hidden before onComplete runs;
                                    // onComplete runs even if the button is gone by then.
                                    if (auto b = ref.lock()) b->isVisible = false;
                                    if (onComplete) onComplete();
                                }},
                           this);
}

} // namespace app::hud
