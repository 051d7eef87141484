// SPDX-License-Identifier: GPL-3.0-or-later
// A real sdl backend for tests, pictures made in code, and pixel reads in content points.
#pragma once
#include "engine/backend.h"
#include "engine/bitmap.h"
#include "engine/color.h"
#include "engine/sdl/sdl_backend.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

namespace sdl_testing {

// The app the test windows are opened for: the name and the content area of this project's app.
inline const engine::AppIdentity kTestApp{"Nobbelo", {480, 320}};

// Where the run promised a display (scripts/with-display.sh sets NOBBELO_WINDOW_TESTS=required,
// and CI runs through it), what a window test needs and cannot get is a failure; elsewhere (a
// developer's machine without Xvfb) the test skips and says why.
bool windowTestsRequired();

#define SDL_TEST_REQUIRE(ok, reason)                                                                         \
    if (!(ok)) {                                                                                             \
        if (::sdl_testing::windowTestsRequired()) GTEST_FAIL() << reason;                                    \
        GTEST_SKIP() << reason;                                                                              \
    }

// Opens a window of the given size with the named render driver ("" = SDL's choice), or with
// "headless" the sim backend drawing through the surface painter (no display, never null). Null,
// with the reason in `why`, when no display can be opened.
std::unique_ptr<engine::Backend> openWindow(int width, int height, const std::string& driver,
                                            std::string& why);

#define SDL_TEST_OPEN_WINDOW(var, w, h, driver)                                                              \
    std::string why_##var;                                                                                   \
    auto var = ::sdl_testing::openWindow(w, h, driver, why_##var);                                           \
    SDL_TEST_REQUIRE(var, "no window could be opened (" << why_##var                                         \
                                                        << "); these tests need a display, e.g. xvfb-run")

// A picture filled by a function of the pixel.
std::shared_ptr<engine::Bitmap> makeBitmap(int width, int height,
                                           const std::function<engine::Color(int x, int y)>& colorAt);
std::shared_ptr<engine::Bitmap> solid(int width, int height, engine::Color c);

struct Rgb {
    int r = 0, g = 0, b = 0;
    friend std::ostream& operator<<(std::ostream& os, const Rgb& c) {
        return os << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
    }
};
Rgb rgb(const engine::Color& c);

// The captured pixel under a content point.
Rgb pixelAt(const engine::Bitmap& shot, const engine::ScreenMetrics& m, double x, double y);

// Whether two colours agree within `tolerance` on every channel.
testing::AssertionResult near(const Rgb& actual, const Rgb& expected, int tolerance = 4);

} // namespace sdl_testing
