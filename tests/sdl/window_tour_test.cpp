// SPDX-License-Identifier: GPL-3.0-or-later
// The app binary itself walks the tour of every screen (tests/e2e/tour.txt) and keeps a
// screenshot of each: in a real window on the fixed clock, and headless, where the same renderer
// code draws in memory. Every picture must be there, show more than one colour, and show the
// generated pack's placeholder art at a few points that nothing moving covers. On the fixed clock
// a busy machine shows the same frames as an idle one, and the headless pictures are the window's,
// except where a video plays (see `Shot::video`). The pictures stay in the test temp folder for a
// look by eye.
#include "engine/bitmap.h"
#include "engine/json.h"
#include "tests/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using sdl_testing::near;
using sdl_testing::pixelAt;
using sdl_testing::Rgb;

namespace fs = std::filesystem;

// A content point and the colour the pack's painters (tools/assetgen/src) put there, read as the
// median of a 3 x 3 grid of points `spread` apart around it. Where the HUD's bubbles (10 to 20
// points across) rise, a spread of 10 keeps one bubble from deciding the colour; small art that no
// bubble reaches takes a closer grid.
struct Probe {
    const char* what;
    double x, y;
    Rgb colour;
    double spread = 10;
};

// A box in content points.
struct Area {
    double xMin, yMin, xMax, yMax;
};

struct Shot {
    const char* name;
    std::vector<Probe> probes;
    // Where a video plays. Its pictures come from a decoder that keeps to the wall clock, not to the
    // fixed one, so two window runs show different pictures of it; headless, the painter draws the
    // video's box black. The runs are compared outside this box only; inside it, a window must show
    // the video's pictures and a headless run the black box (which tells that the box is right).
    std::optional<Area> video = std::nullopt;
};

// Colours measured from the generated pack, named after what paints them. Points keep away from
// the fish, the characters, the bouncing star and the text; the posters' tilt (up to 5 degrees)
// moves none of them off what they look at.
const Rgb kLanguageSky{98, 199, 251};     // "language" background, #80d8ff to #0091ea, near the top
const Rgb kDanishRed{200, 16, 46};        // #c8102e
const Rgb kSwedishBlue{0, 106, 167};      // #006aa7
const Rgb kNorwegianRed{186, 12, 47};     // #ba0c2f
const Rgb kSplashLogo{40, 134, 181};      // the intro logo's oval, #0277bd at 85% over the rays
const Rgb kHomeSea{28, 127, 220};         // "underwater" background, #1e88e5 to #0d47a1, near the top
const Rgb kSongButton{234, 145, 67};      // the Sange label button, #e67e22 lighter towards the top
const Rgb kHomeSand{243, 213, 141};       // the sand of the "underwater" background, #f4d58d
const Rgb kCarouselSea{34, 191, 210};     // "song_select" background, #26c6da to #00838f, at the top
const Rgb kCarouselLow{9, 147, 160};      // the same, below the posters
const Rgb kCarouselMiddle{23, 172, 187};  // the same, halfway down
const Rgb kBearLabel{142, 91, 51};        // the bear poster's label bar, #8e5b33
const Rgb kForestLabel{46, 125, 50};      // the forest poster's, #2e7d32
const Rgb kSpiderLabel{106, 27, 154};     // #6a1b9a
const Rgb kStarLabel{249, 168, 37};       // #f9a825
const Rgb kZoomedBearSky{161, 219, 255};  // the bear poster's sky, #8fd3ff to #e0f6ff
const Rgb kShapesBackdrop{180, 102, 197}; // the shape game's background, #ce93d8 to #8e24aa
const Rgb kShapesLowerBg{165, 79, 188};   // the same, lower down
const Rgb kPieceQuestion{237, 230, 223};  // a shape piece's question mark, its disc white at 85%
const Rgb kSingBackdrop{71, 40, 161};     // the sing-along's background, #5e35b1 to #311b92
const Rgb kTvFrame{232, 91, 8};           // the TV frame, #ffb74d to #e65100, at its bottom
const Rgb kCowbell{255, 178, 39};         // the cowbell, #ffd54f to #ff8f00 across, in the middle
const Rgb kMemoryBackdrop{255, 208, 110}; // the memory game's background, #ffe082 to #ffb74d
const Rgb kGreenCardBack{46, 204, 113};   // the easy level's card back, #2ecc71
const Rgb kJigsawBackdrop{83, 169, 87};   // the jigsaw's background, at its lower right
const Rgb kJigsawPiece{255, 213, 149};    // the picture of seed 7, on a piece that is home
const Rgb kFaintCopy{103, 152, 93};       // the board's faint copy of the picture, where no piece is
const Rgb kPictureGround{240, 244, 238};  // every memory picture's pale ground is within 15 of it
                                          // (#ffebee, #e8f5e9, #e3f2fd, #fff8e1)

