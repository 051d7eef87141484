// SPDX-License-Identifier: GPL-3.0-or-later
// "reload_helper": the scene that reloadScene passes through. It waits 100 ms under the capture,
// then goes back to the scene named by its params' sceneName with the very same params.
#pragma once
#include "app/frame/scene.h"

namespace app {

class ReloadHelper : public AppScene {
public:
    using AppScene::AppScene;
    void create(const engine::Json& params) override { params_ = params; }
    void show(engine::Phase phase) override;

private:
    engine::Json params_;
};

} // namespace app
