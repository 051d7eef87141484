// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the touch, button, tween, font and sheet tests: an app on the sim backend, on a
// blank scene of its own, with its language-independent services, and the trace in memory.
// Helpers write small sheet modules and pictures into a temporary asset folder.
#pragma once
#include "app/frame/app.h"
#include "app/frame/navigation.h"
#include "app/frame/scene.h"
#include "app/services/buttonfactory.h"
#include "app/services/buttonmanager.h"
#include "app/services/font.h"
#include "app/services/math.h"
#include "app/services/touchmanager.h"
#include "app/services/tweenmanager.h"
#include "app/startup/app_root.h"
#include "engine/bitmap.h"
#include "engine/sim/sim_backend.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_dir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace core_testing {

namespace fs = std::filesystem;

class TempAssets {
public:
    const fs::path& root() const { return dir_.path(); }

    void writeText(const std::string& path, const std::string& text) const {
        fs::create_directories((root() / path).parent_path());
        std::ofstream(root() / path, std::ios::binary) << text;
    }
    void writePicture(const std::string& path, int width, int height) const {
        fs::create_directories((root() / path).parent_path());
        engine::Bitmap(width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 255))
            .savePng((root() / path).string());
    }
    // A sheet "<path>.json" + "<path>.png" of `count` frames in one row, frame i (from 1) being
    // `width` wide and `height` high, named by names[i - 1] (or "f<i>").
    void writeSheet(const std::string& path, int count, int width, int height,
                    const std::vector<std::string>& names = {}) const {
        engine::Json frames = engine::Json::array(), index = engine::Json::object();
        for (int i = 1; i <= count; ++i) {
            frames.push_back({{"x", (i - 1) * width}, {"y", 0}, {"width", width}, {"height", height}});
            index[i <= int(names.size()) ? names[i - 1] : "f" + std::to_string(i)] = i;
        }
        const engine::Json module = {
            {"sheet",
             {{"frames", frames}, {"sheetContentWidth", count * width}, {"sheetContentHeight", height}}},
            {"frameIndex", index}};
        writeText(path + ".json", module.dump());
        writePicture(path + ".png", count * width, height);
    }

private:
    testing_support::TempDir dir_;
};

class Blank : public app::AppScene {
public:
    using AppScene::AppScene;
};

class CoreRun {
public:
    explicit CoreRun(std::string assetDir = testing_support::fixturesDir()) : sim_({}, std::move(assetDir)) {
        app::AppConfig config;
        config.language = "all"; // no HUD: nothing else registers touches
        config.seed = 7;
        root_ = std::make_unique<app::AppRoot>(sim_.rt(), config);
        frames(1); // the first frame's scene
        app::registerScene<Blank>(root_->app(), "core_blank");
        app::gotoScene(root_->app(), "core_blank");
        frames(1);
        baseListeners_ = touches().getNumberOfListeners();
    }
    ~CoreRun() { root_.reset(); }

    app::App& app() { return root_->app(); }
    engine::Runtime& rt() { return sim_.rt(); }
    testing_support::SimRuntime& sim() { return sim_; }
    app::services::TouchManager& touches() { return *root_->app().pelko().touchmanager; }
    app::services::ButtonManager& buttons() { return *root_->app().pelko().buttonmanager; }
    app::services::ButtonFactory& factory() { return *root_->app().pelko().buttonfactory; }
    app::services::TweenManager& tweens() { return *root_->app().pelko().fluxTweenManager; }
    app::services::BitmapFont& font() { return *root_->app().pelko().font; }
    // Registrations made by the test itself.
    int ownListeners() { return touches().getNumberOfListeners() - baseListeners_; }

    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt().advance(engine::SimBackend::kFrameMs);
    }
    void touch(engine::TouchPhase phase, double x, double y, engine::TouchId id = 1) {
        sim_.touch(phase, x, y, id);
    }

    std::vector<std::string> logs() const {
        std::vector<std::string> out;
        for (const auto& j : sim_.trace("log"))
            out.push_back(j["text"]);
        return out;
    }
    int logCount(const std::string& text) const {
        int n = 0;
        for (const auto& l : logs())
            if (l.find(text) != std::string::npos) ++n;
        return n;
    }

private:
    testing_support::SimRuntime sim_;
    std::unique_ptr<app::AppRoot> root_;
    int baseListeners_ = 0;
};

} // namespace core_testing
