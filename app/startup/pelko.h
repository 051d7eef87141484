// The app-wide namespace record `pelko`: the constants of the run and the shared services, filled
// by start-up in the order of its steps (the order of the fields below) and never emptied while the
// app lives. Services are destroyed in the reverse order, the HUD first. Every module reaches it as
// app.pelko(); the start-up layer (AppRoot) owns it.
#pragma once
#include <memory>
#include <string>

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

// The visible screen in content points, margins included (the screen origin is 0 or negative).
struct ScreenBounds {
    double xMin = 0, xMax = 480, yMin = 0, yMax = 320;
    double width = 480, height = 320;
};

struct Pelko {
    Pelko();
    ~Pelko(); // where every service is a complete type
    Pelko(const Pelko&) = delete;
    Pelko& operator=(const Pelko&) = delete;

    std::string APP_LANGUAGE; // the configured language, "all" or a code; never changes
    std::string LANGUAGE;     // the language in force; the chosen code once initLanguageGlobals ran
    ScreenBounds SCREEN_BOUNDS;
    std::string PLATFORM; // "android" or "ios"

    // Language-independent services, made before the first frame.
    std::unique_ptr<services::Math> math;
    std::unique_ptr<services::TouchManager> touchmanager;
    std::unique_ptr<services::ButtonManager> buttonmanager;
    std::unique_ptr<services::BitmapFont> font;
    std::unique_ptr<services::ButtonFactory> buttonfactory;
    std::unique_ptr<services::TweenManager> fluxTweenManager;
    double gameSpeedModifier = 1; // divides the elapsed time of the tween manager's "gs" group

    // Made by initLanguageGlobals, once the language is known; absent until then.
    std::unique_ptr<services::SoundManager> soundmanager;
    std::unique_ptr<services::DataManager> datamanager;
    std::unique_ptr<hud::Hud> HUD;
};

} // namespace app
