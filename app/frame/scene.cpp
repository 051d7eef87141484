// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame/scene.h"

#include "app/frame/app.h"

namespace app {

void AppScene::destroy() {
    removeEventListenersIn(app_, this);
    disposeOfUnfinishedJobsIn(app_, this);
    dispose();
    engine::Group& v = view();
    // Children are numbered from 1, so the count is also the last child's index, read afresh after
    // each removal.
    while (v.numChildren() > 0)
        v.removeAt(v.numChildren());
    lifetime.end();
}

} // namespace app
