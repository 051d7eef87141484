// SPDX-License-Identifier: GPL-3.0-or-later
// A runtime on the sim backend with the trace collected in memory, for tests.
#pragma once
#include "engine/runtime.h"
#include "engine/sim/sim_backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace testing_support {

// The folder of small media files the tests use (tests/fixtures).
std::string fixturesDir();
// The object and everything below it.
int countObjects(const engine::DisplayObject& object);
// The generated asset pack (the build makes it before the tests that read it).
std::string packDir();
bool hasPack();

// A fixture for tests that read the generated pack: they skip when it is not there.
class PackTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!hasPack()) GTEST_SKIP() << "no asset pack";
    }
};
// Puts the platform's low-memory warning into the runtime's input queue.
void injectLowMemory(engine::Runtime& rt);
void injectCloseRequest(engine::Runtime& rt); // the close button, Alt+F4

class SimRuntime {
public:
    // `kiosk`: the runtime of a --kiosk run (a close request or back key nobody answers is let go).
    explicit SimRuntime(engine::SimConfig config = {}, std::string assetDir = fixturesDir(),
                        bool kiosk = false);

    engine::Runtime& rt() { return *rt_; }
    engine::Runtime* operator->() { return rt_.get(); }

    // Every trace line so far, and those with the given "ev".
    const std::vector<engine::Json>& trace() const { return lines_; }
    std::vector<engine::Json> trace(const std::string& ev) const;
    void clearTrace() { lines_.clear(); }
    // The logger's lines so far, and how many contain the text.
    std::vector<std::string> logs() const;
    int logCount(const std::string& text) const;

    // Input through the same path a finger takes; each call runs one frame.
    void touch(engine::TouchPhase phase, double x, double y, engine::TouchId id = 1);
    void tap(double x, double y, engine::TouchId id = 1);

private:
    engine::Trace traceOut_;
    std::vector<engine::Json> lines_;
    std::unique_ptr<engine::Runtime> rt_;
};

} // namespace testing_support
