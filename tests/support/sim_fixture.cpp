// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/sim_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace testing_support {

std::string fixturesDir() {
    const char* dir = std::getenv("NOBBELO_TEST_ASSETS");
    return dir ? dir : "tests/fixtures";
}

int countObjects(const engine::DisplayObject& object) {
    int n = 1;
    if (object.kind() == engine::DisplayKind::Group)
        for (const auto& c : static_cast<const engine::Group&>(object).children())
            n += countObjects(*c);
    return n;
}

std::string packDir() {
    return NOBBELO_PACK;
}

bool hasPack() {
    return std::filesystem::exists(std::filesystem::path(packDir()) / "images");
}

// GCC 12 takes the move of these empty alternatives into the input queue, once inlined into a test's
// play, for a read of the touch alternative's fields: a false positive. Out of line, here, they
// are compiled once.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
void injectLowMemory(engine::Runtime& rt) {
    rt.inject(engine::LowMemoryInput{});
}
void injectCloseRequest(engine::Runtime& rt) {
    rt.inject(engine::QuitInput{});
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

SimRuntime::SimRuntime(engine::SimConfig config, std::string assetDir, bool kiosk) {
    traceOut_.setSink([this](const engine::Json& j) { lines_.push_back(j); });
    engine::RuntimeConfig rc;
    rc.assetDir = std::move(assetDir);
    rc.kiosk = kiosk;
    // Each runtime gets documents of its own, so that tests never share a settings file.
    static int count = 0;
    rc.documentsDir =
        ::testing::TempDir() + "/documents-" + std::to_string(getpid()) + "-" + std::to_string(++count);
    std::filesystem::remove_all(rc.documentsDir);
    rt_ = std::make_unique<engine::Runtime>(std::make_unique<engine::SimBackend>(config), rc, traceOut_);
}

std::vector<engine::Json> SimRuntime::trace(const std::string& ev) const {
    std::vector<engine::Json> out;
    for (const auto& j : lines_)
        if (j.value("ev", "") == ev) out.push_back(j);
    return out;
}

std::vector<std::string> SimRuntime::logs() const {
    std::vector<std::string> out;
    for (const auto& j : trace("log"))
        out.push_back(j["text"]);
    return out;
}

int SimRuntime::logCount(const std::string& text) const {
    int n = 0;
    for (const auto& l : logs())
        if (l.find(text) != std::string::npos) ++n;
    return n;
}

void SimRuntime::touch(engine::TouchPhase phase, double x, double y, engine::TouchId id) {
    rt_->inject(engine::TouchInput{phase, id, x, y});
    rt_->advance(engine::SimBackend::kFrameMs);
}

void SimRuntime::tap(double x, double y, engine::TouchId id) {
    touch(engine::TouchPhase::Began, x, y, id);
    touch(engine::TouchPhase::Ended, x, y, id);
}

} // namespace testing_support
