// SPDX-License-Identifier: GPL-3.0-or-later
// The media module (FFmpeg) as the app binary uses it: loaded from beside the engine's library the
// first time a window opens a video, never for home nor headless; without it a video fails as a
// missing file does, after one line that says so, and the app goes on. What the process loaded is read from
// the dynamic linker's own account (LD_DEBUG=files), the app's behaviour from its trace.
#include "engine/json.h"
#include "engine/platform_module.h"
#include "tests/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kMediaModule = "libnobbelo-media.so";

// From home in Danish to the sing-along of the first package (the bear), where the video starts
// about 3.5 s after the tap, and well into it; then back to the game selection.
const char* kToTheSingAlong = "wait 2400\n"
                              "tap 240 160\n" // the splash closes early
                              "wait 11100\n"
                              "tap 240 160\n" // the carousel
                              "wait 1500\n"
                              "tap 240 140\n" // the bear's game selection
                              "wait 1500\n"
                              "tap 80 145\n" // the sing-along
                              "wait 6000\n"
                              "key back up\n"
                              "wait 1500\n"
                              "quit\n";

struct AppRun {
    int exitCode = -1;
    std::vector<engine::Json> trace;
    std::string errors; // standard error: the app's messages and the dynamic linker's account
};

// The folder the engine's library was loaded from: the build's lib/, where the modules are.
fs::path libraryFolder() {
    Dl_info info{};
    EXPECT_TRUE(::dladdr(reinterpret_cast<void*>(&engine::platformModule), &info));
    return fs::path(info.dli_fname).parent_path();
}

fs::path scratch(const std::string& name) {
    const fs::path dir = fs::path(::testing::TempDir()) / (name + "-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir;
}

// The app binary with `args`, `env` before it (NAME=value ...), `script` on its script file.
AppRun runApp(const std::string& env, const std::string& args, const std::string& script) {
    static int n = 0;
    const fs::path dir = scratch("media-module-run-" + std::to_string(++n));
    std::ofstream(dir / "script.txt") << script;
    const std::string command = "env " + env + " '" + NOBBELO_BINARY + "' --trace - --seed 7 --language dk " +
                                args + " --documents '" + (dir / "documents").string() + "' --script '" +
                                (dir / "script.txt").string() + "' 2> '" + (dir / "stderr").string() + "'";
    fs::create_directories(dir / "documents");
    AppRun r;
    FILE* p = ::popen(command.c_str(), "r");
    if (!p) return r;
    char buf[8192];
    std::string line;
    while (std::fgets(buf, sizeof buf, p)) {
        line += buf;
        if (line.back() != '\n') continue;
        auto j = engine::Json::parse(line, nullptr, false);
        if (!j.is_discarded() && j.is_object() && j.contains("ev")) r.trace.push_back(j);
        line.clear();
    }
    const int status = ::pclose(p);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir / "stderr");
    std::stringstream text;
    text << in.rdbuf();
    r.errors = text.str();
    fs::remove_all(dir);
    return r;
}

// What the dynamic linker loaded in a run, one line per object ("file=... [0];  needed by ...").
std::vector<std::string> loadedObjects(const std::string& errors) {
    std::vector<std::string> out;
    std::istringstream lines(errors);
    for (std::string l; std::getline(lines, l);)
        if (l.find("file=") != std::string::npos && l.find("generating link map") == std::string::npos)
            out.push_back(l.substr(l.find("file=")));
    return out;
}

bool loaded(const std::vector<std::string>& objects, const std::string& name) {
    for (const auto& o : objects)
        if (o.find(name) != std::string::npos) return true;
    return false;
}

int countOf(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

const engine::Json* videoLoad(const AppRun& r) {
    for (const auto& j : r.trace)
        if (j["ev"] == "video" && j["op"] == "load") return &j;
    return nullptr;
}

bool windowAvailable() {
    return std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY");
}

// The core's and the platform module's own folder, without the media module: links to the build's.
fs::path libraryFolderWithoutMedia() {
    const fs::path dir = scratch("media-module-missing");
    for (const auto& entry : fs::directory_iterator(libraryFolder()))
        if (entry.path().filename() != kMediaModule)
            fs::create_symlink(entry.path(), dir / entry.path().filename());
    return dir;
}

// The pack, every file a link to the generated one's, without one file.
fs::path packWithout(const std::string& path) {
    const fs::path pack(NOBBELO_HUD_WINDOW_PACK);
    const fs::path dir = scratch("media-module-pack");
    for (const auto& entry : fs::recursive_directory_iterator(pack)) {
        const fs::path relative = fs::relative(entry.path(), pack);
        if (entry.is_directory())
            fs::create_directories(dir / relative);
        else if (relative != path)
            fs::create_symlink(entry.path(), dir / relative);
    }
    return dir;
}

} // namespace

