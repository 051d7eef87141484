// SPDX-License-Identifier: GPL-3.0-or-later
// The constants of the run: the language, the visible screen, the platform's name and the game
// speed, set by start-up before anything reads them. They are the first fields of the namespace
// record `pelko` and keep its names; a module that needs nothing else of the record reads them here,
// as app.constants(), without the layers above.
#pragma once
#include <string>

namespace app {

// The visible screen in content points, margins included (the screen origin is 0 or negative).
struct ScreenBounds {
    double xMin = 0, xMax = 480, yMin = 0, yMax = 320;
    double width = 480, height = 320;
};

struct RunConstants {
    std::string APP_LANGUAGE;     // the configured language, "all" or a code; never changes
    std::string LANGUAGE;         // the language in force; the chosen code once initLanguageGlobals ran
    ScreenBounds SCREEN_BOUNDS;   // computed again whenever the window changes its size
    std::string PLATFORM;         // "android" or "ios"
    double gameSpeedModifier = 1; // divides the elapsed time of the tween manager's "gs" group
};

} // namespace app
