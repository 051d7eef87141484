// SPDX-License-Identifier: GPL-3.0-or-later
// An app on the sim backend, with its trace in memory: the fixture of the app's tests.
#pragma once
#include "app/frame/app.h"
#include "app/frame/navigation.h"
#include "app/frame/scene.h"
#include "app/startup/app_root.h"
#include "engine/runtime.h"
#include "engine/sim/sim_backend.h"
#include "tests/support/sim_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace app_testing {

struct AppOptions {
    std::string language = "no";
    unsigned seed = 7;
    engine::SimConfig screen = {};
    std::string assetDir = testing_support::fixturesDir();
    bool kiosk = false; // the runtime of a --kiosk run
};

// The app on a sim runtime with its trace in memory, started as the binary starts it.
class AppRun : public testing_support::SimRuntime {
public:
    explicit AppRun(AppOptions o = {}) : SimRuntime(o.screen, o.assetDir, o.kiosk) {
        app::AppConfig config;
        config.language = o.language;
        config.seed = o.seed;
        root_ = std::make_unique<app::AppRoot>(rt(), config);
    }
    ~AppRun() { root_.reset(); } // the app goes before its runtime

    app::App& app() { return root_->app(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt().advance(engine::SimBackend::kFrameMs);
    }
    void advance(double ms) { rt().advance(ms); }

    // The names of the scenes shown, in order.
    std::vector<std::string> scenesShown() const {
        std::vector<std::string> out;
        for (const auto& j : trace("scene"))
            out.push_back(j["name"]);
        return out;
    }
    // How many times a sound whose path contains `name` started playing.
    int plays(const std::string& name) const {
        int n = 0;
        for (const auto& j : trace("sound"))
            if (j.value("op", "") == "play" && j.value("path", "").find(name) != std::string::npos) ++n;
        return n;
    }
    bool logged(const std::string& text) const { return logCount(text) > 0; }

private:
    std::unique_ptr<app::AppRoot> root_;
};

// A scene for tests: every handler calls back into the test.
class ProbeScene : public app::AppScene {
public:
    struct Hooks {
        std::function<void(ProbeScene&, const engine::Json&)> create{};
        std::function<void(ProbeScene&, engine::Phase)> show{};
        std::function<void(ProbeScene&, engine::Phase)> hide{};
        std::function<void(ProbeScene&)> dispose{};
    };
    ProbeScene(app::App& app, Hooks hooks) : AppScene(app), hooks_(std::move(hooks)) {}
    void create(const engine::Json& params) override {
        if (hooks_.create) hooks_.create(*this, params);
    }
    void show(engine::Phase phase) override {
        if (hooks_.show) hooks_.show(*this, phase);
    }
    void hide(engine::Phase phase) override {
        if (hooks_.hide) hooks_.hide(*this, phase);
    }

protected:
    void dispose() override {
        if (hooks_.dispose) hooks_.dispose(*this);
    }

private:
    Hooks hooks_;
};

inline engine::SceneOptions withParams(engine::Json params) {
    engine::SceneOptions o;
    o.params = std::move(params);
    return o;
}

inline void registerProbe(app::App& app, const std::string& name, ProbeScene::Hooks hooks) {
    app::registerSceneFactory(app, name,
                              [hooks](app::App& a) { return std::make_unique<ProbeScene>(a, hooks); });
}

} // namespace app_testing
