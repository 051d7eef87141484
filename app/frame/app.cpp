#include "app/frame/app.h"

#include "app/frame/main.h"

namespace app {

App::App(engine::Runtime& rt, AppConfig config) : rt_(rt), config_(std::move(config)), logger_(rt.trace()) {
    startUp(*this);
}

App::~App() {
    // The scenes use the services and the app: they go first, while both are whole.
    rt_.scenes().clear();
    removeEventListenersIn(*this, &jobs_);
    disposeOfUnfinishedJobsIn(*this, &jobs_);
    jobs_.lifetime.end();
    // pelko_'s services are destroyed next (HUD first), then the rest of the app.
}

} // namespace app