const std::vector<Probe> kHome{{"sea, left", 100, 20, kHomeSea},
                               {"sea, right", 380, 20, kHomeSea},
                               {"song button", 300, 250, kSongButton, 6},
                               {"sand", 330, 310, kHomeSand, 8}};
const std::vector<Probe> kGameSelect{{"zoomed label bar, left", 130, 272, kBearLabel, 8},
                                     {"zoomed label bar, right", 350, 272, kBearLabel, 6},
                                     {"zoomed poster's sky", 240, 60, kZoomedBearSky, 8},
                                     {"sea, left", -20, 120, kCarouselMiddle},
                                     {"sea, right", 500, 120, kCarouselMiddle}};

// In the order of the tour.
const std::vector<Shot> kShots{
    {"01-language",
     {{"sky", 240, 60, kLanguageSky},
      {"Danish flag", 135, 170, kDanishRed, 5},
      {"Swedish flag", 255, 170, kSwedishBlue, 5},
      {"Norwegian flag", 375, 170, kNorwegianRed, 5}}},
    // The circle has opened over the whole screen: the logo over the turning rays.
    {"02-splash",
     {{"logo, above the name", 240, 108, kSplashLogo, 3},
      {"logo, below the name", 175, 192, kSplashLogo, 3}}},
    {"03-home", kHome},
    // The ring from the left: star, bear in the middle, forest; each poster told by its label bar.
    {"04-carousel",
     {{"sea", 240, 8, kCarouselSea, 5},
      {"sea below the posters", 150, 262, kCarouselLow, 8},
      {"left poster's label bar", 30, 215, kStarLabel, 8},
      {"middle label bar, left", 155, 215, kBearLabel, 5},
      {"middle label bar, right", 325, 215, kBearLabel, 5},
      {"right poster's label bar", 450, 215, kForestLabel, 8}}},
    // The flick to the left moves the ring one poster: bear, forest in the middle, spider.
    {"05-carousel-flicked",
     {{"sea", 240, 8, kCarouselSea, 5},
      {"left poster's label bar", 30, 215, kBearLabel, 8},
      {"middle label bar, left", 155, 215, kForestLabel, 5},
      {"middle label bar, right", 325, 215, kForestLabel, 5},
      {"right poster's label bar", 450, 215, kSpiderLabel, 8}}},
    {"06-game-select", kGameSelect},
    // The shape game: the first piece held by a finger on its way up to the board, its question
    // mark (the same on every piece) where the finger has carried it.
    {"07-shapes",
     {{"background, left edge", -20, 120, kShapesBackdrop},
      {"background, lower left", -20, 200, kShapesLowerBg},
      {"the piece's question mark, at the finger", 300, 200, kPieceQuestion, 5}}},
    {"08-game-select-again", kGameSelect},
    // The sing-along with its video playing inside the TV frame, the instruments above and below.
    {"09-sing-along",
     {{"background, left edge", -20, 160, kSingBackdrop},
      {"TV frame below the video", 240, 240, kTvFrame, 5},
      {"cowbell", 120, 27, kCowbell, 3}},
     Area{81.5, 84, 400.5, 230}},
    // The memory game's easy level, a card turning up: the face of the top left card, the backs of
    // the others.
    {"10-memory",
     {{"background, left edge", -20, 120, kMemoryBackdrop},
      {"top left card's face, above its picture", 190, 48, kPictureGround, 3},
      {"bottom right card's back, above its mark", 290, 170, kGreenCardBack, 3}}},
    // The jigsaw half done: two pieces home on the board, the faint copy where the others go.
    {"11-jigsaw",
     {{"background, lower right", 505, 290, kJigsawBackdrop, 5},
      {"a piece at home", 190, 60, kJigsawPiece, 5},
      {"the faint copy", 250, 270, kFaintCopy, 5}}},
    {"12-home-again", kHome},
};

