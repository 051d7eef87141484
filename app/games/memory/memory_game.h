// SPDX-License-Identifier: GPL-3.0-or-later
// "memory_game": face-down picture cards of the current package in two rows. The cards fly in from
// the corners, every picture is shown once (the preview), then the child turns two cards a turn: a
// pair stays face up, two different pictures turn back. When every pair is found the dolphin says
// so, the HUD celebrates and the same level starts again with a new deal. Three level buttons on
// the right switch to 4, 6 or 8 cards at any time; the dolphin prompts the child when nothing
// happens for 5 s, and both characters answer a touch.
//
// Timeline of a visit, from show: the deal lands at 1000 ms; the pictures are placed and the
// preview starts at 1000 ms; card i turns up 400 x i ms into the preview and down again
// 400 + 400 x N ms after its midpoint; the cards take touches once the last one has turned down,
// 800 x N + 800 ms into the preview (4000, 5600 or 7200 ms).
//
// params: level (1, 2 or 3; 1 when absent or unknown), skipIntroSpeak (no intro line: a reload).
#pragma once
#include "app/games/game_scene.h"
#include "app/games/memory/memory_rules.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace app::memory {

class MemoryGame : public GameScene {
public:
    struct Card {
        engine::DisplayPtr face, picture, back; // an image each, or a plain stand-in when missing
        engine::Point grid;
        double tilt = 0;
        // Of the picture on it: the pictures change places once, when they are placed.
        int pictureNumber = 0;
        bool matched = false;
    };

    struct LevelButton {
        const memory::Level* level;
        std::shared_ptr<engine::Image> image;
    };

    MemoryGame(App& app, const GameEntry& entry);
    ~MemoryGame() override;

    // For the tests.
    const memory::Level& level() const { return *level_; }
    bool skipIntroSpeak() const { return skipIntroSpeak_; }
    const std::vector<Card>& cards() const { return cards_; }
    const std::vector<LevelButton>& levelButtons() const { return buttons_; }
    const memory::Turn& turn() const { return turn_; }
    bool cardsLocked() const { return cardsLocked_; }
    int pairsLeft() const { return pairsLeft_; }

private:
    void build(const engine::Json& params) override;
    void didShow() override;
    void willHide() override;
    void onExit() override;
    void followScreen() override;
    bool idleOver() const override { return pairsLeft_ == 0; }
    double levelButtonX() const;

    // One card turning over: it starts after `delay`; atMidpoint runs when the card stands on its
    // edge (one side hidden, the other shown), atEnd when it lies flat again.
    struct Flip {
        double delay = 0;
        std::function<void()> atMidpoint{};
        std::function<void()> atEnd{};
    };

    std::string picturePath(int number) const;
    engine::DisplayPtr cardImage(const std::string& path);

    void deal();
    void placePictures();
    void startPreview();
    void turnUp(std::size_t index, Flip flip);
    void turnDown(std::size_t index, Flip flip);
    void raise(const Card& card);

    bool touchCard(std::size_t index, engine::TouchEvent& e);
    void compare(std::size_t first, std::size_t second);
    void celebrateMatch(std::size_t first, std::size_t second);
    void checkCompletion();
    void levelComplete();

    bool touchLevelButton(std::size_t index, engine::TouchEvent& e);
    void changeLevel(std::size_t buttonIndex);
    void flyOut();

    void installCharacterCallbacks();
    void dolphinTouched();

    void playEffect(const std::string& name);

    const memory::Level* level_ = &memory::kLevels[0];
    bool skipIntroSpeak_ = false;
    std::string packageId_;
    std::vector<int> pictureOrder_; // the package's picture numbers, shuffled: pair j shows entry j

    std::shared_ptr<engine::Group> cardLayer_;
    std::vector<Card> cards_;
    std::vector<LevelButton> buttons_;

    memory::Turn turn_;
    bool cardsLocked_ = false;
    int pairsLeft_ = 0;
    int nextTouchLine_ = 1; // the dolphin's touch lines alternate, 1 first on every visit

    engine::TimerHandle previewStart_;
};

} // namespace app::memory
