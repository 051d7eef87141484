// SPDX-License-Identifier: GPL-3.0-or-later
// Checks the generated pack in the asset folder: every manifest entry is there at its size in
// points in every variant, pictures, sounds and videos decode, and sheet modules match.
// The folder is NOBBELO_ASSET_DIR of the build, or the environment variable of that name.
#include "art.h"
#include "manifest.h"
#include "process.h"

#include <SDL.h>
#include <SDL_image.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;
using assetgen::Entry;

namespace {
// Each test joins the asset folder with paths taken from the manifest and reads the files back
// with a decoder independent of the manifest code: SDL_image for pictures, the JSON parser for
// sheet modules, ffprobe for sound and video. What comes back is compared with the entry's size,
// kind and raw fields. The flag sheet is the exception, as its rectangles are written out in the
// test itself. The pack must have been generated before, and ffprobe must be available to run.
fs::path assetDir() {
    const char* env = std::getenv("NOBBELO_ASSET_DIR");
    // A variable that is set but empty counts as unset, so the folder of the build is used.
    return env && *env ? fs::path(env) : fs::path(NOBBELO_ASSET_DIR);
}

const assetgen::Manifest& manifest() {
    static const assetgen::Manifest m = assetgen::loadManifest(ASSETGEN_MANIFEST);
    return m;
}

// Surfaces come from SDL and must go back through SDL_FreeSurface, not delete. unique_ptr skips
// the call for a null pointer.
struct Free {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, Free>;

Surface load(const fs::path& file) {
    // Null when the file is missing or does not decode, so callers assert on the result before
    // they use it; IMG_GetError then has the reason.
    return Surface(IMG_Load(file.string().c_str()));
}

nlohmann::json readJson(const fs::path& file) {
    std::ifstream in(file);
    // A file that cannot be opened reads as empty input, on which parse throws, so a missing
    // module fails its test.
    return nlohmann::json::parse(in);
}

nlohmann::json probe(const fs::path& file) {
    return nlohmann::json::parse(assetgen::captureProgram(
        {"ffprobe", "-v", "error", "-show_entries",
         "format=duration:stream=codec_name,codec_type,width,height", "-of", "json", file.string()}));
}

double duration(const nlohmann::json& p) {
    // ffprobe writes the duration as text in seconds. If it is absent the result is 0, which the
    // lower limits in the tests reject.
    return std::stod(p["format"].value("duration", std::string("0")));
}

class Pack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // No subsystem is started, so the tests need no display or sound device.
        SDL_Init(0);
        IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    }
};
} // namespace

TEST_F(Pack, EveryPictureIsThereAtItsSizeInEveryVariantAndDecodes) {
    int checked = 0;
    for (auto& e : manifest().entries) {
        if (!assetgen::isPicture(e.kind)) continue;
        for (int i = 0; i < 3; ++i) {
            // The index picks both suffix and scale, 1, 2 and 4: a 256 x 256 entry must give
            // pictures of 256, 512 and 1024 pixels a side. The order of kVariantSuffixes therefore
            // matters.
            int f = 1 << i;
            fs::path file = assetDir() /
                            assetgen::variantPath(e.path, assetgen::kVariantSuffixes[static_cast<size_t>(i)]);
            Surface s = load(file);
            ASSERT_TRUE(s) << file << ": " << IMG_GetError();
            EXPECT_EQ(s->w, e.width * f) << file;
            EXPECT_EQ(s->h, e.height * f) << file;
            ++checked;
        }
    }
    // Three files are counted per entry, so this takes at least 201 pictures.
    EXPECT_GT(checked, 600);
}