Rgb colourAround(const engine::Bitmap& shot, const engine::ScreenMetrics& m, const Probe& p) {
    std::array<int, 9> r{}, g{}, b{};
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) {
            const Rgb c = pixelAt(shot, m, p.x + dx * p.spread, p.y + dy * p.spread);
            r[n] = c.r, g[n] = c.g, b[n] = c.b;
            ++n;
        }
    }
    for (auto* channel : {&r, &g, &b})
        std::nth_element(channel->begin(), channel->begin() + 4, channel->end());
    return {r[4], g[4], b[4]};
}

// The share of a grid of pixels that differs clearly from the top-left one.
double shareUnlikeTheCorner(const engine::Bitmap& shot) {
    const std::uint8_t* first = shot.pixels();
    int sampled = 0, unlike = 0;
    for (int y = 0; y < shot.height(); y += 8) {
        for (int x = 0; x < shot.width(); x += 8) {
            const std::uint8_t* p = shot.pixels() + (std::size_t(y) * shot.width() + x) * 4;
            ++sampled;
            for (int k = 0; k < 3; ++k) {
                if (std::abs(p[k] - first[k]) > 16) {
                    ++unlike;
                    break;
                }
            }
        }
    }
    return sampled ? double(unlike) / sampled : 0;
}

std::string tail(const std::string& file, std::size_t chars = 3000) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    const std::string all = s.str();
    return all.size() > chars ? all.substr(all.size() - chars) : all;
}

std::string packDir() {
    return NOBBELO_HUD_WINDOW_PACK;
}

bool packIsThere() {
    return fs::exists(fs::path(packDir()) / "images/menu/song-select-background.jpg");
}

// Runs the tour with the binary (in a window unless `mode` says --headless; headless runs have no
// display at all) into a fresh folder of its own, and checks that it ended well and that the
// trace shows no programming error and no missing picture.
testing::AssertionResult runTour(const std::string& name, const std::string& mode, fs::path& dir) {
    dir = fs::path(::testing::TempDir()) / ("tour-" + name + "-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string log = (dir / "run.log").string(), trace = (dir / "trace.jsonl").string();
    const bool headless = mode.find("--headless") != std::string::npos;
    // The bound only keeps a broken build from hanging the suite; the tour is some 46 s of the
    // app's time, about 80 s in a window under Xvfb on a busy machine.
    const std::string command =
        std::string(headless ? "env -u DISPLAY -u WAYLAND_DISPLAY " : "") + "timeout -k 5 600 '" +
        NOBBELO_BINARY + "' " + mode + " --window 1136x640 --language all --seed 7 --script '" +
        NOBBELO_TOUR + "' --assets '" + packDir() + "' --screenshot-dir '" + dir.string() +
        "' --documents '" + (dir / "documents").string() + "' --trace '" + trace + "' > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return testing::AssertionFailure() << name << ": the run ended with status " << status << ":\n"
                                           << tail(log);
    // In a window a programming error does not stop the run: the trace is where it shows.
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const auto j = engine::Json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) continue;
        if (j.value("ev", "") == "error" || (j.value("ev", "") == "image" && j.value("op", "") == "missing"))
            return testing::AssertionFailure() << name << ": " << line;
    }
    return testing::AssertionSuccess();
}

std::shared_ptr<engine::Bitmap> loadShot(const fs::path& dir, const Shot& shot) {
    const fs::path file = dir / (std::string(shot.name) + ".png");
    auto picture = engine::Bitmap::load(file.string());
    if (picture) std::cout << "[ screenshot ] " << file.string() << "\n";
    return picture;
}

const engine::ScreenMetrics kScreen = engine::ScreenMetrics::fit(1136, 640, {480, 320});

