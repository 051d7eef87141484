// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame/app.h"

#include "app/frame/letterbox.h"

namespace app {

App::App(engine::Runtime& rt, AppConfig config, Pelko& pelko, RunConstants& constants)
    : rt_(rt), config_(std::move(config)), logger_(rt.trace()), pelko_(pelko), constants_(constants),
      letterbox_(std::make_unique<Letterbox>(*this)) {}

App::~App() {
    close();
}

void App::close() {
    // The scenes use the services and the app: they go first, while both are whole.
    rt_.scenes().clear();
    removeEventListenersIn(*this, &jobs_);
    disposeOfUnfinishedJobsIn(*this, &jobs_);
    jobs_.lifetime.end();
}

} // namespace app
