// SPDX-License-Identifier: GPL-3.0-or-later
// The app on a runtime: the app's one random generator, its logger, the frame-sequence stepper, the
// module registry, the reload capture, the scene-change announcement, the letterbox, and the
// namespace record `pelko` it is handed, with the record's constants of the run. Every scene and
// service is given the App by reference; there are no globals, so a test can make one app after
// another.
//
// The App is the bottom of the app: it knows the namespace record by name only, and its constants
// as their own type (the record's part that the layers below the HUD read). The start-up layer
// (app/startup: AppRoot) owns the record and the App, and runs start-up over both; the first frame
// then shows "SceneLanguage" or "home". The runtime must outlive the App.
#pragma once
#include "app/frame/app_config.h"
#include "app/frame/jobs.h"
#include "app/frame/logger.h"
#include "app/frame/modules.h"
#include "app/frame/random.h"
#include "app/frame/run_constants.h"
#include "engine/listeners.h"
#include "engine/runtime.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace app {

struct Pelko; // app/startup/pelko.h
class Letterbox;

class App {
public:
    // `constants` is the record's own part (Pelko derives from RunConstants), which the App cannot
    // see through the name alone.
    App(engine::Runtime& rt, AppConfig config, Pelko& pelko, RunConstants& constants);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Destroys the scenes, then the app's own jobs and subscriptions, while the services they use
    // are still whole; the owner of the services calls it before it lets them go. Once is enough.
    void close();

    engine::Runtime& rt() { return rt_; }
    Pelko& pelko() { return pelko_; }
    RunConstants& constants() { return constants_; }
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
    // Told the new scene's name after every change gotoScene makes (the touch manager listens).
    engine::ListenerList<const std::string&>& sceneChanges() { return sceneChanges_; }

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
    engine::ListenerList<const std::string&> sceneChanges_;
    JobContext jobs_;
    Pelko& pelko_;
    RunConstants& constants_;
    std::unique_ptr<Letterbox> letterbox_; // its frame listener is one of the app's jobs
};

} // namespace app