// A box of the screenshot's pixels, the last row and column excluded.
struct PixelBox {
    int xMin, yMin, xMax, yMax;
    bool contains(int x, int y) const { return x >= xMin && x < xMax && y >= yMin && y < yMax; }
};

// The pixels of a content box grown by `margin` points on every side (shrunk where it is negative):
// the pixels along a video's edges are filtered with what lies beside it.
PixelBox pixelsOf(const Area& a, double margin) {
    const auto px = [](double x) { return int(std::lround((x - kScreen.originX) * kScreen.pixelsPerPoint)); };
    const auto py = [](double y) { return int(std::lround((y - kScreen.originY) * kScreen.pixelsPerPoint)); };
    return {px(a.xMin - margin), py(a.yMin - margin), px(a.xMax + margin), py(a.yMax + margin)};
}

constexpr double kVideoEdge = 2; // points along a video's edges that neither side may claim

// The share of a box's pixels that are near black.
double shareNearBlack(const engine::Bitmap& shot, const PixelBox& box) {
    std::size_t sampled = 0, dark = 0;
    for (int y = std::max(box.yMin, 0); y < std::min(box.yMax, shot.height()); ++y) {
        for (int x = std::max(box.xMin, 0); x < std::min(box.xMax, shot.width()); ++x) {
            const std::uint8_t* p = shot.pixels() + (std::size_t(y) * shot.width() + x) * 4;
            ++sampled;
            if (std::max({p[0], p[1], p[2]}) < 32) ++dark;
        }
    }
    return sampled ? double(dark) / double(sampled) : 1;
}

enum class Drawn { InAWindow, Headless };

// Every screenshot of a run is there, at the window's size, not blank, with the art at its probes,
// and a video where it plays: its pictures in a window, the black box that stands for it headless.
void expectThePacksArt(const fs::path& dir, Drawn drawn) {
    for (const Shot& shot : kShots) {
        SCOPED_TRACE(shot.name);
        const auto picture = loadShot(dir, shot);
        if (!picture) {
            ADD_FAILURE() << "no screenshot " << shot.name << " in " << dir;
            continue;
        }
        EXPECT_EQ(picture->width(), kScreen.pixelWidth);
        EXPECT_EQ(picture->height(), kScreen.pixelHeight);
        EXPECT_GT(shareUnlikeTheCorner(*picture), 0.01) << "the screen is blank";
        for (const Probe& p : shot.probes)
            EXPECT_TRUE(near(colourAround(*picture, kScreen, p), p.colour, 30))
                << p.what << " at " << p.x << ", " << p.y;
        if (!shot.video) continue;
        // The pack's videos are lightened all over: no picture of theirs is dark anywhere.
        const double dark = shareNearBlack(*picture, pixelsOf(*shot.video, -kVideoEdge));
        if (drawn == Drawn::InAWindow)
            EXPECT_LT(dark, 0.05) << "the video's box is black: no picture of the video shows";
        else
            EXPECT_GT(dark, 0.99) << "the video's box is not where headless draws it black";
    }
}

// The share of pixels, outside `leftOut` where there is one, where two pictures of the same size
// differ clearly on some channel.
double shareThatDiffers(const engine::Bitmap& a, const engine::Bitmap& b,
                        const std::optional<PixelBox>& leftOut) {
    std::size_t compared = 0, differ = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (leftOut && leftOut->contains(x, y)) continue;
            const std::size_t i = std::size_t(y) * a.width() + x;
            ++compared;
            for (int k = 0; k < 3; ++k) {
                if (std::abs(a.pixels()[i * 4 + k] - b.pixels()[i * 4 + k]) > 40) {
                    ++differ;
                    break;
                }
            }
        }
    }
    return compared ? double(differ) / double(compared) : 1;
}

