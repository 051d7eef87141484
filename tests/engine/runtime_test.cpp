// The loop: programming errors that reach the top, durations, quitting.
#include "engine/errors.h"
#include "tests/support/sim_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>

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
        const ScreenMetrics m = ScreenMetrics::fit(c.w, c.h, {480, 320});
        EXPECT_NEAR(m.originX, c.originX, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(m.originY, c.originY, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(m.contentScale(), c.contentScale, 1e-9) << c.w << "x" << c.h;
    }
}

TEST(Runtime, PicturesComeFromTheVariantThatFitsTheScreenAndMissingOnesAreTraced) {
    const std::string dir = ::testing::TempDir() + "/variants";
    std::filesystem::create_directories(dir + "/images");
    Bitmap(4, 2, {}).savePng(dir + "/images/a.png");
    Bitmap(8, 4, {}).savePng(dir + "/images/a@2.png");
    Bitmap(6, 3, {}).savePng(dir + "/images/plain.png");
    struct Case {
        int screenW, screenH;
        std::string path;
        int pixelWidth; // of the file it read
    } cases[] = {
        {480, 320, "images/a.png", 4},       // 1 pixel per point: the plain file
        {1136, 640, "images/a.png", 8},      // 2 pixels per point: @2
        {2272, 1280, "images/a.png", 8},     // 4 pixels per point, no @4 file: the best there is
        {2272, 1280, "images/plain.png", 6}, // no variants at all
    };
    for (const Case& c : cases) {
        SimConfig sc;
        sc.width = c.screenW;
        sc.height = c.screenH;
        SimRuntime sim(sc, dir);
        auto img = sim->newImageRect(c.path, 40, 20);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->bitmap()->width(), c.pixelWidth) << c.screenW << " " << c.path;
        EXPECT_EQ(img->width(), 40); // the size in points stays what was asked
        // At natural size the plain file decides the size in points.
        EXPECT_EQ(sim->newImage(c.path)->width(), c.path == "images/a.png" ? 4 : 6);
    }
    SimRuntime sim({}, dir);
    EXPECT_FALSE(sim->newImageRect("images/nothing.png", 10, 10));
    auto missing = sim.trace("image");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0]["op"], "missing");
    EXPECT_EQ(missing[0]["path"], "images/nothing.png");
}
