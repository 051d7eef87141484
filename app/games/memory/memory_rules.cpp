// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/games/memory/memory_rules.h"

#include "app/frame/app_config.h"
#include "app/frame/run_constants.h"

namespace app::memory {

namespace {
// Turns a level and a card's index into screen positions, lists a deal's pictures in pairs and
// keeps count of one turn of two cards. The free functions hold no state; a Turn starts closed,
// refuses touches until openInput() or finish() opens it, and closes again on the second card.
constexpr double kCx = kContentCentre.x, kCy = kContentCentre.y;
constexpr double kColumnStep = 100, kRowStep = 120; // at card scale 1
constexpr double kOffscreen = 100;                  // beyond the screen's edge
} // namespace

const Level* findLevel(int number) {
    for (const Level& level : kLevels)
        if (level.number == number) return &level;
    return nullptr;
}

std::vector<int> pairedPictures(const Level& level, const std::vector<int>& pictureOrder) {
    std::vector<int> pictures;
    for (int pair = 0; pair < level.pairs() && pair < static_cast<int>(pictureOrder.size()); ++pair) {
        pictures.push_back(pictureOrder[static_cast<std::size_t>(pair)]);
        pictures.push_back(pictureOrder[static_cast<std::size_t>(pair)]);
    }
    return pictures;
}

engine::Point gridPosition(const Level& level, int index) {
    const int columns = level.columns();
    const int row = index / columns, column = index % columns;
    // Columns and rows are measured from the middle, so the block of cards stays centred at any
    // scale. With 8 cards at scale 0.8, index 5 is row 1, column 1: x = 240 - 0.5 x 80 = 200 and y
    // = 160 + 0.5 x 96 = 208.
    return {kCx + (column - (columns - 1) / 2.0) * kColumnStep * level.cardScale,
            kCy + (row - 0.5) * kRowStep * level.cardScale};
}

engine::Point offscreenCorner(engine::Point grid, const ScreenBounds& screen) {
    return {grid.x < kCx ? screen.xMin - kOffscreen : screen.xMax + kOffscreen,
            grid.y < kCy ? screen.yMin - kOffscreen : screen.yMax + kOffscreen};
}

Turn::Touch Turn::touch(int card) {
    if (!inputOpen_ || openCount_ >= 2) return Touch::Refused;
    // Tested before the count goes up, so touching the first card again does not use up the turn's
    // second card.
    if (firstCard_ == card) return Touch::FirstCardAgain;
    ++openCount_;
    if (openCount_ == 2) {
        inputOpen_ = false;
        return Touch::Second;
    }
    firstCard_ = card;
    return Touch::First;
}

void Turn::finish() {
    openCount_ = 0;
    firstCard_.reset();
    inputOpen_ = true;
}

} // namespace app::memory
