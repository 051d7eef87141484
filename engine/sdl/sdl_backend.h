// SPDX-License-Identifier: GPL-3.0-or-later
// The real platform: a window with the app's content area letterboxed into its drawable pixels,
// the display tree drawn by SDL_Renderer, the mouse, fingers and keys as input, SDL's system events.
//   [X] Window: titled with the app's name, resizable, high-DPI aware, --window WxH, --fullscreen,
//       F11 toggles, never in --kiosk.
//   [X] Drawing: hardware renderer with vsync, software renderer as the fallback.
//   [X] Clock: SDL's milliseconds since the backend started; ~60 fps when vsync does not pace.
//   [X] Input: see sdl_input.h.
//   [X] System: SDL's platform name, the desktop reports itself as the simulator unless
//       options.touchDevice says otherwise, SDL_OpenURL.
#pragma once
#include "engine/backend.h"
#include "engine/options.h"

#include <memory>
#include <string>

namespace engine {

// Null with a message in `error` when there is no display (the message says how to run headless).
std::unique_ptr<Backend> createSdlBackend(const Options& options, const AppIdentity& identity,
                                          std::string& error);

// The per-user folder for the named app's files, made if missing, ending in "/": on a Linux desktop
// the first of the XDG data folder, ~/.local/share, the XDG configuration folder and ~/.config in
// which a file can be written (a fallback is said on standard error, once); elsewhere SDL's
// suggestion. "" when none can be used, which is said too.
std::string sdlPrefPath(const std::string& appName);

} // namespace engine
