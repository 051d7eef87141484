// "home": the home screen. This is its frame: a reload target that clears the capture when it is
// on screen; the splash, the fish and the menu come with the menu screens.
#pragma once
#include "app/frame/scene.h"

namespace app {

class Home : public AppScene {
public:
    using AppScene::AppScene;
    void show(engine::Phase phase) override;
};

} // namespace app
