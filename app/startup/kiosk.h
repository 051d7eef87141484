// The kiosk (--kiosk): a nursery's or a school's machine that runs the app full screen for a child
// who must not leave it. The window's close request (its close button, Alt+F4) opens the parental
// gate, and only an adult's swipe ends the app; the back key never does (the runtime's kiosk).
#pragma once
#include "engine/lifetime.h"
#include "engine/listeners.h"

namespace app {

class App;

// Answers every close request while it lives; made after start-up, gone before the app.
class KioskCloseGuard {
public:
    explicit KioskCloseGuard(App& app);
    KioskCloseGuard(const KioskCloseGuard&) = delete;
    KioskCloseGuard& operator=(const KioskCloseGuard&) = delete;

private:
    bool onCloseRequest();

    App& app_;
    engine::ScopedListener listener_;
    bool gateOpen_ = false; // the gate is open for a close request
    engine::Lifetime lifetime_;
};

} // namespace app
