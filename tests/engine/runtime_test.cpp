// SPDX-License-Identifier: GPL-3.0-or-later
// The loop: programming errors that reach the top, durations, quitting; pictures and their
// variants, whole or damaged, and their pixels decoded only when wanted.
#include "engine/errors.h"
#include "engine/image_loader.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>

using namespace engine;
using testing_support::SimRuntime;

TEST(Runtime, AProgrammingErrorIsTracedAndEndsAHeadlessRun) {
    SimRuntime sim;
    int later = 0;
    sim->startTimer(100, [] { throw ProgrammingError("NIL CALLBACK!!!"); });
    sim->startTimer(200, [&] { ++later; });
    EXPECT_EQ(sim->run(), 70);
    EXPECT_EQ(later, 0);
    auto errors = sim.trace("error");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["text"], "NIL CALLBACK!!!");
}

// A platform whose loop is not ours (a browser) runs one frame a call and learns the exit code at
// the end; nothing runs after it.
TEST(Runtime, FramesRunOneACallAndTheEndGivesTheExitCode) {
    struct Case {
        const char* name;
        std::function<void(Runtime&)> third; // what the third frame does
        int exitCode;
    };
    const Case cases[] = {
        {"quit", [](Runtime& rt) { rt.quit(4); }, 4},
        {"a programming error", [](Runtime&) { throw ProgrammingError("NIL CALLBACK!!!"); }, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimRuntime sim;
        int frames = 0;
        sim->addFrameListener([&](const FrameEvent&) {
            if (++frames == 3) c.third(sim.rt());
        });
        EXPECT_EQ(sim->runFrame(), std::nullopt);
        EXPECT_EQ(sim->runFrame(), std::nullopt);
        EXPECT_EQ(sim->runFrame(), c.exitCode);
        EXPECT_EQ(sim->runFrame(), c.exitCode);
        EXPECT_EQ(frames, 3);
    }
}

TEST(Runtime, TheFirstFrameBringsApplicationStart) {
    std::vector<std::string> types;
    SimRuntime sim;
    sim->addSystemListener([&](const SystemEvent& e) { types.push_back(e.type); });
    sim->step();
    sim->inject(SystemInput{{"applicationSuspend"}});
    sim->step();
    EXPECT_EQ(types, (std::vector<std::string>{"applicationStart", "applicationSuspend"}));
}

TEST(Runtime, ScreenMetricsLetterboxTheContentArea) {
    struct Case {
        int w, h;
        double originX, originY, contentScale;
    } cases[] = {
        {960, 640, 0, 0, 0.5},
        {1136, 640, -(1136 / 2.0 - 480) / 2, 0, 0.5},
        {1024, 768, 0, -(768 / (1024 / 480.0) - 320) / 2, 480 / 1024.0},
        {480, 320, 0, 0, 1},
    };
    for (const Case& c : cases) {
        const ScreenMetrics m = ScreenMetrics::fit(c.w, c.h, {480, 320});
        EXPECT_NEAR(m.originX, c.originX, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(m.originY, c.originY, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(m.contentScale(), c.contentScale, 1e-9) << c.w << "x" << c.h;
    }
}

TEST(Runtime, PicturesComeFromTheVariantThatFitsTheScreenAndMissingOnesAreTraced) {
    const std::string dir = ::testing::TempDir() + "/variants";
    std::filesystem::create_directories(dir + "/images");
    Bitmap(4, 2, {}).savePng(dir + "/images/a.png");
    Bitmap(8, 4, {}).savePng(dir + "/images/a@2.png");
    Bitmap(6, 3, {}).savePng(dir + "/images/plain.png");
    struct Case {
        int screenW, screenH;
        std::string path;
        int pixelWidth; // of the file it read
    } cases[] = {
        {480, 320, "images/a.png", 4},       // 1 pixel per point: the plain file
        {1136, 640, "images/a.png", 8},      // 2 pixels per point: @2
        {2272, 1280, "images/a.png", 8},     // 4 pixels per point, no @4 file: the best there is
        {2272, 1280, "images/plain.png", 6}, // no variants at all
    };
    for (const Case& c : cases) {
        SimConfig sc;
        sc.width = c.screenW;
        sc.height = c.screenH;
        SimRuntime sim(sc, dir);
        auto img = sim->newImageRect(c.path, 40, 20);
        ASSERT_TRUE(img);
        EXPECT_EQ(img->bitmap()->width(), c.pixelWidth) << c.screenW << " " << c.path;
        EXPECT_EQ(img->width(), 40); // the size in points stays what was asked
        // At natural size the plain file decides the size in points.
        EXPECT_EQ(sim->newImage(c.path)->width(), c.path == "images/a.png" ? 4 : 6);
    }
    SimRuntime sim({}, dir);
    for (int load = 0; load < 3; ++load) // reported once a run, however often it is asked for
        EXPECT_FALSE(sim->newImageRect("images/nothing.png", 10, 10));
    EXPECT_FALSE(sim->newImage("images/nothing.png"));
    auto missing = sim.trace("image");
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0]["op"], "missing");
    EXPECT_EQ(missing[0]["path"], "images/nothing.png");
}

namespace {

void writeBytes(const std::filesystem::path& file, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void appendBigEndian(std::vector<std::uint8_t>& b, std::uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The first 33 bytes of a PNG: the signature and an IHDR chunk declaring the size, nothing else.
std::vector<std::uint8_t> pngHeader(std::uint32_t width, std::uint32_t height) {
    std::vector<std::uint8_t> b = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n',
                                   0,    0,   0,   13,  'I',  'H',  'D',  'R'};
    appendBigEndian(b, width, 4);
    appendBigEndian(b, height, 4);
    b.insert(b.end(), {8, 6, 0, 0, 0, 0, 0, 0, 0}); // 8-bit RGBA, and a CRC nobody reached
    return b;
}

// A JPEG's start: SOI, an APP0 segment and fill bytes before the frame header (SOF2, progressive).
std::vector<std::uint8_t> jpegHeader(std::uint16_t width, std::uint16_t height) {
    std::vector<std::uint8_t> b = {0xff, 0xd8, 0xff, 0xe0, 0, 16, 'J', 'F', 'I', 'F',
                                   0,    1,    1,    0,    0, 1,  0,   1,   0,   0};
    b.insert(b.end(), {0xff, 0xff, 0xff, 0xc2, 0, 17, 8});
    appendBigEndian(b, height, 2);
    appendBigEndian(b, width, 2);
    b.insert(b.end(), {3, 1, 0x11, 0, 2, 0x11, 1, 3, 0x11, 1});
    return b;
}

enum class Damage { None, Truncated, NotAPicture };

// A good PNG of the width (and half the height), or one damaged the given way.
void writePicture(const std::filesystem::path& file, int width, Damage damage) {
    std::filesystem::create_directories(file.parent_path());
    if (damage == Damage::NotAPicture) return writeBytes(file, {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'});
    ASSERT_TRUE(engine::Bitmap(width, width / 2, std::vector<std::uint8_t>(width * width * 2, 0x80))
                    .savePng(file.string()));
    if (damage == Damage::Truncated) std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
}

// The image lines of the trace as "op path", in order.
std::vector<std::string> imageReports(const SimRuntime& sim) {
    std::vector<std::string> out;
    for (const auto& j : sim.trace("image"))
        out.push_back(j["op"].get<std::string>() + " " + j["path"].get<std::string>());
    return out;
}

} // namespace

TEST(Pictures, HeadersGiveTheSizeWithoutDecoding) {
    auto cut = [](std::vector<std::uint8_t> b, std::size_t size) {
        b.resize(size);
        return b;
    };
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        std::optional<PictureSize> size;
    } cases[] = {
        {"png", pngHeader(700, 380), PictureSize{700, 380}},
        {"png declaring 20000 x 20000", pngHeader(20000, 20000), PictureSize{20000, 20000}},
        {"png beyond int", pngHeader(0xffffffffu, 1), PictureSize{INT_MAX, INT_MAX}},
        {"png cut in its header", cut(pngHeader(700, 380), 20), std::nullopt},
        {"png of no width", pngHeader(0, 380), std::nullopt},
        {"jpeg behind APP0 and fill bytes", jpegHeader(640, 480), PictureSize{640, 480}},
        {"jpeg cut before its frame header", cut(jpegHeader(640, 480), 24), std::nullopt},
        {"jpeg of no height (DNL)", jpegHeader(640, 0), std::nullopt},
        {"jpeg whose segment length is 0", {0xff, 0xd8, 0xff, 0xe0, 0, 0, 0xff, 0xc0}, std::nullopt},
        {"neither", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, std::nullopt},
        {"nothing", {}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto size = readPictureSize(c.bytes);
        ASSERT_EQ(size.has_value(), c.size.has_value()) << c.what;
        if (size) {
            EXPECT_EQ(std::pair(size->width, size->height), std::pair(c.size->width, c.size->height))
                << c.what;
        }
    }
}

TEST(Pictures, ThoseBeyondTheLimitsAreRefusedFromTheirHeaderAndReportedOnce) {
    struct Case {
        std::uint32_t width, height;
        std::string op; // of the one trace line
    } cases[] = {
        {20000, 20000, "refused"}, // would take seconds and gigabytes to decode
        {9000, 1, "refused"},      // a side beyond what a texture takes
        {6000, 6000, "refused"},   // each side fits, the 144 MB of pixels do not
        {8192, 1, "unreadable"},   // within the limits: a picture, and a header alone does not decode
    };
    for (const Case& c : cases) {
        testing_support::TempDir dir;
        writeBytes(dir.path() / "images/big.png", pngHeader(c.width, c.height));
        SimRuntime sim({}, dir.path().string());
        auto natural = sim->newImage("images/big.png");
        auto fitted = sim->newImageRect("images/big.png", 10, 10);
        if (c.op == "refused") {
            EXPECT_FALSE(natural);
            EXPECT_FALSE(fitted);
        } else { // known by its header; what does not decode shows as nothing, where it is wanted
            ASSERT_TRUE(natural && fitted);
            EXPECT_EQ(natural->width(), c.width);
            EXPECT_TRUE(sim.trace("image").empty());
            EXPECT_EQ(natural->bitmap()->maskValue(0, 0), 0);
            EXPECT_EQ(fitted->bitmap()->maskValue(8191, 0), 0);
        }
        const auto lines = sim.trace("image");
        ASSERT_EQ(lines.size(), 1u) << c.width << " x " << c.height;
        EXPECT_EQ(lines[0]["op"], c.op);
        EXPECT_EQ(lines[0]["path"], "images/big.png");
        if (c.op == "refused") {
            EXPECT_EQ(lines[0]["width"], c.width);
            EXPECT_EQ(lines[0]["height"], c.height);
        }
    }
}

// What a page must fetch for a picture is what is opened: the variant that fits, not the files
// below it that are kept only as fallbacks, even once its pixels are decoded.
TEST(Pictures, OnlyTheFileOpenedIsToldAsOpened) {
    struct Case {
        int factor;
        const char* opened;
    } cases[] = {{1, "images/a.png"}, {2, "images/a@2.png"}, {4, "images/a@2.png"}};
    testing_support::TempDir dir;
    writePicture(dir.path() / "images/a.png", 4, Damage::None);
    writePicture(dir.path() / "images/a@2.png", 8, Damage::None);
    for (const Case& c : cases) {
        Assets assets(dir.path().string());
        std::vector<std::string> opened;
        assets.watch([&](const std::string& path) { opened.push_back(path); });
        Trace trace;
        ImageLoader loader(assets, trace);
        loader.setVariantFactor(c.factor);
        auto bitmap = loader.fitting("images/a.png");
        ASSERT_TRUE(bitmap);
        EXPECT_GT(bitmap->maskValue(0, 0), 0); // decoded
        EXPECT_EQ(opened, std::vector<std::string>{c.opened}) << "factor " << c.factor;
    }
}

TEST(Pictures, ADamagedVariantFallsBackToTheNextThatDecodesAndIsNamedOnce) {
    // A picture takes its size from the first variant whose header reads; when its pixels are
    // wanted and that file does not decode, the next one down gives them, stretched to its size.
    // Once it is let go, a new load goes straight to a file that was not reported.
    struct Case {
        const char* what;
        int screenW, screenH;
        std::optional<Damage> at4, at2; // nullopt: no such file
        Damage plain;
        int pixelWidth;                  // of the picture, 0 for none
        std::uint8_t grey;               // its pixels once decoded: 0 when no file decodes
        std::vector<std::string> report; // once, however often the picture is asked for
        int laterWidth;                  // of the picture loaded again later, 0 for none
    } cases[] = {
        {"@4 cut short, @2 whole",
         2272,
         1280,
         Damage::Truncated,
         Damage::None,
         Damage::None,
         16,
         0x80,
         {"unreadable images/a@4.png"},
         8},
        {"@4 and @2 both damaged",
         2272,
         1280,
         Damage::NotAPicture, // known from its first bytes
         Damage::Truncated,
         Damage::None,
         8,
         0x80,
         {"unreadable images/a@4.png", "unreadable images/a@2.png"},
         4},
        {"@2 not a picture beside a good plain file",
         1136,
         640,
         std::nullopt,
         Damage::NotAPicture,
         Damage::None,
         4,
         0x80,
         {"unreadable images/a@2.png"},
         4},
        {"every file damaged",
         1136,
         640,
         std::nullopt,
         Damage::Truncated,
         Damage::Truncated,
         8,
         0,
         {"unreadable images/a@2.png", "unreadable images/a.png"},
         0},
        {"the plain file damaged, not needed",
         1136,
         640,
         std::nullopt,
         Damage::None,
         Damage::Truncated,
         8,
         0x80,
         {},
         8},
    };
    for (const Case& c : cases) {
        testing_support::TempDir dir;
        if (c.at4) writePicture(dir.path() / "images/a@4.png", 16, *c.at4);
        if (c.at2) writePicture(dir.path() / "images/a@2.png", 8, *c.at2);
        writePicture(dir.path() / "images/a.png", 4, c.plain);
        SimConfig sc;
        sc.width = c.screenW;
        sc.height = c.screenH;
        SimRuntime sim(sc, dir.path().string());
        {
            std::vector<std::shared_ptr<Image>> shown; // as a screen keeps what it shows
            for (int load = 0; load < 3; ++load) {
                auto img = sim->newImageRect("images/a.png", 40, 20);
                ASSERT_TRUE(img) << c.what;
                EXPECT_EQ(img->bitmap()->width(), c.pixelWidth) << c.what;
                EXPECT_EQ(img->bitmap()->path, "images/a.png") << c.what; // the app's name, whatever was read
                const Bitmap& b = *img->bitmap();
                for (int y : {0, b.height() - 1})
                    for (int x : {0, b.width() - 1})
                        EXPECT_EQ(b.pixels()[(std::size_t(y) * b.width() + x) * 4], c.grey) << c.what;
                b.releasePixels(); // as a renderer does; the next use decodes again
                shown.push_back(img);
                sim->images().purge();
            }
            for (auto& img : shown)
                img->removeSelf();
        }
        sim->releaseUnusedMemory();
        auto later = sim->newImageRect("images/a.png", 40, 20);
        ASSERT_EQ(bool(later), c.laterWidth > 0) << c.what;
        if (later) {
            EXPECT_EQ(later->bitmap()->width(), c.laterWidth) << c.what;
            EXPECT_EQ(later->bitmap()->pixels()[0], 0x80) << c.what;
        }
        EXPECT_EQ(imageReports(sim), c.report) << c.what;
    }
}

TEST(Pictures, TheNextVariantsPixelsAreStretchedToThePicturesSize) {
    // The plain file: a red column beside a blue one. Its @2 cut short: 4 x 2 by its header.
    testing_support::TempDir dir;
    writePicture(dir.path() / "images/a@2.png", 4, Damage::Truncated);
    ASSERT_TRUE(
        Bitmap(2, 1, {255, 0, 0, 255, 0, 0, 255, 255}).savePng((dir.path() / "images/a.png").string()));
    SimConfig sc;
    sc.width = 1136;
    sc.height = 640;
    SimRuntime sim(sc, dir.path().string());
    auto img = sim->newImageRect("images/a.png", 2, 1);
    ASSERT_TRUE(img);
    const Bitmap& b = *img->bitmap();
    ASSERT_EQ(std::pair(b.width(), b.height()), std::pair(4, 2));
    auto at = [&](int x, int y) {
        const std::uint8_t* p = b.pixels() + (std::size_t(y) * b.width() + x) * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    for (int y : {0, 1}) {
        EXPECT_EQ(at(0, y), (std::vector<int>{255, 0, 0, 255})); // the outer columns keep their colour
        EXPECT_EQ(at(3, y), (std::vector<int>{0, 0, 255, 255}));
        EXPECT_GT(at(1, y)[0], at(2, y)[0]); // and the inner ones blend towards their side
        EXPECT_LT(at(1, y)[2], at(2, y)[2]);
    }
    EXPECT_EQ(imageReports(sim), (std::vector<std::string>{"unreadable images/a@2.png"}));
}

TEST(Pictures, PixelsAreDecodedWhenFirstWantedAndKeptWhereTheyAreTheirOwn) {
    testing_support::TempDir dir;
    // White on the left half, black on the right, its own mask: a touch passes on the left only.
    const int w = 6, h = 4;
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4, 255);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            std::fill_n(px.begin() + (std::size_t(y) * w + x) * 4, 3, 0);
    std::filesystem::create_directories(dir.path() / "images");
    ASSERT_TRUE(Bitmap(w, h, px).savePng((dir.path() / "images/p.png").string()));
    SimRuntime sim({}, dir.path().string());

    // Shown and run on the sim backend, which draws nothing: nothing is decoded.
    auto img = sim->newImage("images/p.png");
    ASSERT_TRUE(img);
    img->mask = sim->images().mask("images/p.png");
    img->isHitTestMasked = true;
    sim->advance(500);
    const Bitmap& b = *img->bitmap();
    EXPECT_FALSE(b.hasPixels());
    EXPECT_EQ(std::pair(b.width(), b.height()), std::pair(w, h));

    // A hit test reads the mask's pixels, the file's.
    EXPECT_TRUE(img->hitTest({-1.5, 0}));
    EXPECT_FALSE(img->hitTest({1.5, 0}));
    EXPECT_TRUE(img->mask->hasPixels());
    EXPECT_TRUE(std::equal(px.begin(), px.end(), b.pixels()));

    // Let go and wanted again: the same pixels.
    b.releasePixels();
    EXPECT_FALSE(b.hasPixels());
    EXPECT_TRUE(std::equal(px.begin(), px.end(), b.pixels()));

    // Pixels made in memory, or written into, are the picture's own and never let go.
    Bitmap made(w, h, px);
    made.releasePixels();
    EXPECT_TRUE(made.hasPixels());
    auto decoded = sim->images().plain("images/p.png");
    auto& writable = const_cast<Bitmap&>(*decoded);
    writable.pixels()[0] = 1;
    writable.releasePixels();
    EXPECT_EQ(writable.pixels()[0], 1);
    EXPECT_TRUE(sim.trace("image").empty());
}

TEST(Pictures, AJpegHeaderBehindLargeSegmentsIsReadFurther) {
    testing_support::TempDir dir;
    // Two 64 KB application segments (Exif data, a colour profile) before the frame header.
    std::vector<std::uint8_t> bytes = {0xff, 0xd8};
    for (int segment = 0; segment < 2; ++segment) {
        bytes.insert(bytes.end(), {0xff, 0xe1, 0xff, 0xff});
        bytes.resize(bytes.size() + 0xffff - 2, 0);
    }
    const std::vector<std::uint8_t> frame = jpegHeader(640, 480);
    bytes.insert(bytes.end(), frame.begin() + 2, frame.end());
    writeBytes(dir.path() / "images/exif.jpg", bytes);
    const PictureHeader header = readPictureHeader((dir.path() / "images/exif.jpg").string());
    EXPECT_EQ(header.fault, PictureFault::None);
    ASSERT_TRUE(header.declared);
    EXPECT_EQ(std::pair(header.declared->width, header.declared->height), std::pair(640, 480));
}

TEST(Pictures, AFifoOrAFolderNamedAsAPictureIsUnreadableAtOnce) {
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "images/folder.png");
    ASSERT_EQ(::mkfifo((dir.path() / "images/fifo.png").c_str(), 0600), 0);
    SimRuntime sim({}, dir.path().string());
    EXPECT_FALSE(sim->newImage("images/fifo.png")); // opened without blocking, refused as no regular file
    EXPECT_FALSE(sim->newImage("images/folder.png"));
    EXPECT_EQ(imageReports(sim),
              (std::vector<std::string>{"unreadable images/fifo.png", "unreadable images/folder.png"}));
}
