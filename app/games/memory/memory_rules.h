// SPDX-License-Identifier: GPL-3.0-or-later
// The memory game's rules, free of the screen: the three levels, the game's own shuffle, where the
// cards lie and where they fly in from, which pictures a deal uses, and one turn of two cards.
#pragma once
#include "engine/geometry.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace app {
struct ScreenBounds;
}

namespace app::memory {

struct Level {
    int number;              // 1 (easy), 2 (medium), 3 (hard)
    const char* buttonImage; // the level's button on the right
    int cards;
    double cardScale;
    const char* backImage;

    int pairs() const { return cards / 2; }
    int columns() const { return cards / 2; }
};

inline constexpr std::array<Level, 3> kLevels{{
    {1, "images/memory/in-game/memory-game-button-easy.png", 4, 1.0,
     "images/memory/in-game/ingame-card-back-green.png"},
    {2, "images/memory/in-game/memory-game-button-medium.png", 6, 0.9,
     "images/memory/in-game/ingame-card-back-blue.png"},
    {3, "images/memory/in-game/memory-game-button-hard.png", 8, 0.8,
     "images/memory/in-game/ingame-card-back-red.png"},
}};

// The level of that number; none for any other number.
const Level* findLevel(int number);

// How many pictures each package has for the game (numbered from 1).
inline constexpr int kPictures = 4;
// A card's three pictures are this size at scale 1.
inline constexpr double kCardWidth = 97, kCardHeight = 120;

// The game's own unbiased shuffle: for k from the list's length down to 2, swap entries k and r
// with r drawn uniformly from 1 to k. `between(lo, hi)` draws a whole number, both bounds included.
template <class T, class Between> void shuffleCards(std::vector<T>& list, Between&& between) {
    for (std::size_t k = list.size(); k >= 2; --k) {
        const int r = between(1, static_cast<int>(k));
        std::swap(list[k - 1], list[static_cast<std::size_t>(r - 1)]);
    }
}

// The picture of each card of a deal before the pictures are spread over the places: pair j shows
// entry j of `pictureOrder` (the shuffled picture numbers), on cards 2j - 1 and 2j.
std::vector<int> pairedPictures(const Level& level, const std::vector<int>& pictureOrder);

// Card `index` (from 0) of the two rows: the upper row first, left to right, around (240, 160).
engine::Point gridPosition(const Level& level, int index);

// The off-screen corner of the quadrant a grid position lies in: a card left of the centre column
// comes from the left, every other (the middle column too) from the right; the upper row from the
// top, the lower from the bottom.
engine::Point offscreenCorner(engine::Point grid, const ScreenBounds& screen);

// One turn: the first card turned up and how many cards are open. A card touch is only taken while
// input is open; the second card closes it until the turn is over.
class Turn {
public:
    enum class Touch {
        Refused,        // input closed, or two cards already open
        FirstCardAgain, // the first card once more, while its back still turns away: nothing turns
        First,          // the first card of the turn turns up
        Second,         // the second card turns up; input closes and the two are compared
    };

    Touch touch(int card);
    // Both cards turned back (a miss, at the turn-down's midpoint): the next turn may count again,
    // input still closed.
    void closeCards() { openCount_ = 0; }
    // The turn is over (a match found, or a miss turned back): the next turn may begin.
    void finish();
    void closeInput() { inputOpen_ = false; }
    void openInput() { inputOpen_ = true; }

    bool inputOpen() const { return inputOpen_; }
    int openCount() const { return openCount_; }
    std::optional<int> firstCard() const { return firstCard_; }

private:
    bool inputOpen_ = false;
    int openCount_ = 0;
    std::optional<int> firstCard_;
};

// Two cards match when they are different cards with the same picture.
inline bool isMatch(int cardA, int pictureA, int cardB, int pictureB) {
    return cardA != cardB && pictureA == pictureB;
}

} // namespace app::memory
