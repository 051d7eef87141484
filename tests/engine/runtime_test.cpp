// The loop: programming errors that reach the top, durations, quitting.
#include "engine/errors.h"
#include "tests/support/sim_fixture.h"

#include <gtest/gtest.h>

using namespace engine;
using testing_support::SimRuntime;

TEST(Runtime, AProgrammingErrorIsTracedAndEndsAHeadlessRun) {
    SimRuntime sim;
    int later = 0;
    sim->startTimer(100, [] { throw ProgrammingError("NIL CALLBACK!!!"); });
    sim->startTimer(200, [&] { ++later; });
    EXPECT_EQ(sim->run(), 70);
    EXPECT_EQ(later, 0);
    auto errors = sim.trace("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["text"], "NIL CALLBACK!!!");
}

TEST(Runtime, TheFirstFrameBringsApplicationStart) {
    std::vector<std::string> types;
    SimRuntime sim;
    sim->addSystemListener([&](const SystemEvent& e) { types.push_back(e.type); });
    sim->step();
    sim->inject(SystemInput{{"applicationSuspend"}});
    sim->step();
    EXPECT_EQ(types, (std::vector<std::string>{"applicationStart", "applicationSuspend"}));
}

TEST(Runtime, ScreenMetricsLetterboxTheContentArea) {
    struct Case {
        int w, h;
        double originX, originY, contentScale;
    } cases[] = {
        {960, 640, 0, 0, 0.5},
        {1136, 640, -(1136 / 2.0 - 480) / 2, 0, 0.5},
        {1024, 768, 0, -(768 / (1024 / 480.0) - 320) / 2, 480 / 1024.0},
        {480, 320, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const ScreenMetrics m = ScreenMetrics::fit(c.w, c.h);
        EXPECT_NEAR(m.originX, c.originX, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(m.originY, c.originY, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(m.contentScale(), c.contentScale, 1e-9) << c.w << "x" << c.h;
    }
}
