// SPDX-License-Identifier: GPL-3.0-or-later
// The lengths MP3 and MP4 files give in their own headers, beside FFmpeg's for the same files: to
// the microsecond, so that a headless run that reads its sounds' and videos' lengths without FFmpeg
// times them the same.
#include "engine/media_probe.h"
#include "engine/mp3_header.h"
#include "engine/platform_module.h"
#include "tests/sdl/media/clip_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

namespace {

std::vector<std::uint8_t> startOf(const std::filesystem::path& file) {
    std::vector<std::uint8_t> bytes(4096);
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

// Every file under the pack, the tests' fixtures and `dir` with one of the extensions.
std::vector<std::filesystem::path> filesUnder(const std::string& dir,
                                              std::initializer_list<const char*> extensions) {
    std::vector<std::filesystem::path> files;
    for (const std::string& root : {std::string(NOBBELO_HUD_WINDOW_PACK), std::string(NOBBELO_FIXTURES), dir})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            for (const char* extension : extensions)
                if (entry.path().extension() == extension) files.push_back(entry.path());
    return files;
}

// What a header says of each file is what FFmpeg says of it, the length to the microsecond.
void expectFfmpegsInfo(
    const std::vector<std::filesystem::path>& files,
    const std::function<std::optional<engine::MediaInfo>(const std::filesystem::path&)>& header) {
    engine::MediaModule* ffmpegs = engine::mediaModule();
    ASSERT_TRUE(ffmpegs);
    for (const auto& file : files) {
        const auto ffmpeg = ffmpegs->probeMedia(file.string());
        ASSERT_TRUE(ffmpeg) << file;
        const auto own = header(file);
        ASSERT_TRUE(own) << file;
        EXPECT_EQ(own->durationMs, ffmpeg->durationMs) << file;
        EXPECT_EQ(own->hasAudio, ffmpeg->hasAudio) << file;
        EXPECT_EQ(own->hasVideo, ffmpeg->hasVideo) << file;
        EXPECT_EQ(own->videoWidth, ffmpeg->videoWidth) << file;
        EXPECT_EQ(own->videoHeight, ffmpeg->videoHeight) << file;
    }
}

} // namespace

TEST(Mp3Header, GivesFfmpegsDurationForEverySoundOfThePackAndTheTests) {
    const std::string dir = testmedia::makeTempDir("mp3-header");
    const std::vector<std::pair<std::string, double>> tones = {{"short.mp3", 0.05}, {"long.mp3", 3.7}};
    for (const auto& [name, seconds] : tones)
        ASSERT_EQ(testmedia::writeTone(dir + "/" + name, seconds), "") << name;
    const auto files = filesUnder(dir, {".mp3"});
    ASSERT_GT(files.size(), 100u); // the pack's sounds are there
    // Every sound the app and its tests play says its length in its header: a headless run needs
    // no decoder for them.
    expectFfmpegsInfo(
        files, [](const std::filesystem::path& file) { return engine::mp3InfoFromHeader(startOf(file)); });
    std::filesystem::remove_all(dir);
}

// Every video of the pack and the tests, and clips of other sizes, rates and tracks: the movie
// header gives FFmpeg's length to the microsecond, and its streams and picture size, so that a
// headless run times its videos without FFmpeg.
TEST(Mp4Header, GivesFfmpegsLengthStreamsAndSizeForEveryVideoOfThePackAndTheTests) {
    const std::string dir = testmedia::makeTempDir("mp4-header");
    testmedia::ClipOptions silent;
    silent.sound = false;
    silent.frames = 7;
    testmedia::ClipOptions odd;
    odd.width = 50;
    odd.height = 22;
    odd.fps = 30;
    odd.frames = 41;
    for (const auto& [name, options] : {std::pair{"silent.mp4", silent}, std::pair{"odd.mp4", odd}})
        ASSERT_EQ(testmedia::writeClip(dir + "/" + name, options), "") << name;
    ASSERT_EQ(testmedia::writeTone(dir + "/tone.m4a", 1.3), "");
    const auto files = filesUnder(dir, {".mp4", ".m4a"});
    ASSERT_GT(files.size(), 16u); // the pack's songs are there
    expectFfmpegsInfo(
        files, [](const std::filesystem::path& file) { return engine::mp4InfoFromHeader(file.string()); });
    std::filesystem::remove_all(dir);
}

// A file that is not whole, or no MP4 at all, is left to FFmpeg rather than given a length.
TEST(Mp4Header, LeavesToFfmpegWhatItCannotReadWhole) {
    const std::string dir = testmedia::makeTempDir("mp4-header-bad");
    const std::string clip = dir + "/clip.mp4";
    ASSERT_EQ(testmedia::writeClip(clip, {}), "");
    std::ifstream in(clip, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto size = bytes.size();
    ASSERT_GT(size, 200u);
    struct Case {
        const char* what;
        std::vector<char> bytes;
    };
    std::vector<Case> cases = {
        {"cut before its end", {bytes.begin(), bytes.begin() + size - 100}},
        {"cut in its first box", {bytes.begin(), bytes.begin() + 12}},
        {"empty", {}},
    };
    std::vector<char> renamed = bytes;
    std::copy_n("free", 4, renamed.begin() + 4); // no ftyp first: not what it says it is
    cases.push_back({"without its file type first", renamed});
    for (const Case& c : cases) {
        const std::string file = dir + "/bad.mp4";
        std::ofstream(file, std::ios::binary)
            .write(c.bytes.data(), static_cast<std::streamsize>(c.bytes.size()));
        EXPECT_FALSE(engine::mp4InfoFromHeader(file)) << c.what;
    }
    EXPECT_FALSE(engine::mp4InfoFromHeader(dir + "/none.mp4"));
    std::filesystem::remove_all(dir);
}
