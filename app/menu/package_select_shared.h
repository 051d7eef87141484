// SPDX-License-Identifier: GPL-3.0-or-later
// What the two halves of scene "package_select", the carousel and the game selection, share: which
// of them has the screen, whether the scene is on its way elsewhere, and the places, curves and
// sounds both use.
#pragma once
#include "app/frame/app_config.h"
#include "app/hud/hud_characters.h"
#include "app/services/soundmanager.h"
#include "engine/easing.h"

namespace app {

struct PackageSelectState {
    enum class Mode {
        Carousel,   // params.mode "package_select", or none
        GameSelect, // params.mode "game_select"
    };
    Mode mode = Mode::Carousel;
    // Busy: a zoom, a return to the carousel or a change of scene is under way.
    bool isGoingToNextScreen = false;
};

// The mode's name in the scene's params.
const char* modeParam(PackageSelectState::Mode mode);

namespace package_select {

inline constexpr double kCx = kContentCentre.x, kCy = kContentCentre.y;
inline constexpr double kStarY = 120;       // the star below the poster's centre, in the page
inline constexpr double kStarHiddenY = 270; // the star out of view below the zoomed poster
inline constexpr const char* kThemeMusic = "sfx_music_theme_track02";

// The plain ease-out and ease-in-out of the page step and the zoom; quadratic, like the named ones
// beside them.
inline constexpr engine::Easing kEaseOut = engine::easing::outQuad;
inline constexpr engine::Easing kEaseInOut = engine::easing::inOutQuad;

// The menus' music plays at half volume.
services::PlayOptions atHalfVolume();
// The dolphin's lines of the game selection: both characters come and stay on screen.
hud::SpeakOptions keptWithDira();

} // namespace package_select

} // namespace app
