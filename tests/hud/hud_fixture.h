// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the HUD tests: an app on the sim backend over the generated asset pack, its
// language set to Danish, the HUD made as start-up makes it, on a blank scene, with the trace in
// memory. Touches are given in HUD-layer points and go through the real input path.
#pragma once
#include "app/frame/app.h"
#include "app/hud/hud.h"
#include "app/startup/app_root.h"
#include "engine/sim/sim_backend.h"
#include "tests/support/sim_fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace hud_testing {

class HudRun {
public:
    explicit HudRun(engine::SimConfig screen = {});
    ~HudRun();
    HudRun(const HudRun&) = delete;
    HudRun& operator=(const HudRun&) = delete;

    app::App& app() { return root_->app(); }
    engine::Runtime& rt() { return sim_.rt(); }
    app::hud::Hud& hud() { return *root_->app().pelko().HUD; }
    const app::ScreenBounds& screen() { return root_->app().pelko().SCREEN_BOUNDS; }

    void frames(int n);
    void advance(double ms) { rt().advance(ms); }

    // Layer points -> the content points a finger reports; one frame each.
    void touch(engine::TouchPhase phase, double x, double y, engine::TouchId id = 1);
    void tap(double x, double y, engine::TouchId id = 1);
    void tap(const engine::DisplayObject& object);               // at the object's centre
    void key(const std::string& name, const std::string& phase); // one frame
    void backKey();                                              // "back" down and up

    std::vector<std::string> logs() const;
    int logCount(const std::string& text) const;                   // lines that contain the text
    int eventCount(const std::string& name) const;                 // app-wide events dispatched
    std::vector<double> eventTimes(const std::string& name) const; // their clock times
    // Sound requests of one op ("play", "load", "stop", ...), optionally of one file.
    std::vector<engine::Json> sounds(const std::string& op, const std::string& path = "") const;
    void clearTrace() { sim_.clearTrace(); }

private:
    testing_support::SimRuntime sim_;
    std::unique_ptr<app::AppRoot> root_;
};

// The object's centre in HUD-layer points.
engine::Point layerPoint(app::hud::Hud& hud, const engine::DisplayObject& object);

} // namespace hud_testing