TEST_F(Pack, MasksAreGreyscaleWhiteWhereTheyShowAndBlackWhereTheyHide) {
    for (auto& e : manifest().entries) {
        if (e.kind != "mask") continue;
        Surface raw = load(assetDir() / e.path);
        ASSERT_TRUE(raw) << e.path;
        // RGBA32 puts the bytes in the order R, G, B, A on any machine, so the indexing below
        // holds whatever format the file was loaded in.
        Surface s(SDL_ConvertSurfaceFormat(raw.get(), SDL_PIXELFORMAT_RGBA32, 0));
        bool white = false, black = false;
        auto* px = static_cast<const Uint8*>(s->pixels);
        for (int y = 0; y < s->h; ++y)
            for (int x = 0; x < s->w; ++x) {
                // Rows are stepped by pitch, in bytes, because SDL may pad a row beyond w * 4.
                const Uint8* p = px + y * s->pitch + x * 4;
                ASSERT_TRUE(p[0] == p[1] && p[1] == p[2]) << e.path << " is not grey at " << x << "," << y;
                white |= p[0] == 255;
                black |= p[0] == 0;
            }
        EXPECT_TRUE(white && black) << e.path;
        // The middle shows, the corners hide.
        EXPECT_EQ(px[(s->h / 2) * s->pitch + (s->w / 2) * 4], 255) << e.path;
        EXPECT_EQ(px[0], 0) << e.path;
    }
}

TEST_F(Pack, SheetModulesMatchTheirPictures) {
    for (auto& e : manifest().entries) {
        if (e.kind != "sheet" && e.kind != "font") continue;
        nlohmann::json m = readJson(assetDir() / e.raw["module"].get<std::string>());
        auto& sheet = m.at("sheet");
        EXPECT_EQ(sheet["sheetContentWidth"].get<int>(), e.width) << e.path;
        EXPECT_EQ(sheet["sheetContentHeight"].get<int>(), e.height) << e.path;
        auto& frames = sheet.at("frames");
        // The frame count is optional in an entry and compared only where it is given.
        if (e.raw.contains("frames")) {
            EXPECT_EQ(frames.size(), e.raw["frames"].get<size_t>()) << e.path;
        }
        for (auto& f : frames) {
            EXPECT_TRUE(f["x"].get<int>() >= 0 && f["y"].get<int>() >= 0 &&
                        f["x"].get<int>() + f["width"].get<int>() <= e.width &&
                        f["y"].get<int>() + f["height"].get<int>() <= e.height)
                << e.path << " " << f.dump();
        }
        // frameIndex numbers every frame from 1, each name once.
        std::set<int> numbers;
        // The set drops repeats. With as many different numbers as frames, the lowest 1 and the
        // highest the frame count, there can be no gap: 1, 2, 4 for three frames fails on the last
        // check.
        for (auto& [name, n] : m.at("frameIndex").items())
            numbers.insert(n.get<int>());
        EXPECT_EQ(numbers.size(), frames.size()) << e.path;
        EXPECT_EQ(*numbers.begin(), 1) << e.path;
        EXPECT_EQ(*numbers.rbegin(), static_cast<int>(frames.size())) << e.path;
    }
}

TEST_F(Pack, LanguageFlagSheetHasExactlyItsRectangles) {
    struct Case {
        const char* module;
        // x and y of each frame: the second lies below the first, the third to its right. The
        // larger sheets hold the same places times 2 and 4, as 93 becomes 186 and 372.
        int frames[3][2];
        int w, h, content;
    } cases[] = {
        {"images/language/language.json", {{2, 2}, {2, 94}, {93, 2}}, 89, 90, 256},
        {"images/language/language@2.json", {{4, 4}, {4, 188}, {186, 4}}, 178, 180, 512},
        {"images/language/language@4.json", {{8, 8}, {8, 376}, {372, 8}}, 356, 360, 1024},
    };
    for (auto& c : cases) {
        nlohmann::json m = readJson(assetDir() / c.module);
        auto& frames = m["sheet"]["frames"];
        ASSERT_EQ(frames.size(), 3u) << c.module;
        for (int i = 0; i < 3; ++i) {
            nlohmann::json want{
                {"x", c.frames[i][0]}, {"y", c.frames[i][1]}, {"width", c.w}, {"height", c.h}};
            // Objects are compared whole, so a key too many or too few fails. Only the largest
            // sheet carries source fields, and its source height is 359 where the frame is 360
            // high.
            if (c.content == 1024)
                want.update({{"sourceX", 0}, {"sourceY", 0}, {"sourceWidth", 356}, {"sourceHeight", 359}});
            EXPECT_EQ(frames[static_cast<size_t>(i)], want) << c.module << " frame " << i + 1;
        }
        EXPECT_EQ(m["sheet"]["sheetContentWidth"], c.content);
        EXPECT_EQ(m["sheet"]["sheetContentHeight"], c.content);
        // Numbers count from 1 while the array counts from 0: "bubble-no" is 2 and so means
        // frames[1], the one at 2, 94 in the smallest sheet.
        EXPECT_EQ(m["frameIndex"], (nlohmann::json{{"bubble-da", 1}, {"bubble-no", 2}, {"bubble-se", 3}}))
            << c.module;
    }
}

