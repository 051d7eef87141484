// SPDX-License-Identifier: GPL-3.0-or-later
// The base of every scene of the app. The scene is its own job context, and its destroy runs the
// scene contract's steps in their order, so that no scene can skip them:
//   removeEventListenersIn and disposeOfUnfinishedJobsIn on the scene; dispose() (the scene's own
//   disposal: sheets, sounds, the splash); every child of the view removed, last child first;
//   the scene's lifetime ended, so that no callback it handed out runs again.
#pragma once
#include "app/frame/jobs.h"
#include "engine/scenes.h"

namespace app {

class App;

class AppScene : public engine::Scene, public JobContext {
public:
    explicit AppScene(App& app) : app_(app) {}
    App& app() const { return app_; }

    void destroy() final;

protected:
    virtual void dispose() {}

private:
    App& app_;
};

} // namespace app
