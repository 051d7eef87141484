// SPDX-License-Identifier: GPL-3.0-or-later
// What every piece of the HUD (the corner buttons, the characters, the bubbles, the gate) is built
// on: a job context with a display group of its own, which the HUD places in its layer. When the
// piece goes, everything it started goes with it: its subscriptions, its jobs and the handlers it
// gave the touch manager; and its group leaves the layer.
#pragma once
#include "app/frame/jobs.h"
#include "engine/display.h"
#include "engine/input.h"
#include "engine/transitions.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {
class App;
}

namespace app::hud {

class HudPiece : public JobContext {
public:
    // The piece's group, named after the piece.
    const std::shared_ptr<engine::Group>& view() const { return view_; }

protected:
    HudPiece(App& app, std::string name);
    ~HudPiece();

    // Hands the object's touches to the handler through the touch manager while the piece lives.
    void handleTouches(const engine::DisplayPtr& object, std::function<bool(engine::TouchEvent&)> handler);
    // Takes the object's handler out of the touch manager before the piece goes.
    void stopHandlingTouches(const engine::DisplayPtr& object);

    // The round buttons' pop-in: shown at scale 0.2, growing to full size and alpha 1 in 600 ms.
    engine::TransitionHandle popIn(const engine::DisplayPtr& button, std::function<void()> onComplete = {});
    // Their shrink-out: after 200 ms, to scale and alpha 0.01 in 500 ms, then hidden.
    engine::TransitionHandle shrinkOut(const engine::DisplayPtr& button,
                                       std::function<void()> onComplete = {});

    App& app_;
    const std::shared_ptr<engine::Group> view_;

private:
    std::vector<engine::DisplayRef> touchObjects_;
};

} // namespace app::hud
