// SPDX-License-Identifier: GPL-3.0-or-later
// The kiosk (--kiosk): a nursery's or a school's machine that runs the app full screen for a child
// who must not leave it. The window's close request (its close button, Alt+F4) opens the parental
// gate; an adult's swipe there is not enough, as a child who watched once can copy it: after it,
// only the administrator's code, typed on the keyboard and ended with Enter within
// kCodeWindowMs, ends the app. The code comes from a file of the administrator's
// (--kiosk-code-file), never from the binary, and is never written to the log or the trace. The
// back key never ends the app (the runtime's kiosk).
#pragma once
#include "engine/input.h"
#include "engine/lifetime.h"
#include "engine/listeners.h"

#include <filesystem>
#include <optional>
#include <string>

namespace app {

class App;

// The code in `file`: its first line, 4 to 32 digits. Otherwise nothing, and `error` says what
// is wrong without showing what the file holds.
std::optional<std::string> readKioskCode(const std::filesystem::path& file, std::string& error);

// Answers every close request while it lives; made after start-up, gone before the app.
class KioskCloseGuard {
public:
    KioskCloseGuard(App& app, std::string code);
    KioskCloseGuard(const KioskCloseGuard&) = delete;
    KioskCloseGuard& operator=(const KioskCloseGuard&) = delete;

    // How long after the gate has let an adult through the code is taken, in the app's time.
    static constexpr double kCodeWindowMs = 30000;

private:
    bool onCloseRequest();
    bool onKey(const engine::KeyEvent& key);

    App& app_;
    const std::string code_;
    engine::ScopedListener listener_;
    engine::ScopedListener keyListener_;
    bool gateOpen_ = false;            // the gate is open for a close request
    std::optional<double> codeWanted_; // until when typed digits are taken as the code
    std::string typed_;
    engine::Lifetime lifetime_;
};

} // namespace app
