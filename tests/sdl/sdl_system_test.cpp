// SPDX-License-Identifier: GPL-3.0-or-later
// What the window backend says about the system: the desktop is the simulator unless told it is a
// touch screen, the platform name is SDL's, no display means a clear pointer to --headless, and
// the per-user folder comes from SDL.
#include "sdl_window.h"

#include "engine/options.h"
#include "engine/platform.h"
#include "engine/sdl/sdl_backend.h"
#include "engine/sim/sim_backend.h"
#include "tests/support/temp_dir.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <gtest/gtest.h>

#ifdef NOBBELO_X11
#include <X11/Xlib.h>
#endif

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// When the process is about to end with the run, the window is off the screen before the system
// takes the rest back: the display itself says so.
TEST(SdlSystem, LeavingTheScreenTakesTheWindowOffItAtOnce) {
#ifdef NOBBELO_X11
    SDL_TEST_OPEN_WINDOW(backend, 480, 320, "");
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    ASSERT_TRUE(window);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info)) << SDL_GetError();
    if (info.subsystem != SDL_SYSWM_X11) GTEST_SKIP() << "the display is not an X server";
    auto mapState = [&] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(info.info.x11.display, info.info.x11.window, &attributes);
        return attributes.map_state;
    };
    EXPECT_EQ(mapState(), IsViewable);
    backend->leaveTheScreen();
    EXPECT_EQ(mapState(), IsUnmapped);
#else
    GTEST_SKIP() << "built without Xlib";
#endif
}

// A window closed before its sound output was needed leaves no output open behind it.
TEST(SdlSystem, AWindowClosedBeforeItsSoundWasNeededLeavesNoOutputOpen) {
    EnvOverride driver("SDL_AUDIODRIVER", "dummy");
    for (int round = 0; round < 3; ++round) {
        SDL_TEST_OPEN_WINDOW(backend, 480, 320, "");
        backend.reset();
        EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u) << "round " << round;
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

// Without a data folder that can be written (XDG_DATA_HOME a file, HOME unwritable or unset), the
// next place of the XDG base directories is taken and the fallback is said; with none at all the
// answer is empty (the run then keeps its settings in a temporary folder, and says so too).
TEST(SdlSystem, ThePrefPathFallsBackAlongTheXdgFoldersAndSaysSo) {
    namespace fs = std::filesystem;
    const fs::path root = fs::temp_directory_path() / ("nobbelo-fallback-" + std::to_string(getpid()));
    fs::create_directories(root / "home");
    std::ofstream(root / "a-file") << "not a folder";
    const std::string file = (root / "a-file").string(), home = (root / "home").string(),
                      config = (root / "config").string(), unwritable = "/proc/self/no-home";
    const struct {
        const char* what;
        const char *data, *home, *config;
        std::string expected; // "" : none
        const char* said;     // on standard error
    } cases[] = {
        {"XDG_DATA_HOME a file", file.c_str(), home.c_str(), nullptr, home + "/.local/share/Nobbelo/",
         "instead"},
        {"XDG_DATA_HOME relative", "relative/data", home.c_str(), nullptr, home + "/.local/share/Nobbelo/",
         ""},
        {"HOME unwritable", nullptr, unwritable.c_str(), config.c_str(), config + "/Nobbelo/", "instead"},
        {"nothing writable", file.c_str(), file.c_str(), file.c_str(), "", "no data folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EnvOverride data("XDG_DATA_HOME", c.data), homeVariable("HOME", c.home),
            configVariable("XDG_CONFIG_HOME", c.config);
        testing::internal::CaptureStderr();
        const std::string path = sdlPrefPath(sdl_testing::kTestApp.name);
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_EQ(path, c.expected);
        if (*c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        } else {
            EXPECT_EQ(said, "");
        }
        if (!path.empty()) {
            EXPECT_TRUE(fs::is_directory(path));
        }
    }

    // A window run with nowhere to write keeps its settings for the run only, and says so.
    EnvOverride data("XDG_DATA_HOME", file.c_str()), homeVariable("HOME", file.c_str()),
        configVariable("XDG_CONFIG_HOME", nullptr);
    std::string error;
    testing::internal::CaptureStderr();
    auto window = runtimeConfigFor(Options{}, sdl_testing::kTestApp, "assets", error);
    const std::string said = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(window) << error;
    EXPECT_TRUE(window->removeDocumentsAtEnd);
    EXPECT_NE(said.find("lost at exit"), std::string::npos) << said;
    fs::remove_all(window->documentsDir);
    fs::remove_all(root);
}

} // namespace

// A headless run without --documents gets a folder of its own: fresh and empty whatever earlier runs
// left (with the process id in its name, a reused id read an old run's settings), and gone when the
// run ends. A folder the caller names is theirs and stays.
TEST(HeadlessDocuments, EachRunGetsAFreshFolderThatGoesWithTheRun) {
    namespace fs = std::filesystem;
    Options headless;
    headless.headless = true;
    std::string error;
    auto first = runtimeConfigFor(headless, sdl_testing::kTestApp, "assets", error);
    auto second = runtimeConfigFor(headless, sdl_testing::kTestApp, "assets", error);
    ASSERT_TRUE(first && second) << error;
    EXPECT_NE(first->documentsDir, second->documentsDir);
    EXPECT_EQ(fs::path(first->documentsDir).filename().string().find(std::to_string(getpid())),
              std::string::npos);
    for (const auto* c : {&*first, &*second}) {
        ASSERT_TRUE(fs::is_directory(c->documentsDir));
        EXPECT_TRUE(fs::is_empty(c->documentsDir));
    }
    {
        Trace trace;
        Runtime rt(std::make_unique<SimBackend>(), *first, trace);
        std::ofstream(rt.documentsDir() / "settings.json") << "{}";
    }
    EXPECT_FALSE(fs::exists(first->documentsDir));
    fs::remove_all(second->documentsDir);

    testing_support::TempDir own;
    headless.documentsDir = own.path().string();
    auto named = runtimeConfigFor(headless, sdl_testing::kTestApp, "assets", error);
    ASSERT_TRUE(named);
    EXPECT_EQ(named->documentsDir, own.path().string());
    {
        Trace trace;
        Runtime rt(std::make_unique<SimBackend>(), *named, trace);
        std::ofstream(rt.documentsDir() / "settings.json") << "{}";
    }
    EXPECT_TRUE(fs::exists(own.path() / "settings.json"));
}
