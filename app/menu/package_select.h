// SPDX-License-Identifier: GPL-3.0-or-later
// "package_select": the four package posters in an endless ring (the carousel, carousel.h), and the
// game selection of one package (game_selection.h), the scene's second mode. The scene holds what
// both read first (the mode and the busy flag), shows and hides them, and answers the exit button:
// from the carousel it leads home, from the game selection back to the carousel. Every game comes
// back with params.mode = "game_select".
//
// params: mode ("package_select" when absent, or "game_select"; the game selection needs a current
// package), rotation (the first poster's tilt in degrees; random from -5 to 5 when absent).
#pragma once
#include "app/frame/scene.h"
#include "app/menu/carousel.h"
#include "app/menu/game_selection.h"
#include "app/menu/package_select_shared.h"

#include <string>

namespace app {

class PackageSelect : public AppScene {
public:
    using Mode = PackageSelectState::Mode;

    explicit PackageSelect(App& app);
    ~PackageSelect() override;

    void create(const engine::Json& params) override;
    void show(engine::Phase phase) override;
    void hide(engine::Phase phase) override;

    Mode mode() const { return state_.mode; }
    bool isGoingToNextScreen() const { return state_.isGoingToNextScreen; }
    const Carousel& carousel() const { return carousel_; }
    const GameSelection& gameSelection() const { return selection_; }

private:
    // The game selection takes over: the package's song, the bubbles and the dolphin's invitation.
    void startPackage(const std::string& packageId);
    void onExit();

    PackageSelectState state_;
    Carousel carousel_;
    GameSelection selection_;
    Listener exitListener_;
};

} // namespace app