// Each screenshot of one run against the same of another: no more than `share` of the pixels may
// differ clearly (edges filtered a little differently, not another moment).
void expectTheSamePictures(const fs::path& a, const fs::path& b, double share) {
    for (const Shot& shot : kShots) {
        SCOPED_TRACE(shot.name);
        const auto first = loadShot(a, shot), second = loadShot(b, shot);
        if (!first || !second) {
            ADD_FAILURE() << "a screenshot " << shot.name << " is missing";
            continue;
        }
        ASSERT_EQ(first->width(), second->width());
        ASSERT_EQ(first->height(), second->height());
        // A video's own pictures are left out: see `Shot::video`.
        std::optional<PixelBox> leftOut;
        if (shot.video) leftOut = pixelsOf(*shot.video, kVideoEdge);
        EXPECT_LE(shareThatDiffers(*first, *second, leftOut), share) << a << " against " << b;
    }
}

// Every core kept busy while it lives: one spinning child process per core, each ended by
// SIGKILL at the latest when this object goes, when the test process dies, or after ten minutes.
class LoadGenerator {
public:
    LoadGenerator() {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const pid_t parent = getpid();
        for (unsigned i = 0; i < cores; ++i) {
            const pid_t pid = fork();
            if (pid == 0) {
                prctl(PR_SET_PDEATHSIG, SIGKILL);
                if (getppid() != parent) _exit(0);
                alarm(600);
                std::atomic<unsigned long> spins{0};
                for (;;)
                    spins.fetch_add(1, std::memory_order_relaxed);
            }
            if (pid > 0) children_.push_back(pid);
        }
    }
    LoadGenerator(const LoadGenerator&) = delete;
    LoadGenerator& operator=(const LoadGenerator&) = delete;
    ~LoadGenerator() {
        for (pid_t pid : children_)
            kill(pid, SIGKILL);
        for (pid_t pid : children_)
            waitpid(pid, nullptr, 0);
    }
    std::size_t size() const { return children_.size(); }

private:
    std::vector<pid_t> children_;
};

#define TOUR_REQUIRE_PACK()                                                                                  \
    SDL_TEST_REQUIRE(packIsThere(), "the generated asset pack is missing ("                                  \
                                        << packDir() << "); make it first (the nobbelo_asset_pack test)")

#define TOUR_REQUIRE_WINDOW()                                                                                \
    setenv("SDL_AUDIODRIVER", "dummy", 0); /* a real device only when the caller asks for one */             \
    { SDL_TEST_OPEN_WINDOW(probe, 64, 64, ""); }

} // namespace

TEST(WindowTour, EveryScreenOfTheTourIsDrawnWithThePacksArt) {
    TOUR_REQUIRE_PACK();
    TOUR_REQUIRE_WINDOW();
    fs::path dir;
    ASSERT_TRUE(runTour("window", "--fixed-clock", dir));
    expectThePacksArt(dir, Drawn::InAWindow);
}

// The tour on the fixed clock, once as it comes and once with every core kept busy: the same
// frames, so the same pictures, and the art where it was.
TEST(WindowTour, WithEveryCoreBusyTheFixedClockShowsTheSamePictures) {
    TOUR_REQUIRE_PACK();
    TOUR_REQUIRE_WINDOW();
    fs::path idle, busy;
    ASSERT_TRUE(runTour("idle", "--fixed-clock", idle));
    {
        LoadGenerator load;
        ASSERT_GT(load.size(), 0u);
        ASSERT_TRUE(runTour("busy", "--fixed-clock", busy));
    }
    expectThePacksArt(busy, Drawn::InAWindow);
    expectTheSamePictures(idle, busy, 0.005);
}

// Headless, without any display, the screenshots are drawn all the same.
TEST(HeadlessScreenshots, TheTourIsPicturedWithoutADisplay) {
    TOUR_REQUIRE_PACK();
    fs::path dir;
    ASSERT_TRUE(runTour("headless", "--headless", dir));
    expectThePacksArt(dir, Drawn::Headless);
}

// The same script and seed on the fixed clock: the headless pictures, drawn by the same renderer
// code on SDL's software renderer, are the window's at the same moments.
TEST(HeadlessScreenshots, AreTheWindowsPicturesAtTheSameMoments) {
    TOUR_REQUIRE_PACK();
    TOUR_REQUIRE_WINDOW();
    fs::path window, headless;
    ASSERT_TRUE(runTour("window-to-compare", "--fixed-clock", window));
    ASSERT_TRUE(runTour("headless-to-compare", "--headless", headless));
    expectTheSamePictures(window, headless, 0.02);
}
