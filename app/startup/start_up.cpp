// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, "main" in the log: the steps before the first frame and the app-wide handlers.
#include "app/startup/start_up.h"

#include "app/frame/app.h"
#include "app/frame/jobs.h"
#include "app/frame/letterbox.h"
#include "app/frame/logger.h"
#include "app/frame/navigation.h"
#include "app/hud/hud.h"
#include "app/services/buttonfactory.h"
#include "app/services/buttonmanager.h"
#include "app/services/datamanager.h"
#include "app/services/font.h"
#include "app/services/math.h"
#include "app/services/soundmanager.h"
#include "app/services/touchmanager.h"
#include "app/services/tweenmanager.h"
#include "app/startup/catalog.h"
#include "app/startup/pelko.h"

#include <cmath>
#include <ctime>

namespace app {
LOG_MODULE("main") // the name start-up's log lines have always carried
namespace {

// The visible screen, margins included as far as the backgrounds reach (the letterbox's black bars
// take what lies beyond).
ScreenBounds screenBounds(const engine::ScreenMetrics& m) {
    const double W = m.content.width, H = m.content.height;
    const auto [ox, oy] = visibleOrigin(m);
    return {ox, std::abs(ox) + W, oy, std::abs(oy) + H, 2 * std::abs(ox) + W, 2 * std::abs(oy) + H};
}

std::string languageOf(const engine::Event& e) {
    const engine::Json& f = e.fields;
    return f.is_object() && f.contains("language") && f["language"].is_string()
               ? f["language"].get<std::string>()
               : std::string();
}

// Runs once: it removes its own subscription before anything else.
void subscribeLanguageHandler(App& app) {
    auto self = std::make_shared<std::weak_ptr<const Handler>>();
    Listener onLanguage = listener([&app, self](const engine::Event& e) {
        removeEventListener(app, &app.jobs(), appWide, "languageSelectedComplete", self->lock());
        initLanguageGlobals(app, languageOf(e));
        gotoScene(app, "home");
    });
    *self = onLanguage;
    addEventListener(app, &app.jobs(), appWide, "languageSelectedComplete", onLanguage);
}

void firstFrame(App& app) {
    app.rt().scenes().setRecycleOnSceneChange(true); // a left scene's content is freed on every change
    // The only place that reads the wall clock; --seed replaces it for reproducible runs.
    const auto seed = app.config().seed ? *app.config().seed : static_cast<unsigned>(std::time(nullptr));
    app.random().seed(seed);
    app.random().next();
    app.random().next();

    Pelko& p = app.pelko();
    if (p.LANGUAGE == "all") {
        subscribeLanguageHandler(app);
        gotoScene(app, "SceneLanguage");
    } else {
        initLanguageGlobals(app, p.LANGUAGE);
        gotoScene(app, "home");
    }
}

void onMemoryWarning(App& app) {
    LOG_FUNCTION;
    PRINT(app, "MEMORY WARNING RECEIVED!");
    PRINT(app, "MemUsage before cleanup: " + numberText(engine::Runtime::memoryInUseKB()));
    app.rt().releaseUnusedMemory();
    PRINT(app, "MemUsage after cleanup: " + numberText(engine::Runtime::memoryInUseKB()));
}

void onSystemEvent(App& app, const engine::SystemEvent& e) {
    LOG_FUNCTION;
    PRINT(app, "onSystemEvent called with type " + e.type);
}

} // namespace

// What start-up makes available without a step of its own: the record (AppRoot holds it), JSON
// (engine::Json), easings (engine::easing) and named events (engine::Event), which every module has
// through the engine's headers, and the logger (PRINT, logger.h), which flushes every line.
void startUp(App& app) {
    engine::Runtime& rt = app.rt();
    Pelko& p = app.pelko();
    // The status bar stays hidden; the scene manager learns the app's scenes.
    rt.hideStatusBar();
    registerAppScenes(app);
    // The configured language.
    p.APP_LANGUAGE = app.config().language;
    p.LANGUAGE = p.APP_LANGUAGE;
    // The visible screen, margins included; again whenever the window changes its size, before
    // anything else hears of it.
    p.SCREEN_BOUNDS = screenBounds(rt.screen());
    addEventListener(app, &app.jobs(), appWide, "resize", listener([&app](const engine::Event&) {
                         app.pelko().SCREEN_BOUNDS = screenBounds(app.rt().screen());
                     }));
    // "android" on Android, "ios" everywhere else.
    p.PLATFORM = rt.platformName() == "Android" ? "android" : "ios";
    // The language-independent services, each handed the peers it uses.
    p.math = std::make_unique<services::Math>(app);
    p.touchmanager = std::make_unique<services::TouchManager>(app);
    p.buttonmanager = std::make_unique<services::ButtonManager>(*p.touchmanager);
    p.font = std::make_unique<services::BitmapFont>(app);
    p.buttonfactory = std::make_unique<services::ButtonFactory>(app, *p.buttonmanager);
    p.fluxTweenManager = std::make_unique<services::TweenManager>(app);
    p.gameSpeedModifier = 1;
    // The frame-sequence stepper, on the frame tick for the whole run.
    addEventListener(app, &app.jobs(), appWide, "enterFrame",
                     listener([&app](const engine::FrameEvent&) { app.sequences().step(); }));
    // The first-frame step: a 0 ms timer runs on the first frame.
    startTimer(
        app, 0, [&app] { firstFrame(app); }, 1, &app.jobs());
    // Low memory and system events.
    addEventListener(app, &app.jobs(), appWide, "memoryWarning", listener([&app] { onMemoryWarning(app); }));
    addEventListener(app, &app.jobs(), appWide, "system",
                     listener([&app](const engine::SystemEvent& e) { onSystemEvent(app, e); }));
}

void initLanguageGlobals(App& app, const std::string& language) {
    Pelko& p = app.pelko();
    p.LANGUAGE = language;
    p.soundmanager = std::make_unique<services::SoundManager>(app);
    p.datamanager = std::make_unique<services::DataManager>(app); // loads the settings file
    p.HUD = std::make_unique<hud::Hud>(app);
    // The way out of the app goes through the HUD's gate, asked for when it is needed.
    p.datamanager->setParentalGate([&app]() -> services::ParentalGate* { return app.pelko().HUD.get(); });
}

} // namespace app
