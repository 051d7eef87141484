// SPDX-License-Identifier: GPL-3.0-or-later
// What SDL does not offer for a kiosk's window under an X11 window manager: asking the window
// manager to bring back a window that it hid (minimised, on another desktop, under a shown
// desktop) without waiting for it. SDL's own show call waits for the window to be mapped, which a
// window manager that keeps it hidden never does, and its raise call does nothing for a window it
// counts as hidden.
#pragma once

struct SDL_Window;

namespace engine::sdl {

// Asks for the window on the current desktop, shown, full screen and active, and for the shown
// desktop to end, with the messages of the window manager standard (EWMH). False where the window
// is not an X11 one (nothing is sent).
bool askX11WindowManagerForKiosk(SDL_Window* window);

} // namespace engine::sdl
