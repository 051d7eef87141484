// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/kiosk.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/hud/hud.h"
#include "app/services/store_file.h"
#include "app/startup/pelko.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace app {

namespace {

constexpr std::size_t kShortestCode = 4, kLongestCode = 32;
// Leaves room for further lines after the code; a larger file is reported as unreadable rather
// than cut.
constexpr std::size_t kLargestCodeFile = 1024;

bool isDigit(const std::string& key) {
    // The cast matters: std::isdigit is undefined for a negative char. Longer key names, such as
    // "enter", fail on their size.
    return key.size() == 1 && std::isdigit(static_cast<unsigned char>(key[0]));
}

} // namespace

std::optional<std::string> readKioskCode(const std::filesystem::path& file, std::string& error) {
    const services::store::ReadResult read = services::store::readSmallFile(file, kLargestCodeFile);
    if (read.kind != services::store::ReadResult::Kind::read) {
        error = "cannot read the kiosk code file " + file.string() + ": " + read.reason;
        return std::nullopt;
    }
    // Without a line break find() gives npos and the whole text is taken. "1234\r\n" gives
    // "1234\r" here and "1234" after the next line; an empty file gives an empty code, refused for
    // its length.
    std::string code = read.text.substr(0, read.text.find('\n'));
    if (!code.empty() && code.back() == '\r') code.pop_back();
    if (code.size() < kShortestCode || code.size() > kLongestCode ||
        !std::all_of(code.begin(), code.end(), [](unsigned char c) { return std::isdigit(c); })) {
        error = "the kiosk code file " + file.string() + " must start with a line of " +
                std::to_string(kShortestCode) + " to " + std::to_string(kLongestCode) + " digits";
        return std::nullopt;
    }
    return code;
}

KioskCloseGuard::KioskCloseGuard(App& app, std::string code)
    : app_(app), code_(std::move(code)),
      listener_(app.rt().addCloseRequestListener([this] { return onCloseRequest(); }),
                [&rt = app.rt()](engine::ListenerId id) { rt.removeCloseRequestListener(id); }),
      keyListener_(app.rt().addKeyListener([this](const engine::KeyEvent& k) { return onKey(k); }),
                   [&rt = app.rt()](engine::ListenerId id) { rt.removeKeyListener(id); }) {}

// Every path answers true; within this class only onKey() ends the app.
bool KioskCloseGuard::onCloseRequest() {
    LOG_FUNCTION;
    hud::Hud* hud = app_.pelko().HUD.get();
    if (!hud) {
        // The gate speaks the chosen language: on the language screen there is none yet, and
        // the request is let go.
        PRINT(app_, "close request before a language is chosen: ignored");
        return true;
    }
    if (gateOpen_) return true; // a second click on the close button: the gate is up already
    PRINT(app_, "close request: the parental gate decides");
    // Set before the gate is shown: if a callback ran during that call, setting it afterwards
    // would leave it stuck at true and later requests would never open the gate.
    gateOpen_ = true;
    // A new request ends a code window still running, so the gate has to be passed again.
    codeWanted_.reset();
    // Another opening of the gate (the sister app's) that is still up closes as cancelled.
    hud->showParentalGate(lifetime_.guard([this] {
        gateOpen_ = false;
        // Passed at 5000, the gate opens a window up to 35000. Digits typed in an earlier window
        // don't count.
        codeWanted_ = app_.rt().now() + kCodeWindowMs;
        typed_.clear();
        PRINT(app_, "gate passed: the kiosk's code is wanted");
    }),
                          lifetime_.guard([this] { gateOpen_ = false; }));
    return true;
}

// Neither the digits nor the code go to the log.
bool KioskCloseGuard::onKey(const engine::KeyEvent& key) {
    if (!codeWanted_) return false;
    LOG_FUNCTION;
    // No timer closes the window: the first key after the deadline finds it over. A key exactly at
    // the deadline still counts.
    if (app_.rt().now() > *codeWanted_) {
        codeWanted_.reset();
        PRINT(app_, "no code in time: the kiosk goes on");
        return false;
    }
    // Releases get the same answer as their presses but add nothing, or each digit would count
    // twice.
    if (key.phase != "down") return isDigit(key.keyName) || key.keyName == "enter";
    if (isDigit(key.keyName)) {
        // Stops at 33 digits, one more than the longest code: cut at 32, a right code of 32 digits
        // with extra ones after it would pass.
        if (typed_.size() <= kLongestCode) typed_ += key.keyName;
        return true;
    }
    if (key.keyName != "enter") return false;
    const bool right = typed_ == code_;
    typed_.clear();
    // One try for each passed gate: right or wrong, Enter closes the window.
    codeWanted_.reset();
    if (!right) {
        PRINT(app_, "wrong code: the kiosk goes on");
        return true;
    }
    PRINT(app_, "the kiosk's code: the app ends");
    app_.rt().quit(0);
    return true;
}

} // namespace app