TEST_F(Pack, SoundsSongsAndSpeechDecodeAsMp3) {
    for (auto& e : manifest().entries) {
        if (e.kind != "sound" && e.kind != "song" && e.kind != "speech") continue;
        nlohmann::json p = probe(assetDir() / e.path);
        // Exactly one stream, so an embedded cover picture, which ffprobe lists as a stream of its
        // own, fails too. The assert also ensures that streams[0] exists below.
        ASSERT_EQ(p["streams"].size(), 1u) << e.path;
        EXPECT_EQ(p["streams"][0]["codec_name"], "mp3") << e.path;
        double d = duration(p);
        EXPECT_GT(d, 0.03) << e.path;
        if (e.kind == "song") {
            EXPECT_TRUE(d >= 30 && d <= 61) << e.path << " lasts " << d << " s";
        }
        if (e.kind == "speech") {
            EXPECT_TRUE(d >= 0.3 && d <= 8) << e.path << " lasts " << d << " s";
        }
    }
}

// Each song video comes twice: H.264 and AAC in MP4, and the WebM copy (VP9 and Opus) for browsers
// that play no H.264; both at the video view's aspect, as long as the song.
TEST_F(Pack, VideosAndTheirWebmCopiesAreAtTheVideoViewsAspectWithTheSongAsSoundTrack) {
    for (auto& e : manifest().entries) {
        if (e.kind != "video") continue;
        // Measured from the song file itself, once for both copies.
        const double song = duration(probe(assetDir() / e.raw["song"].get<std::string>()));
        const struct {
            std::string path;
            const char* video;
            const char* audio;
        } copies[] = {{e.path, "h264", "aac"}, {assetgen::webmCopyPath(e.path), "vp9", "opus"}};
        for (const auto& copy : copies) {
            nlohmann::json p = probe(assetDir() / copy.path);
            std::string video, audio;
            int w = 0, h = 0;
            for (auto& s : p["streams"]) {
                // Streams are told apart by type, so their order in the file does not matter. A
                // missing one leaves its codec name empty and fails below.
                if (s["codec_type"] == "video") video = s["codec_name"], w = s["width"], h = s["height"];
                if (s["codec_type"] == "audio") audio = s["codec_name"];
            }
            EXPECT_EQ(video, copy.video) << copy.path;
            EXPECT_EQ(audio, copy.audio) << copy.path;
            EXPECT_EQ(w, e.width) << copy.path;
            EXPECT_EQ(h, e.height) << copy.path;
            // 59 / 27 is about 2.185. The tolerance allows for sizes in whole pixels: at a height
            // of 270 it is 2.7 pixels of width.
            EXPECT_NEAR(static_cast<double>(w) / h, 59.0 / 27.0, 0.01) << copy.path;
            EXPECT_NEAR(duration(p), song, 1.0) << copy.path;
        }
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Non-zero if any test failed, which is how a caller learns the result.
    return RUN_ALL_TESTS();
}
