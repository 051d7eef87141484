// SPDX-License-Identifier: GPL-3.0-or-later
// The game selection, the second mode of scene "package_select": the zoomed poster of one package
// with a button per game of the catalogue around it, and the package's song. A tap on the middle
// poster of the carousel zooms into it (the buttons usable 850 ms later); each button starts its
// game, and every game comes back into this mode; the exit turns the zoomed poster back into the
// carousel.
#pragma once
#include "app/games/game_catalog.h"
#include "app/menu/carousel.h"
#include "app/menu/package_select_shared.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app {

class AppScene;

class GameSelection {
public:
    struct Button {
        const GameEntry* game; // its row in the catalogue
        std::shared_ptr<engine::Image> image;
    };

    // The scene owns the selection, its display and its jobs; the carousel's pages are the posters.
    // onZoomed gets the package once its poster is zoomed and its buttons have popped up.
    GameSelection(AppScene& scene, PackageSelectState& state, Carousel& carousel,
                  std::function<void(const std::string&)> onZoomed);

    // The buttons, hidden, above the ring; each pops up over the ones before it.
    void build();

    // The tapped middle poster zooms in and the buttons pop up; when the last has settled, the
    // package becomes the current one and is handed to onZoomed.
    void select(Carousel::Page& page);
    // Back from a game: the current package's poster (the first) zoomed and the buttons shown at
    // once.
    void arrangeZoomedPage();
    // The exit: the zoomed poster shrinks back into the ring and the carousel has the screen again.
    void returnToCarousel();

    const std::vector<Button>& buttons() const { return buttons_; }
    // The zoomed poster's scale: the poster 20 points less high than the content.
    double zoomScale() const;

private:
    // Once the page has zoomed in, the buttons pop up and its package is chosen. Handed by value:
    // the page lives in the carousel's list.
    void popButtons(std::string packageId, engine::DisplayRef frame);
    bool touchButton(std::size_t index, engine::TouchEvent& e);

    App& app() const;

    AppScene& scene_;
    PackageSelectState& state_;
    Carousel& carousel_;
    std::function<void(const std::string&)> onZoomed_;
    std::vector<Button> buttons_;
};

} // namespace app
