// The app-wide namespace record `pelko`: the constants of the run and the shared services, filled
// by start-up in the order of its steps (the order of the fields below) and never emptied while the
// app lives. Services are destroyed in the reverse order, the HUD first.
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

// Sole ownership of a service. The deleter is bound where the service is made (makeService), so
// that this header, and everything that includes it, needs only the declarations above.
template <class T> struct ServiceDeleter {
    void (*destroy)(T*) = nullptr;
    void operator()(T* p) const { destroy(p); }
};
template <class T> using Service = std::unique_ptr<T, ServiceDeleter<T>>;

template <class T, class... Args> Service<T> makeService(Args&&... args) {
    return Service<T>(std::make_unique<T>(std::forward<Args>(args)...).release(),
                      ServiceDeleter<T>{[](T* p) { std::default_delete<T>{}(p); }});
}

// The visible screen in content points, margins included (the screen origin is 0 or negative).
struct ScreenBounds {
    double xMin = 0, xMax = 480, yMin = 0, yMax = 320;
    double width = 480, height = 320;
};

struct Pelko {
    std::string LIB_PATH;     // folder of the service library
    std::string APP_LANGUAGE; // the configured language, "all" or a code; never changes
    std::string LANGUAGE;     // the language in force; the chosen code once initLanguageGlobals ran
    ScreenBounds SCREEN_BOUNDS;
    std::string PLATFORM; // "android" or "ios"

    // Language-independent services, made before the first frame.
    Service<services::Math> math;
    Service<services::TouchManager> touchmanager;
    Service<services::ButtonManager> buttonmanager;
    Service<services::BitmapFont> font;
    Service<services::ButtonFactory> buttonfactory;
    Service<services::TweenManager> fluxTweenManager;
    double gameSpeedModifier = 1; // divides the elapsed time of the tween manager's "gs" group

    // Made by initLanguageGlobals, once the language is known; absent until then.
    Service<services::SoundManager> soundmanager;
    Service<services::DataManager> datamanager;
    Service<hud::Hud> HUD;
};

} // namespace app
