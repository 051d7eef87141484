// SPDX-License-Identifier: GPL-3.0-or-later
// The fixture of the store and sound tests: an app on the sim backend whose documents folder (and,
// when asked, asset folder) is a fresh temporary folder, with the trace kept in memory.
#pragma once
#include "app/frame/app.h"
#include "app/startup/app_root.h"
#include "engine/runtime.h"
#include "engine/sim/sim_backend.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace store_testing {

namespace fs = std::filesystem;

using testing_support::TempDir;

inline std::string readText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeText(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// An asset folder with the small test sound under each of the given paths ("sounds/sfx_a.mp3").
inline void addSounds(const fs::path& assets, const std::vector<std::string>& paths) {
    const fs::path beep = fs::path(testing_support::fixturesDir()) / "sounds" / "beep.mp3";
    for (const auto& p : paths) {
        fs::create_directories((assets / p).parent_path());
        fs::copy_file(beep, assets / p, fs::copy_options::overwrite_existing);
    }
}

class ServiceRun {
public:
    // The language screen is left on screen (the first frame shows it before the language is set),
    // so no screen of the app plays sounds of its own: the services under test are made by the
    // test itself.
    explicit ServiceRun(const fs::path& documents, const fs::path& assets = testing_support::fixturesDir()) {
        trace_.setSink([this](const engine::Json& j) { lines_.push_back(j); });
        engine::RuntimeConfig rc;
        rc.assetDir = assets.string();
        rc.documentsDir = documents.string();
        rt_ = std::make_unique<engine::Runtime>(std::make_unique<engine::SimBackend>(), rc, trace_);
        app::AppConfig config;
        config.language = "all";
        config.seed = 7;
        root_ = std::make_unique<app::AppRoot>(*rt_, config);
        rt_->step();
        root_->app().pelko().LANGUAGE = "dk";
    }
    ~ServiceRun() { root_.reset(); } // the app goes before its runtime

    app::App& app() { return root_->app(); }
    engine::Runtime& rt() { return *rt_; }
    void frames(int n) {
        for (int i = 0; i < n; ++i)
            rt_->advance(engine::SimBackend::kFrameMs);
    }

    std::vector<engine::Json> trace(const std::string& ev) const {
        std::vector<engine::Json> out;
        for (const auto& j : lines_)
            if (j.value("ev", "") == ev) out.push_back(j);
        return out;
    }
    std::vector<engine::Json> sound(const std::string& op) const {
        std::vector<engine::Json> out;
        for (const auto& j : trace("sound"))
            if (j.value("op", "") == op) out.push_back(j);
        return out;
    }
    std::vector<std::string> urls() const {
        std::vector<std::string> out;
        for (const auto& j : trace("url"))
            out.push_back(j["url"]);
        return out;
    }
    // The messages (the values after the prefix) of the log lines of one module, in order.
    std::vector<std::string> messages(const std::string& module) const {
        std::vector<std::string> out;
        const std::string label = module + ":";
        for (const auto& j : trace("log")) {
            const std::string text = j["text"];
            if (text.rfind(label, 0) != 0) continue;
            std::size_t at = text.find_first_not_of('\t', label.size()); // the function's line
            at = text.find('\t', at);
            out.push_back(at == std::string::npos ? "" : text.substr(at + 1));
        }
        return out;
    }
    void clearTrace() { lines_.clear(); }

private:
    engine::Trace trace_;
    std::vector<engine::Json> lines_;
    std::unique_ptr<engine::Runtime> rt_;
    std::unique_ptr<app::AppRoot> root_;
};

// A test with a documents folder of its own, and the settings file's place in it.
class SettingsFileTest : public ::testing::Test {
protected:
    fs::path file() const { return docs.path() / "settings.json"; }
    TempDir docs;
};

} // namespace store_testing
