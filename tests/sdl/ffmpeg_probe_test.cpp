// The durations an MP3's own header gives, beside FFmpeg's for the same files: to the microsecond,
// so that a headless run that reads its sounds' lengths without FFmpeg times them the same.
#include "engine/mp3_header.h"
#include "engine/platform_module.h"
#include "tests/sdl/media/clip_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

std::vector<std::uint8_t> startOf(const std::filesystem::path& file) {
    std::vector<std::uint8_t> bytes(4096);
    std::ifstream in(file, std::ios::binary);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

} // namespace

TEST(Mp3Header, GivesFfmpegsDurationForEverySoundOfThePackAndTheTests) {
    const std::string dir = testmedia::makeTempDir("mp3-header");
    const std::vector<std::pair<std::string, double>> tones = {{"short.mp3", 0.05}, {"long.mp3", 3.7}};
    for (const auto& [name, seconds] : tones)
        ASSERT_EQ(testmedia::writeTone(dir + "/" + name, seconds), "") << name;
    std::vector<std::filesystem::path> files;
    for (const std::string& root : {std::string(NOBBELO_HUD_WINDOW_PACK), std::string(NOBBELO_FIXTURES), dir})
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
            if (entry.path().extension() == ".mp3") files.push_back(entry.path());
    ASSERT_GT(files.size(), 100u); // the pack's sounds are there
    engine::MediaModule* ffmpegs = engine::mediaModule();
    ASSERT_TRUE(ffmpegs);
    for (const auto& file : files) {
        const auto ffmpeg = ffmpegs->probeMedia(file.string());
        ASSERT_TRUE(ffmpeg) << file;
        // Every sound the app and its tests play says its length in its header: a headless run
        // needs no decoder for them.
        const auto header = engine::mp3InfoFromHeader(startOf(file));
        ASSERT_TRUE(header) << file;
        EXPECT_EQ(header->durationMs, ffmpeg->durationMs) << file;
        EXPECT_EQ(header->hasAudio, ffmpeg->hasAudio) << file;
        EXPECT_EQ(header->hasVideo, ffmpeg->hasVideo) << file;
    }
    std::filesystem::remove_all(dir);
}
