// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/hud/hud_fixture.h"

#include "app/frame/navigation.h"
#include "app/frame/scene.h"
#include "app/services/soundmanager.h"
#include "app/services/touchmanager.h"
#include "app/startup/start_up.h"

namespace hud_testing {

namespace {

// Adds nothing to the base scene; it exists because registerScene needs a type to make.
class Blank : public app::AppScene {
public:
    using AppScene::AppScene;
};

} // namespace

// The order matters: the app is built on the simulator's runtime, runs one frame without a
// language, and only then gets Danish, with which the HUD is made. The blank scene must be
// registered before it is entered, and the last frame lets the change of scene take effect.
HudRun::HudRun(engine::SimConfig screen) : sim_(screen, testing_support::packDir()) {
    app::AppConfig config;
    config.language = "all"; // the first frame then makes nothing of the HUD's
    // Held constant, so that what is drawn from the seed does not vary between runs.
    config.seed = 11;
    root_ = std::make_unique<app::AppRoot>(sim_.rt(), config);
    frames(1);
    app::initLanguageGlobals(root_->app(), "dk");
    app::registerScene<Blank>(root_->app(), "hud_blank");
    app::gotoScene(root_->app(), "hud_blank");
    frames(1);
}

// The app was built on sim_'s runtime and has to go first, while that runtime still exists.
HudRun::~HudRun() {
    root_.reset();
}

void HudRun::frames(int n) {
    for (int i = 0; i < n; ++i)
        rt().advance(engine::SimBackend::kFrameMs);
}

// Layer points count from the screen's corner, content points from the content's origin. With xMin
// at -40, for example, layer x 25 is content x -15.
void HudRun::touch(engine::TouchPhase phase, double x, double y, engine::TouchId id) {
    sim_.touch(phase, x + screen().xMin, y + screen().yMin, id);
}

void HudRun::tap(double x, double y, engine::TouchId id) {
    touch(engine::TouchPhase::Began, x, y, id);
    touch(engine::TouchPhase::Ended, x, y, id);
}

void HudRun::tap(const engine::DisplayObject& object) {
    const engine::Point p = layerPoint(hud(), object);
    tap(p.x, p.y);
}

// The frame makes sure the key has been handled when this returns.
void HudRun::key(const std::string& name, const std::string& phase) {
    rt().inject(engine::KeyInput{{name, phase}});
    frames(1);
}

void HudRun::backKey() {
    key("back", "down");
    key("back", "up");
}

std::vector<std::string> HudRun::logs() const {
    return sim_.logs();
}

int HudRun::logCount(const std::string& text) const {
    return sim_.logCount(text);
}

int HudRun::eventCount(const std::string& name) const {
    int n = 0;
    for (const auto& j : sim_.trace("event"))
        if (j["name"] == name) ++n;
    return n;
}

std::vector<double> HudRun::eventTimes(const std::string& name) const {
    std::vector<double> out;
    for (const auto& j : sim_.trace("event"))
        if (j["name"] == name) out.push_back(j["t"]);
    return out;
}

// An empty path matches sounds of every file. Trace lines that lack a field are read as having an
// empty one, so they are skipped rather than raising an error.
std::vector<engine::Json> HudRun::sounds(const std::string& op, const std::string& path) const {
    std::vector<engine::Json> out;
    for (const auto& j : sim_.trace("sound"))
        if (j.value("op", "") == op && (path.empty() || j.value("path", "") == path)) out.push_back(j);
    return out;
}

// Goes by the bounds in content space and not by the object's x and y, which are relative to its
// parent; this way an object inside a nested group gives the right point too.
engine::Point layerPoint(app::hud::Hud& hud, const engine::DisplayObject& object) {
    const engine::Bounds b = object.contentBounds();
    return hud.layer()->contentToLocal({(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2});
}

} // namespace hud_testing
