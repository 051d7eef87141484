// "SceneLanguage": the language screen, shown first when the build leaves the language open. This
// is its frame: the background over the whole screen, and the previous scene removed on show;
// the bubbles and the choice ("languageSelectedComplete") come with the component framework.
#pragma once
#include "app/frame/scene.h"

namespace app {

class SceneLanguage : public AppScene {
public:
    using AppScene::AppScene;
    void create(const engine::Json& params) override;
    void show(engine::Phase phase) override;
};

} // namespace app
