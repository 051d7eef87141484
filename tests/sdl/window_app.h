// SPDX-License-Identifier: GPL-3.0-or-later
// The app in a real window, for the window tests of the app: a runtime over the window (on the
// fixed clock unless a test needs the window's own), a documents folder of its own, and the app
// started as the binary starts it. Frames stop once the app quits.
#pragma once
#include "app/frame/app.h"
#include "app/startup/app_root.h"
#include "engine/runtime.h"
#include "engine/sim/fixed_clock_backend.h"
#include "engine/trace.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <string>
#include <unistd.h>

namespace sdl_testing {

class WindowApp {
public:
    struct Options {
        std::string assets;
        std::string language = "dk";
        unsigned seed = 1;
        std::string name;       // of the documents folder and the screenshots
        bool fixedClock = true; // the window's own clock for a video that must really play
        std::function<void(const engine::Json&)> trace{};
    };

    WindowApp(std::unique_ptr<engine::Backend> window, const Options& o) : name_(o.name) {
        if (o.fixedClock) window = std::make_unique<engine::FixedClockBackend>(std::move(window));
        backend_ = window.get();
        if (o.trace) trace_.setSink(o.trace);
        engine::RuntimeConfig rc;
        rc.assetDir = o.assets;
        rc.documentsDir = ::testing::TempDir() + "/" + o.name + "-documents-" + std::to_string(getpid());
        std::filesystem::remove_all(rc.documentsDir);
        rt_ = std::make_unique<engine::Runtime>(std::move(window), rc, trace_);
        app::AppConfig config;
        config.language = o.language;
        config.seed = o.seed;
        root_ = std::make_unique<app::AppRoot>(*rt_, config);
    }
    ~WindowApp() {
        root_.reset(); // the app goes before its runtime
        rt_.reset();
    }
    WindowApp(const WindowApp&) = delete;
    WindowApp& operator=(const WindowApp&) = delete;

    engine::Runtime& rt() { return *rt_; }
    app::App& app() { return root_->app(); }
    engine::Backend& backend() { return *backend_; }

    void frames(int n) {
        for (int i = 0; i < n && !rt_->quitting(); ++i) {
            backend_->waitForNextFrame();
            rt_->step();
        }
    }
    // Runs frames until the condition holds; the bound only keeps a broken build from hanging.
    bool until(const std::function<bool()>& condition, int maxFrames) {
        for (int i = 0; i < maxFrames && !condition() && !rt_->quitting(); ++i)
            frames(1);
        return condition();
    }
    // The window's pixels now, saved into the test temp folder for a look by eye.
    std::shared_ptr<engine::Bitmap> shot(const std::string& what) {
        auto s = backend_->captureScreen();
        if (s) {
            const std::string file = ::testing::TempDir() + "/" + name_ + "_" + what + ".png";
            EXPECT_TRUE(s->savePng(file)) << file;
            std::cout << "[ screenshot ] " << file << "\n";
        }
        return s;
    }

private:
    std::string name_;
    engine::Backend* backend_ = nullptr; // owned by the runtime
    engine::Trace trace_;
    std::unique_ptr<engine::Runtime> rt_;
    std::unique_ptr<app::AppRoot> root_;
};

} // namespace sdl_testing
