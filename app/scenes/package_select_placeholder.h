// "package_select" until the package carousel lands: a plain background named after the scene, so
// that the home screen's touch areas have somewhere to go. It leads nowhere.
#pragma once
#include "app/frame/scene.h"

namespace app {

class PackageSelectPlaceholder : public AppScene {
public:
    using AppScene::AppScene;
    void create(const engine::Json& params) override;
};

} // namespace app
