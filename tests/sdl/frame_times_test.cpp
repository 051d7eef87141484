// SPDX-License-Identifier: GPL-3.0-or-later
// The window's --frame-times file, which outside measurements read while the app runs: a line per
// present, numbered from 1, on the monotonic clock, with the picture quads the frame drew, on
// either of the window's renderers.
#include "sdl_window.h"

#include "engine/display.h"
#include "engine/options.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/trace.h"
#include "engine/video.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace engine;
using namespace sdl_testing;

namespace {

// Read from the same clock as the file's times, so the two can be compared directly. The seconds
// are widened to 64 bits before they are multiplied: 2 s and 5 ns give 2'000'000'005.
std::uint64_t monotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::uint64_t(t.tv_sec) * 1'000'000'000u + std::uint64_t(t.tv_nsec);
}

// The fields in the order they stand on a line of the file.
struct Line {
    std::uint64_t frame = 0, ns = 0;
    std::size_t quads = 0;
};

// A file that cannot be opened gives no lines, which the callers' counts then catch. A malformed
// line is reported but still kept, so the result has an entry for each line of text and the
// indexes still match the frames.
std::vector<Line> readLines(const std::string& file) {
    std::ifstream in(file);
    std::vector<Line> lines;
    std::string text;
    while (std::getline(in, text)) {
        std::istringstream fields(text);
        Line l;
        std::string rest;
        EXPECT_TRUE(fields >> l.frame >> l.ns >> l.quads) << "'" << text << "'";
        // This read has to fail: it succeeds only if a fourth word follows. Blanks at the end of
        // the line are let through.
        EXPECT_FALSE(fields >> rest) << "'" << text << "' has more than three fields";
        lines.push_back(l);
    }
    return lines;
}

// Gives the picture back, so that it can be placed and inserted in one expression.
std::shared_ptr<Image> at(std::shared_ptr<Image> image, double x, double y) {
    image->x = x;
    image->y = y;
    return image;
}

// Each case is one frame, presented in turn through one window, so line i of the file belongs to
// cases[i]. The whole series runs once for each renderer.
TEST(FrameTimes, EachPresentIsALineWithItsNumberTimeAndPictureQuads) {
    // The stages of successive frames, and how many picture quads each draws.
    struct Case {
        const char* what;
        std::function<void(Group&)> fill;
        std::size_t quads;
    } cases[] = {
        {"nothing", [](Group&) {}, 0},
        {"a rectangle", [](Group& g) { g.insert(Rect::create(100, 100)); }, 0},
        {"three pictures",
         [](Group& g) {
             // At x = 40, 100 and 160, with 20 points of width each, the three stay apart and on
             // the screen, so none can be left out as hidden or out of view.
             for (int i = 0; i < 3; ++i)
                 g.insert(at(Image::create(solid(20, 20, Color{1, 0, 0, 1}), 20, 20), 40 + i * 60, 100));
         },
         3},
        {"a picture and an invisible one",
         [](Group& g) {
             g.insert(at(Image::create(solid(20, 20, Color{0, 1, 0, 1}), 20, 20), 100, 100));
             auto hidden = at(Image::create(solid(20, 20, Color{0, 0, 1, 1}), 20, 20), 200, 100);
             // It stays in the stage's tree, so a count of the stage's objects would say 2 here;
             // what is counted is what gets drawn.
             hidden->isVisible = false;
             g.insert(hidden);
         },
         1},
        {"a picture off the screen",
         [](Group& g) {
             // Far beyond the right and bottom edges of the 480 by 320 window.
             g.insert(at(Image::create(solid(20, 20, {1, 1, 1, 1}), 20, 20), 900, 900));
         },
         0},
    };
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "nobbelo-frame-times";
    std::filesystem::create_directories(dir);
    const std::string file = (dir / "frames.txt").string();
    // The window's own renderer (GL ES) and SDL_Renderer's, which the window falls back to.
    for (const char* driver : {"", "software"}) {
        SCOPED_TRACE(std::string("render driver '") + driver + "'");
        // Without this, lines left by the first renderer or an earlier run could be counted as
        // this window's.
        std::filesystem::remove(file);
        const std::uint64_t before = monotonicNs();
        {
            // The options and the window live in a block of their own, so the window is gone
            // before the closing time is taken and the file is read for the last time.
            Options options;
            options.windowWidth = 480;
            options.windowHeight = 320;
            options.frameTimesFile = file;
            std::string why;
            // An empty name sets no hint and leaves the choice to the window.
            if (*driver) SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver);
            auto backend = createSdlBackend(options, kTestApp, why);
            // Hints hold for the whole process; left set, this one would also choose the renderer
            // of windows opened by later tests.
            SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
            SDL_TEST_REQUIRE(backend, "no window could be opened ("
                                          << why << "); these tests need a display, e.g. xvfb-run");
            Assets assets{"."};
            Trace trace;
            VideoView video(backend->videoDevice(), assets, trace);
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                auto stage = Group::create();
                cases[i].fill(*stage);
                backend->present(*stage, video);
                // Flushed at once: a watcher sees the frame while the run goes on.
                EXPECT_EQ(readLines(file).size(), i + 1) << cases[i].what;
            }
        }
        const std::uint64_t after = monotonicNs();
        const std::vector<Line> lines = readLines(file);
        // Read again after the window has closed: closing must neither add a line nor lose one.
        ASSERT_EQ(lines.size(), std::size(cases));
        // Starting from the time before the window opened gives the first line a lower bound too.
        // After that each line is held against the one before it, and equal times pass.
        std::uint64_t last = before;
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(lines[i].frame, i + 1) << cases[i].what;
            EXPECT_EQ(lines[i].quads, cases[i].quads) << cases[i].what;
            EXPECT_GE(lines[i].ns, last) << cases[i].what << ": the clock went back";
            // A time counted from 1970 would lie far above this bound, as Linux counts its
            // monotonic clock from about the start of the machine.
            EXPECT_LE(lines[i].ns, after) << cases[i].what << ": not this process's monotonic clock";
            last = lines[i].ns;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(FrameTimes, AFileThatCannotBeWrittenStopsTheWindowWithItsName) {
    Options options;
    options.windowWidth = 480;
    options.windowHeight = 320;
    // The directory does not exist, so the file cannot be created, whatever rights the test runs
    // with.
    options.frameTimesFile = "/nonexistent/frames.txt";
    std::string why;
    auto backend = createSdlBackend(options, kTestApp, why);
    // Comes before the display check because it holds either way: with no display there is no
    // window, and with one the file stops it.
    EXPECT_FALSE(backend);
    // Past this point the reason is not a missing display or a window that would not open, so it
    // can be searched for the file's name.
    SDL_TEST_REQUIRE(why.find("no display") == std::string::npos &&
                         why.find("cannot open a window") == std::string::npos,
                     "no window could be opened (" << why << "); these tests need a display, e.g. xvfb-run");
    EXPECT_NE(why.find("/nonexistent/frames.txt"), std::string::npos) << why;
}

} // namespace
