// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/games/game_catalog.h"

#include "app/frame/app.h"
#include "app/frame/navigation.h"
#include "app/frame/random.h"
#include "app/games/memory/memory_game.h"
#include "app/games/puzzle/puzzle_game.h"
#include "app/games/puzzle/puzzle_rules.h"
#include "app/games/shapes/shape_matching.h"
#include "app/games/sing/play_song.h"

#include <string>

namespace app {

namespace {
// Both ends of the draw are included, so level runs from 1 to kPictures; grade stays 1.
engine::Json aRandomPuzzle(App& app) {
    return {{"level", app.random().between(1, puzzle::kPictures)}, {"grade", 1}};
}
engine::Json theFirstLevel(App&) {
    return {{"level", 1}};
}

// By popDelay the buttons pop up as music at 0 ms, blocks at 50, jigsaw at 200 and memory at 400,
// whatever the order of the rows.
constexpr GameEntry kRows[]{
    {"sing", "play_song", "music", "images/menu/button-music-game.png", 80, 145, 0, nullptr,
     makeGameScene<sing::PlaySong>},
    {"memory", "memory_game", "memory", "images/menu/button-memory-game.png", 340, 220, 400, theFirstLevel,
     makeGameScene<memory::MemoryGame>},
    {"puzzle", "puzzle_game", "jigsaw", "images/menu/button-jigsaw-game.png", 400, 140, 200, aRandomPuzzle,
     makeGameScene<puzzle::PuzzleGame>},
    {"shapes", "shape_matching", "blocks", "images/menu/button-blocks-game.png", 375, 50, 50, nullptr,
     makeGameScene<shapes::ShapeMatching>},
};
} // namespace

const std::span<const GameEntry> kGames{kRows};

void registerGameScenes(App& app) {
    // The factory keeps a reference to the row, not a copy; it stays valid because kRows has
    // static storage.
    for (const GameEntry& game : kGames)
        registerSceneFactory(app, std::string(game.scene),
                             [&game](App& a) { return game.makeScene(a, game); });
}

void unrequireAssignmentModules(App& app) {
    // Hidden scenes go first, as in gotoScene: unrequire only makes the registry let go, so state
    // held by a surviving scene would stay alive.
    app.rt().scenes().removeHidden();
    for (const GameEntry& game : kGames)
        unrequire(app, std::string(game.scene));
}

} // namespace app
