// What the window backend says about the system: the desktop is the simulator unless told it is a
// touch screen, the platform name is SDL's, no display means a clear pointer to --headless, and
// the per-user folder comes from SDL.
#include "sdl_window.h"

#include "engine/options.h"
#include "engine/sdl/sdl_backend.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

using namespace engine;

namespace {

// Sets or clears an environment variable for one scope.
class EnvOverride {
public:
    EnvOverride(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~EnvOverride() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(SdlSystem, TheDesktopIsTheSimulatorUnlessItIsATouchScreen) {
    struct Case {
        std::optional<bool> touchDevice;
        bool simulator;
    } cases[] = {{std::nullopt, true}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        Options options;
        options.windowWidth = 480;
        options.windowHeight = 320;
        options.touchDevice = c.touchDevice;
        std::string why;
        auto backend = createSdlBackend(options, sdl_testing::kTestApp, why);
        SDL_TEST_REQUIRE(backend, "no window could be opened ("
                                      << why << "); these tests need a display, e.g. xvfb-run");
        EXPECT_EQ(backend->isSimulator(), c.simulator)
            << "touchDevice " << (c.touchDevice ? (*c.touchDevice ? "true" : "false") : "unset");
        EXPECT_EQ(backend->platformName(), SDL_GetPlatform());
    }
}

TEST(SdlSystem, WithoutADisplayTheMessageSaysHowToRunHeadless) {
    EnvOverride display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
        driver("SDL_VIDEODRIVER", nullptr);
    std::string error;
    auto backend = createSdlBackend(Options{}, sdl_testing::kTestApp, error);
    EXPECT_FALSE(backend);
    EXPECT_NE(error.find("--headless"), std::string::npos) << error;
}

TEST(SdlSystem, ThePrefPathIsAFolderOfTheAppsOwnUnderTheUsersData) {
    const auto home = std::filesystem::temp_directory_path() / ("nobbelo-prefs-" + std::to_string(getpid()));
    EnvOverride data("XDG_DATA_HOME", home.c_str());
    const std::string path = sdlPrefPath(sdl_testing::kTestApp.name);
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path.rfind(home.string(), 0), 0u) << path;
    EXPECT_NE(path.find("Nobbelo"), std::string::npos) << path;
    EXPECT_TRUE(std::filesystem::is_directory(path));
    std::filesystem::remove_all(home);
}

} // namespace
