// SPDX-License-Identifier: GPL-3.0-or-later
// The info button and the info page: a full-screen picture in the current language over a backdrop,
// with a back button (and the back key) to close it. The page lies in the button's group, so it is
// drawn above the corner buttons and below the characters, the bubbles and the gate.
#pragma once
#include "app/frame/jobs.h"
#include "app/hud/hud_piece.h"
#include "engine/display.h"

#include <memory>
#include <optional>
#include <string>

namespace app {
class App;
}

namespace app::hud {

// Its view() is the group of the button and, while open, the page; it stays at the layer's origin.
class InfoButton : public HudPiece {
public:
    explicit InfoButton(App& app);
    // The button's place and scale; its picture lies at the centre.
    const std::shared_ptr<engine::Group>& button() const { return button_; }
    // "bottom": bottom-left corner; anything else ("top"): at the top, left of the music button.
    void show(const std::string& position);
    void hide(bool immediately = false);
    // After a resize: the button goes to its corner again, the open page keeps its place on screen
    // (`kept`, in layer points, makes up for the layer's move).
    void followEdges(engine::Point kept);

    // From its opening to the end of its closing; the page's key handler exists just as long.
    bool isPageOpen() const { return page_ != nullptr; }
    bool isPageClosing() const { return closing_; }

private:
    bool touch(engine::TouchEvent& e);
    void place(const std::string& position);
    void openPage();
    void closePage();

    std::shared_ptr<engine::Group> button_;
    // The open page: the cover that holds its touches, the backdrop (its picture, or the cover shown
    // in its place), the page picture, the back button (weakly held: the group owns them).
    struct Page {
        engine::DisplayRef cover, backdrop, picture, back;
        Listener keyListener;
    };
    std::unique_ptr<Page> page_;
    bool closing_ = false;
    std::optional<std::string> position_; // where show() put the button last
};

} // namespace app::hud
