// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/components/component_fixture.h"

#include "app/frame/navigation.h"
#include "app/frame/scene.h"
#include "engine/bitmap.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace component_testing {

namespace fs = std::filesystem;

namespace {

// Adds nothing to AppScene, so whatever a test finds in this scene's view was put there by the
// test itself.
class Blank : public app::AppScene {
public:
    using AppScene::AppScene;
};

} // namespace

void TempAssets::writeText(const std::string& path, const std::string& text) const {
    // An output stream makes no folders, so a path such as "images/a.json" needs "images" to exist
    // before the file is opened.
    fs::create_directories((dir_.path() / path).parent_path());
    std::ofstream(dir_.path() / path, std::ios::binary) << text;
}

void TempAssets::writePicture(const std::string& path, int width, int height) const {
    fs::create_directories((dir_.path() / path).parent_path());
    // Four bytes per pixel, each 255. The cast comes first so that the whole product is worked out
    // in size_t rather than int.
    engine::Bitmap(width, height, std::vector<std::uint8_t>(std::size_t(width) * height * 4, 255))
        .savePng((dir_.path() / path).string());
}

// With width 10 and three names, the frames start at x 0, 10 and 20, the picture is 30 wide, and
// the index maps the names to 1, 2 and 3. Frame numbers count from 1, hence the i - 1 for both the
// offset and the name. A name given twice keeps its last number.
void TempAssets::writeSheet(const std::string& path, int width, int height,
                            const std::vector<std::string>& names) const {
    engine::Json frames = engine::Json::array(), index = engine::Json::object();
    const int count = static_cast<int>(names.size());
    for (int i = 1; i <= count; ++i) {
        frames.push_back({{"x", (i - 1) * width}, {"y", 0}, {"width", width}, {"height", height}});
        index[names[static_cast<std::size_t>(i - 1)]] = i;
    }
    const engine::Json module = {
        {"sheet", {{"frames", frames}, {"sheetContentWidth", count * width}, {"sheetContentHeight", height}}},
        {"frameIndex", index}};
    writeText(path + ".json", module.dump());
    writePicture(path + ".png", count * width, height);
}

// sim_ is built first because the app root runs on its runtime. On return at least one frame has
// passed, so the clock does not start at 0 for a test.
ComponentRun::ComponentRun(std::string assetDir, std::string language) : sim_({}, std::move(assetDir)) {
    app::AppConfig config;
    config.language = std::move(language);
    config.seed = 5;
    root_ = std::make_unique<app::AppRoot>(sim_.rt(), config);
    frames(1);
    // With "all" the app is left on its language screen, which the language tests need. In a fixed
    // language it is moved to the blank scene, with one more frame run after the change.
    if (root_->app().pelko().LANGUAGE != "all") {
        app::registerScene<Blank>(root_->app(), "components_blank");
        app::gotoScene(root_->app(), "components_blank");
        frames(1);
    }
}

ComponentRun::~ComponentRun() {
    // The app goes first, while the runtime it was built on is still alive.
    root_.reset();
}

engine::Group& ComponentRun::stageGroup() {
    // Looked up on each call, so after a scene change this is another group. There must be a
    // current scene.
    return rt().scenes().current()->view();
}

// Steps the clock frame by frame, n times the backend's frame length. Zero or a negative n does
// nothing.
void ComponentRun::frames(int n) {
    for (int i = 0; i < n; ++i)
        rt().advance(engine::SimBackend::kFrameMs);
}

std::vector<std::string> ComponentRun::logs() const {
    return sim_.logs();
}

int ComponentRun::logCount(const std::string& text) const {
    return sim_.logCount(text);
}

std::vector<engine::Json> ComponentRun::events(const std::string& name) const {
    std::vector<engine::Json> out;
    for (const auto& j : sim_.trace("event"))
        if (j["name"] == name) out.push_back(j);
    return out;
}

// In trace order, so a scene shown twice is listed twice.
std::vector<std::string> ComponentRun::scenesShown() const {
    std::vector<std::string> out;
    for (const auto& j : sim_.trace("scene"))
        out.push_back(j["name"]);
    return out;
}

// The two components attach themselves to the object, which is why their results are dropped;
// tests reach them through body() and fluxTween(). The scene's view holds the object too, so
// dropping the returned pointer alone does not end it.
std::shared_ptr<app::components::ComponentObject> ComponentRun::makeObject() {
    auto object = app::components::ComponentObject::create(root_->app());
    app::components::Body::create(*object);
    app::components::FluxTween::create(*object);
    stageGroup().insert(object);
    return object;
}

} // namespace component_testing
