// The app on a runtime: the namespace record, the app's one random generator, its logger, the
// frame-sequence stepper, the module registry and the reload capture. Every scene and service is
// given the App by reference; there are no globals, so a test can make one app after another.
//
// Constructing the App runs start-up (everything before the first frame); the first frame then
// shows "SceneLanguage" or "home". The runtime must outlive the App; the App destroys its scenes
// and services (the HUD first) before it goes.
#pragma once
#include "app/frame/app_config.h"
#include "app/frame/jobs.h"
#include "app/frame/logger.h"
#include "app/frame/modules.h"
#include "app/frame/pelko.h"
#include "app/frame/random.h"
#include "engine/runtime.h"

#include <map>
#include <optional>
#include <string>

namespace app {

class App {
public:
    App(engine::Runtime& rt, AppConfig config);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    engine::Runtime& rt() { return rt_; }
    Pelko& pelko() { return pelko_; }
    const AppConfig& config() const { return config_; }
    Random& random() { return random_; }
    Logger& logger() { return logger_; }
    SequenceStepper& sequences() { return sequences_; }
    Modules& modules() { return modules_; }
    // The app's own jobs for the whole run (the first-frame step, the language handler, ...).
    JobContext& jobs() { return jobs_; }

    // The reload capture (at most one), from reloadScene to clearReloadScreenshot.
    engine::DisplayRef& reloadCapture() { return reloadCapture_; }
    // nonRepeatingRandom's memory: the last value per key, for the whole run.
    std::map<std::string, int>& nonRepeatingMemory() { return nonRepeating_; }
    // The package chosen last in the game selection, for the whole run (not stored); absent until
    // the first choice. The carousel starts its ring with it; the games show its artwork.
    std::optional<std::string>& currentPackageId() { return currentPackageId_; }

private:
    engine::Runtime& rt_;
    AppConfig config_;
    Logger logger_;
    Random random_;
    SequenceStepper sequences_;
    Modules modules_;
    std::map<std::string, int> nonRepeating_;
    std::optional<std::string> currentPackageId_;
    engine::DisplayRef reloadCapture_;
    JobContext jobs_;
    Pelko pelko_; // last: its services go first, while everything above is still there
};

} // namespace app
