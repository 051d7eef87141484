// An app on the sim backend, with its trace in memory: the fixture of the app's tests.
#pragma once
#include "app/frame/app.h"
#include "app/frame/navigation.h"
#include "app/frame/scene.h"
#include "engine/runtime.h"
#include "engine/sim/sim_backend.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_dir.h"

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
};

using testing_support::TempDir;

class AppRun {
public:
    explicit AppRun(AppOptions o = {}) {
        trace_.setSink([this](const engine::Json& j) { lines_.push_back(j); });
        engine::RuntimeConfig rc;
        rc.assetDir = o.assetDir;
        rc.documentsDir = documents_.path().string();
        rt_ = std::make_unique<engine::Runtime>(std::make_unique<engine::SimBackend>(o.screen), rc, trace_);
        app::AppConfig config;
        config.language = o.language;
        config.seed = o.seed;
        app_ = std::make_unique<app::App>(*rt_, config);
    }
    ~AppRun() {
        app_.reset(); // the app goes before its runtime
        rt_.reset();
    }

    app::App& app() { return *app_; }
    engine::Runtime& rt() { return *rt_; }
    const std::filesystem::path& documents() const { return documents_.path(); }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt().advance(engine::SimBackend::kFrameMs);
    }
    void advance(double ms) { rt().advance(ms); }
    // Input through the path a finger takes; each call runs one frame.
    void touch(engine::TouchPhase phase, double x, double y, engine::TouchId id = 1) {
        rt().inject(engine::TouchInput{phase, id, x, y});
        frames(1);
    }
    void tap(double x, double y, engine::TouchId id = 1) {
        touch(engine::TouchPhase::Began, x, y, id);
        touch(engine::TouchPhase::Ended, x, y, id);
    }

    std::vector<engine::Json> trace(const std::string& ev) const {
        std::vector<engine::Json> out;
        for (const auto& j : lines_)
            if (j.value("ev", "") == ev) out.push_back(j);
        return out;
    }
    void clearTrace() { lines_.clear(); }
    // The texts of the log lines, and the names of the scenes shown, in order.
    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        for (const auto& j : trace("log"))
            out.push_back(j["text"]);
        return out;
    }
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
    bool logged(const std::string& text) const {
        for (const auto& l : logs())
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

private:
    TempDir documents_;
    engine::Trace trace_;
    std::vector<engine::Json> lines_;
    std::unique_ptr<engine::Runtime> rt_;
    std::unique_ptr<app::App> app_;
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
