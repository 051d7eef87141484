// SPDX-License-Identifier: GPL-3.0-or-later
// The generator as a whole on small manifests: it remakes only what changed, makes the same
// bytes every time, and stops with the entry's name or the missing tool's package.
#include "generate.h"

#include <SDL.h>
#include <SDL_image.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {
// Runs generatePack on throwaway manifests and judges it by its return code, file times, file
// bytes and captured error output. writeManifest turns a list of entries into a manifest, and the
// fixture's run passes it to the generator with two jobs. The fixture owns a TempDir, a folder
// named after the process id and the clock and deleted with its contents, so tests do not see each
// other's files. The sound entries need ffmpeg on PATH, except where a test hides it on purpose.
struct TempDir {
    fs::path path;
    TempDir() {
        path = fs::temp_directory_path() /
               ("assetgen-test-" + std::to_string(::getpid()) + "-" +
                std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

std::string writeManifest(const fs::path& dir, nlohmann::json entries) {
    if (!entries.is_array())
        entries = nlohmann::json::array({entries}); // a list of one collapses to its entry
    // The languages and speakers are there for the speech entry, which refers to "dk" and
    // "dolphin"; other entries carry them along unused.
    nlohmann::json doc{{"languages", {{"dk", {{"voice", "da"}}}}},
                       {"speakers", {{"dolphin", {{"variant", "m3"}, {"pitch", 70}, {"speed", 150}}}}},
                       {"entries", entries}};
    fs::path file = dir / "manifest.json";
    // The temporary stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(file) << doc.dump(1);
    return file.string();
}

// Binary mode keeps the bytes as they are, which the comparison of PNG and MP3 files depends on.
std::string slurp(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const nlohmann::json kBubble = {
    {"path", "images/menu/menu-front-bubble.png"}, {"kind", "image"}, {"size", {20, 20}}, {"art", "bubble"}};
const nlohmann::json kStar = {{"path", "images/hud/level-complete-star.png"},
                              {"kind", "image"},
                              {"size", {28, 28}},
                              {"art", "particle"},
                              {"params", {{"shape", "star"}}}};
const nlohmann::json kButton = {{"path", "images/hud/back-button.png"},
                                {"kind", "image"},
                                {"size", {41, 42}},
                                {"art", "round_button"},
                                {"params", {{"symbol", "back"}, {"color", "#f39c12"}}}};

class Generator : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // No SDL subsystem is started, so the tests need neither a display nor a sound device.
        SDL_Init(0);
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    }
    int run(const std::string& manifest, const fs::path& out) {
        assetgen::Options o;
        o.manifest = manifest, o.outDir = out.string(), o.jobs = 2, o.quiet = true;
        return assetgen::generatePack(o);
    }
    // GoogleTest builds a new fixture for each test, and with it a new folder.
    TempDir tmp;
};
} // namespace

TEST_F(Generator, RemakesOnlyWhatIsMissingOrChanged) {
    std::string m = writeManifest(tmp.path, {kBubble, kButton, kStar});
    fs::path out = tmp.path / "pack";
    ASSERT_EQ(run(m, out), 0);
    // One file of the star and one of the button stand for their entries; the later checks compare
    // against these times.
    auto starTime = fs::last_write_time(out / "images/hud/level-complete-star@4.png");
    auto buttonTime = fs::last_write_time(out / "images/hud/back-button.png");

    // Nothing changed: nothing is rewritten.
    ASSERT_EQ(run(m, out), 0);
    EXPECT_EQ(fs::last_write_time(out / "images/hud/back-button.png"), buttonTime);

    // A changed entry and a deleted variant are made again; the rest stays.
    nlohmann::json changed = kButton;
    // Works on a copy, since kButton is shared by the tests.
    changed["params"]["color"] = "#2e86de";
    m = writeManifest(tmp.path, {kBubble, changed, kStar});
    // The bubble's entry is unchanged, so the missing file alone must be what gets it made again.
    fs::remove(out / "images/menu/menu-front-bubble@2.png");
    ASSERT_EQ(run(m, out), 0);
    EXPECT_TRUE(fs::exists(out / "images/menu/menu-front-bubble@2.png"));
    EXPECT_EQ(fs::last_write_time(out / "images/hud/level-complete-star@4.png"), starTime);
    // Relies on file times fine enough to tell the two runs apart.
    EXPECT_NE(fs::last_write_time(out / "images/hud/back-button.png"), buttonTime);
}

TEST_F(Generator, MakesTheSameBytesEveryTime) {
    nlohmann::json sound = {{"path", "sounds/sfx_card_flip.mp3"},
                            {"kind", "sound"},
                            {"name", "sfx_card_flip"},
                            {"art", "card_flip"}};
    // The size and the frame count must agree with languagePlan, or planFor throws and the run
    // fails.
    nlohmann::json sheet = {{"path", "images/language/language.png"},
                            {"kind", "sheet"},
                            {"size", {256, 256}},
                            {"art", "language_flags"},
                            {"frames", 3},
                            {"module", "images/language/language.json"}};
    std::string m = writeManifest(tmp.path, {kButton, sound, sheet});
    ASSERT_EQ(run(m, tmp.path / "a"), 0);
    // A second folder forces a full run; in the first one the generator would find its files up to
    // date and skip them.
    ASSERT_EQ(run(m, tmp.path / "b"), 0);
    for (const char* f : {"images/hud/back-button@2.png", "sounds/sfx_card_flip.mp3",
                          "images/language/language@4.png", "images/language/language.json"})
        EXPECT_EQ(slurp(tmp.path / "a" / f), slurp(tmp.path / "b" / f)) << f;
}

TEST_F(Generator, AnEntryItCannotMakeStopsItWithTheEntrysName) {
    // The test holds as long as "volcano" is not a theme the generator knows.
    nlohmann::json bad = {{"path", "images/menu/odd.jpg"},
                          {"kind", "jpeg"},
                          {"size", {10, 10}},
                          {"art", "background"},
                          {"params", {{"theme", "volcano"}}}};
    std::string m = writeManifest(tmp.path, {bad});
    testing::internal::CaptureStderr();
    int rc = run(m, tmp.path / "pack");
    // Ends the capture before the checks, so their own messages reach the real error output. The
    // error is expected although run sets quiet.
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(rc, 0);
    EXPECT_NE(err.find("images/menu/odd.jpg"), std::string::npos) << err;
    EXPECT_NE(err.find("volcano"), std::string::npos) << err;
}

TEST_F(Generator, AMissingToolIsNamedWithItsDebianPackage) {
    struct Case {
        nlohmann::json entry;
        const char* tool;
    } cases[] = {
        {{{"path", "sounds/sfx_drum.mp3"}, {"kind", "sound"}, {"name", "sfx_drum"}, {"art", "drum"}},
         "'ffmpeg'"},
        {{{"path", "sounds_dk/dk_hello.mp3"},
          {"kind", "speech"},
          {"name", "hello"},
          {"lang", "dk"},
          {"speaker", "dolphin"},
          {"text", "Hej"}},
         "'espeak-ng'"},
    };
    // Copied into a string, because setenv may invalidate the pointer that getenv returned.
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    fs::path empty = tmp.path / "no-tools";
    fs::create_directories(empty);
    for (auto& c : cases) {
        std::string m = writeManifest(tmp.path, {c.entry});
        // ffmpeg alone is there for the speech case, so the second tool is the one named.
        fs::path bin = tmp.path / "bin";
        fs::create_directories(bin);
        if (std::string(c.tool) == "'espeak-ng'") {
            // With an error code, a link that cannot be made does not throw. findProgram's access
            // call follows the link, so ffmpeg counts as found just when /usr/bin/ffmpeg exists.
            std::error_code ec;
            fs::create_symlink("/usr/bin/ffmpeg", bin / "ffmpeg", ec);
        }
        setenv("PATH", (std::string(c.tool) == "'espeak-ng'" ? bin : empty).c_str(), 1);
        testing::internal::CaptureStderr();
        int rc = run(m, tmp.path / "pack");
        std::string err = testing::internal::GetCapturedStderr();
        // PATH is restored before the checks, so the next case and later tests start from the real
        // one.
        setenv("PATH", oldPath.c_str(), 1);
        EXPECT_NE(rc, 0);
        // The quotes in c.tool match those that requireProgram puts around the package name.
        EXPECT_NE(err.find(std::string("install the Debian package ") + c.tool), std::string::npos) << err;
    }
}
