// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the component tests: an app on the sim backend, started in a fixed language and
// parked on a blank scene, with the trace in memory. Assets come from the generated pack, or from
// a temporary folder of small sheets and pictures that a test writes itself.
#pragma once
#include "app/components/body.h"
#include "app/components/component_object.h"
#include "app/components/flux_tween.h"
#include "app/frame/app.h"
#include "app/services/tweenmanager.h"
#include "app/startup/app_root.h"
#include "engine/sim/sim_backend.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_dir.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace component_testing {

// A temporary asset folder, removed with the object.
class TempAssets {
public:
    std::string dir() const { return dir_.path().string(); }

    void writeText(const std::string& path, const std::string& text) const;
    // A white picture of width x height pixels.
    void writePicture(const std::string& path, int width, int height) const;
    // "<path>.json" and "<path>.png": frames in one row, each width x height, named names[i].
    void writeSheet(const std::string& path, int width, int height,
                    const std::vector<std::string>& names) const;

private:
    testing_support::TempDir dir_;
};

class ComponentRun {
public:
    explicit ComponentRun(std::string assetDir = testing_support::packDir(), std::string language = "dk");
    ~ComponentRun();
    ComponentRun(const ComponentRun&) = delete;
    ComponentRun& operator=(const ComponentRun&) = delete;

    app::App& app() { return root_->app(); }
    engine::Runtime& rt() { return sim_.rt(); }
    app::services::TweenManager& tweens() { return *root_->app().pelko().fluxTweenManager; }
    // The scene's view: where tests put their game objects.
    engine::Group& stageGroup();

    void frames(int n);
    void advance(double ms) { rt().advance(ms); }
    void touch(engine::TouchPhase phase, double x, double y, engine::TouchId id = 1) {
        sim_.touch(phase, x, y, id);
    }
    void tap(double x, double y, engine::TouchId id = 1) { sim_.tap(x, y, id); }

    std::vector<std::string> logs() const;
    int logCount(const std::string& text) const;
    // App-wide events dispatched, in order, as {"name", "fields", "t"} trace lines.
    std::vector<engine::Json> events(const std::string& name) const;
    std::vector<std::string> scenesShown() const;
    void clearTrace() { sim_.clearTrace(); }

    // A game object with a body and a tween component, in the scene.
    std::shared_ptr<app::components::ComponentObject> makeObject();

private:
    testing_support::SimRuntime sim_;
    std::unique_ptr<app::AppRoot> root_;
};

} // namespace component_testing
