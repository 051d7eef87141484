// SPDX-License-Identifier: GPL-3.0-or-later
// The app-wide namespace record `pelko`: the constants of the run (app/frame/run_constants.h) and
// the shared services, filled by start-up in the order of its steps (the order of the fields below)
// and never emptied while the app lives. Services are destroyed in the reverse order, the HUD
// first. The layers above the services reach it as app.pelko(); the start-up layer (AppRoot) owns
// it. A service is handed the peers it uses when it is made, and never reads the record.
#pragma once
#include "app/frame/run_constants.h"

#include <memory>

namespace app {

namespace services {
class Math;
class TouchManager;
class ButtonManager;
class BitmapFont;
class ButtonFactory;
class TweenManager;
class SoundManager;
class DataManager;
} // namespace services
namespace hud {
class Hud;
} // namespace hud

struct Pelko : RunConstants {
    Pelko();
    ~Pelko(); // where every service is a complete type
    Pelko(const Pelko&) = delete;
    Pelko& operator=(const Pelko&) = delete;

    // Language-independent services, made before the first frame.
    std::unique_ptr<services::Math> math;
    std::unique_ptr<services::TouchManager> touchmanager;
    std::unique_ptr<services::ButtonManager> buttonmanager;
    std::unique_ptr<services::BitmapFont> font;
    std::unique_ptr<services::ButtonFactory> buttonfactory;
    std::unique_ptr<services::TweenManager> fluxTweenManager;

    // Made by initLanguageGlobals, once the language is known; absent until then.
    std::unique_ptr<services::SoundManager> soundmanager;
    std::unique_ptr<services::DataManager> datamanager;
    std::unique_ptr<hud::Hud> HUD;
};

} // namespace app
