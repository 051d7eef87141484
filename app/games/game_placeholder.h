// The stand-in for a game until it is built: a plain screen showing the game's scene name, with
// the characters sent off. Everything else (the exit back to the game selection, the HUD on show
// and hide) is the game scene's own.
#pragma once
#include "app/games/game_scene.h"

namespace app {

class GamePlaceholder : public GameScene {
public:
    using GameScene::GameScene;

private:
    void build(const engine::Json& params) override;
    void didShow() override;
};

} // namespace app
