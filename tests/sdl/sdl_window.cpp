// SPDX-License-Identifier: GPL-3.0-or-later
#include "sdl_window.h"

#include "engine/options.h"
#include "engine/sdl/surface_painter.h"
#include "engine/sim/sim_backend.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>

namespace sdl_testing {
namespace {

// SDL's video stays up for the whole test run, so each window does not start X afresh.
class KeepVideo : public testing::Environment {
public:
    // SDL counts the starts of each subsystem, so a backend that starts and quits video itself
    // does not shut it down while this one is held. A failure here is only remembered, and the
    // tests that need no display still run.
    void SetUp() override { up_ = SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0; }
    void TearDown() override {
        if (up_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

private:
    bool up_ = false;
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object and deletes it.
[[maybe_unused]] testing::Environment* const keepVideo = testing::AddGlobalTestEnvironment(new KeepVideo);

// Values outside 0 to 1 are clamped first, so 1.2 gives 255 instead of wrapping round. The rest is
// rounded: 0.5 becomes 128.
std::uint8_t byte(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255));
}

} // namespace

bool windowTestsRequired() {
    const char* v = std::getenv("NOBBELO_WINDOW_TESTS");
    // An unset variable, or any other value, means not required.
    return v && std::string(v) == "required";
}

std::unique_ptr<engine::Backend> openWindow(int width, int height, const std::string& driver,
                                            std::string& why) {
    // Returns before any SDL hint is touched and leaves `why` as it was.
    if (driver == "headless") {
        engine::SimConfig config;
        config.width = width;
        config.height = height;
        config.content = kTestApp.content;
        config.painter = engine::createSurfacePainter();
        return std::make_unique<engine::SimBackend>(config);
    }
    engine::Options options;
    options.windowWidth = width;
    options.windowHeight = height;
    if (driver.empty())
        SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    else
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, driver.c_str());
    auto backend = engine::createSdlBackend(options, kTestApp, why);
    // Hints hold for the whole process. Clearing this one, also after a failure, keeps the driver
    // chosen here from reaching the next window.
    SDL_ResetHint(SDL_HINT_RENDER_DRIVER);
    return backend;
}

std::shared_ptr<engine::Bitmap> makeBitmap(int width, int height,
                                           const std::function<engine::Color(int x, int y)>& colorAt) {
    // Four bytes a pixel in the order red, green, blue, alpha, rows from the top without padding.
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const engine::Color c = colorAt(x, y);
            std::uint8_t* p = &px[(std::size_t(y) * width + x) * 4];
            p[0] = byte(c.r);
            p[1] = byte(c.g);
            p[2] = byte(c.b);
            p[3] = byte(c.a);
        }
    }
    return std::make_shared<engine::Bitmap>(width, height, std::move(px));
}

std::shared_ptr<engine::Bitmap> solid(int width, int height, engine::Color c) {
    return makeBitmap(width, height, [c](int, int) { return c; });
}

Rgb rgb(const engine::Color& c) {
    return {byte(c.r), byte(c.g), byte(c.b)};
}

Rgb pixelAt(const engine::Bitmap& shot, const engine::ScreenMetrics& m, double x, double y) {
    // Moves the point to the capture's origin, then scales it: with an origin of -44 and 2 pixels
    // a point, x = 10 falls on pixel 108. floor takes -0.5 to -1, where a plain cast would give 0
    // and count a point just outside as inside.
    const int px = int(std::floor((x - m.originX) * m.pixelsPerPoint));
    const int py = int(std::floor((y - m.originY) * m.pixelsPerPoint));
    // A point outside the capture gives -1 in each channel, a value no captured pixel has.
    if (px < 0 || py < 0 || px >= shot.width() || py >= shot.height()) return {-1, -1, -1};
    const std::uint8_t* p = shot.pixels() + (std::size_t(py) * shot.width() + px) * 4;
    return {p[0], p[1], p[2]};
}

testing::AssertionResult near(const Rgb& actual, const Rgb& expected, int tolerance) {
    if (std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
        std::abs(actual.b - expected.b) <= tolerance)
        return testing::AssertionSuccess();
    return testing::AssertionFailure()
           << actual << " is not " << expected << " (tolerance " << tolerance << ")";
}

} // namespace sdl_testing