// Home's first screens play no video and take their sounds' lengths from the MP3s themselves: no
// FFmpeg is loaded, headless or in a window.
TEST(MediaModule, HomeLoadsNoFfmpegHeadlessOrInAWindow) {
    struct Case {
        const char* mode;
        bool window;
    } cases[] = {{"--headless --duration 3000", false},
                 {"--window 1136x640 --fixed-clock --duration 1000", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        if (c.window && !windowAvailable()) {
            SDL_TEST_REQUIRE(false, "no display for the window's case; these tests need one, e.g. xvfb-run");
        }
        const AppRun r = runApp("LD_DEBUG=files", std::string(c.mode) + " --assets " NOBBELO_HUD_WINDOW_PACK,
                                "wait 500\n");
        EXPECT_EQ(r.exitCode, 0) << r.errors;
        const auto objects = loadedObjects(r.errors);
        // The platform module came (the script's painter, or the window): the account is complete.
        ASSERT_TRUE(loaded(objects, "libnobbelo-platform.so")) << r.errors.substr(0, 2000);
        EXPECT_FALSE(loaded(objects, kMediaModule));
        EXPECT_FALSE(loaded(objects, "libavcodec"));
        EXPECT_FALSE(loaded(objects, "libavformat"));
    }
}

// Headless, a video is its length, which its header gives: no FFmpeg, with the module or without.
// A window's first video decodes through the module, which comes then, from beside the engine's
// library, and the video plays.
TEST(MediaModule, OnlyAWindowsVideoLoadsItFromBesideTheEngine) {
    const fs::path withoutModule = libraryFolderWithoutMedia();
    struct Case {
        const char* what;
        std::string env, mode;
        bool window, loads;
    } cases[] = {
        {"headless", "", "--headless", false, false},
        {"headless without the module", "LD_LIBRARY_PATH='" + withoutModule.string() + "'", "--headless",
         false, false},
        {"in a window", "", "--window 1136x640 --fixed-clock", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.window && !windowAvailable()) {
            SDL_TEST_REQUIRE(false, "no display for the window's case; these tests need one, e.g. xvfb-run");
        }
        const AppRun r =
            runApp("LD_DEBUG=files " + c.env, c.mode + " --assets " NOBBELO_HUD_WINDOW_PACK, kToTheSingAlong);
        EXPECT_EQ(r.exitCode, 0) << r.errors.substr(0, 2000);
        const engine::Json* load = videoLoad(r);
        ASSERT_TRUE(load) << "no video was opened";
        EXPECT_TRUE((*load)["ok"].get<bool>()) << load->dump();
        bool played = false;
        for (const auto& j : r.trace)
            played = played || (j["ev"] == "video" && j["op"] == "play");
        EXPECT_TRUE(played);
        const auto objects = loadedObjects(r.errors);
        EXPECT_EQ(loaded(objects, (libraryFolder() / kMediaModule).string()), c.loads);
        EXPECT_EQ(loaded(objects, "libavcodec"), c.loads);
        EXPECT_EQ(countOf(r.errors, "media module"), 0);
    }
    fs::remove_all(withoutModule);
}

// Without the module a window's video fails exactly as a missing file does (the same trace, frame
// for frame on the fixed clock: the sing-along carries on without it and the back key leaves it),
// after one line that names the file looked for. The module in the build's own folder is not
// taken instead: only the folder of the engine's library counts.
TEST(MediaModule, WithoutItAWindowsVideoFailsAsAMissingFileDoesAndTheAppGoesOn) {
    SDL_TEST_REQUIRE(windowAvailable(), "no display; these tests need one, e.g. xvfb-run");
    const fs::path withoutModule = libraryFolderWithoutMedia();
    const std::string video = "images_dk/sing/dk-bear.mp4";
    const fs::path withoutVideo = packWithout(video);
    ASSERT_TRUE(fs::exists(fs::path(NOBBELO_HUD_WINDOW_PACK) / video));

    const std::string window = "--window 1136x640 --fixed-clock";
    auto noModuleRun = std::async(std::launch::async, [&] {
        return runApp("LD_LIBRARY_PATH='" + withoutModule.string() + "'",
                      window + " --assets " NOBBELO_HUD_WINDOW_PACK, kToTheSingAlong);
    });
    const AppRun noFile = runApp("", window + " --assets '" + withoutVideo.string() + "'", kToTheSingAlong);
    const AppRun noModule = noModuleRun.get();
    EXPECT_EQ(noModule.exitCode, 0) << noModule.errors;
    EXPECT_EQ(noFile.exitCode, 0) << noFile.errors;
    EXPECT_EQ(
        countOf(noModule.errors, "cannot load its media module " + (withoutModule / kMediaModule).string()),
        1)
        << noModule.errors;
    EXPECT_EQ(countOf(noModule.errors, "media module"), 1) << noModule.errors;
    EXPECT_EQ(countOf(noFile.errors, "cannot load"), 0) << noFile.errors;

    const engine::Json* load = videoLoad(noModule);
    ASSERT_TRUE(load) << "no video was asked for";
    EXPECT_FALSE((*load)["ok"].get<bool>());
    ASSERT_EQ(noModule.trace.size(), noFile.trace.size());
    for (std::size_t i = 0; i < noModule.trace.size(); ++i)
        ASSERT_EQ(noModule.trace[i], noFile.trace[i]) << "trace line " << i;
    std::vector<std::string> scenes;
    for (const auto& j : noModule.trace)
        if (j["ev"] == "scene" && j.contains("name")) scenes.push_back(j["name"]);
    const auto sing = std::find(scenes.begin(), scenes.end(), "play_song");
    ASSERT_NE(sing, scenes.end());
    EXPECT_NE(std::find(sing, scenes.end(), "package_select"), scenes.end());
    fs::remove_all(withoutModule);
    fs::remove_all(withoutVideo);
}
