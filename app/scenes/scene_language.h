// SPDX-License-Identifier: GPL-3.0-or-later
// "SceneLanguage": the language screen, shown first when the build leaves the language open. It
// holds one LanguageContainer, which runs the whole screen and announces the child's choice with
// "languageSelectedComplete"; start-up then goes to "home".
#pragma once
#include "app/frame/scene.h"

#include <memory>

namespace app {

namespace prefabs {
class LanguageContainer;
}

class SceneLanguage : public AppScene {
public:
    using AppScene::AppScene;
    ~SceneLanguage() override;

    void create(const engine::Json& params) override;
    void show(engine::Phase phase) override;

    const std::shared_ptr<prefabs::LanguageContainer>& container() const { return container_; }

protected:
    void dispose() override;

private:
    // In the middle of the visible screen, its overlay over all of it.
    void place();

    std::shared_ptr<prefabs::LanguageContainer> container_;
};

} // namespace app
