// "home": the home screen. This is its frame, the scene that start-up and the language handler go
// to; the splash, the fish and the menu come with the menu screens.
#pragma once
#include "app/frame/scene.h"

namespace app {

class Home : public AppScene {
public:
    using AppScene::AppScene;
};

} // namespace app
