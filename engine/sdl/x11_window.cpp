// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sdl/x11_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11) && defined(NOBBELO_X11)
#include <X11/Xlib.h>
#endif

namespace engine::sdl {

#if defined(SDL_VIDEO_DRIVER_X11) && defined(NOBBELO_X11)
namespace {

// Asks an X11 window manager to put a window in front of everything, by client messages sent to
// the root window, where window managers listen. They are requests without a reply: true from
// askX11WindowManagerForKiosk() means they were sent, not that they were granted.
void send(Display* display, Window window, const char* message, long a, long b = 0, long c = 0, long d = 0) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, message, False);
    // Format 32 makes Xlib read the data as longs, even where a long has 64 bits.
    e.xclient.format = 32;
    e.xclient.data.l[0] = a;
    e.xclient.data.l[1] = b;
    e.xclient.data.l[2] = c;
    e.xclient.data.l[3] = d;
    XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &e);
}

} // namespace

bool askX11WindowManagerForKiosk(SDL_Window* window) {
    SDL_SysWMinfo info;
    // SDL compares this version with its own before filling the struct, so it is set first.
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    const Window xwindow = info.info.x11.window;
    const Window root = DefaultRootWindow(display);
    constexpr long kAdd = 1, kFromAPager = 2, kAllDesktops = 0xFFFFFFFF;
    // Zero ends the "show desktop" mode, which would keep windows hidden; it concerns the whole
    // screen, hence the root window.
    send(display, root, "_NET_SHOWING_DESKTOP", 0);
    // On every desktop: another desktop shows it too.
    send(display, xwindow, "_NET_WM_DESKTOP", kAllDesktops, kFromAPager);
    // One message can change two states, so fullscreen and above are added together.
    send(display, xwindow, "_NET_WM_STATE", kAdd,
         long(XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False)),
         long(XInternAtom(display, "_NET_WM_STATE_ABOVE", False)), kFromAPager);
    // As a pager asks, which window managers grant without their focus-stealing prevention.
    send(display, xwindow, "_NET_ACTIVE_WINDOW", kFromAPager, CurrentTime);
    XMapRaised(display, xwindow);
    // Xlib buffers requests; without the flush they could sit there until a later call sends them.
    XFlush(display);
    return true;
}
#else
// Built without X11, this gives the same answer as a window of another system, so callers need no
// condition of their own.
bool askX11WindowManagerForKiosk(SDL_Window*) {
    return false;
}
#endif

} // namespace engine::sdl
