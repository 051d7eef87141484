// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame/reload_helper.h"

#include "app/frame/app.h"
#include "app/frame/navigation.h"

namespace app {

namespace {

engine::SceneOptions backTo(const engine::Json& params) {
    engine::SceneOptions o;
    const engine::Json effects = params.value("transitionEffects", engine::Json::object());
    if (effects.is_object()) {
        o.effect = effects.value("effect", "");
        o.time = effects.value("time", 0.0);
    }
    o.params = params;
    return o;
}

} // namespace

void ReloadHelper::show(engine::Phase phase) {
    if (phase != engine::Phase::Did) return;
    // The platform's timer, registered on no job context: the change it starts is what destroys the
    // helper. Guarded all the same, in case some other change left the helper first.
    app().rt().startTimer(100, lifetime.guard([&app = app(), params = params_] {
        gotoScene(app, params.value("sceneName", ""), backTo(params));
    }));
}

} // namespace app
