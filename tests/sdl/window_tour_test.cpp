// The app binary itself in a real window walks the tour of every screen (tests/e2e/tour.txt) and
// keeps a screenshot of each. Every picture must be there, show more than one colour, and show the
// generated pack's placeholder art at a few points that nothing moving covers. The run goes at the
// real clock, so the checks are on the pictures, never on durations. The pictures stay in the test
// temp folder for a look by eye.
#include "engine/bitmap.h"
#include "engine/json.h"
#include "tests/sdl/sdl_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <sys/wait.h>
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

struct Shot {
    const char* name;
    std::vector<Probe> probes;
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
    // The shape game, its board sliding in from the right: the background shows on the left.
    {"07-game",
     {{"background, left edge", -20, 120, kShapesBackdrop},
      {"background, lower left", -20, 200, kShapesLowerBg}}},
    {"08-game-select-again", kGameSelect},
    {"09-home-again", kHome},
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

} // namespace

TEST(WindowTour, EveryScreenOfTheTourIsDrawnWithThePacksArt) {
    const std::string pack = NOBBELO_HUD_WINDOW_PACK;
    SDL_TEST_REQUIRE(fs::exists(fs::path(pack) / "images/menu/song-select-background.jpg"),
                     "the generated asset pack is missing ("
                         << pack << "); make it first (the nobbelo_asset_pack test)");
    setenv("SDL_AUDIODRIVER", "dummy", 0); // a real device only when the caller asks for one
    { SDL_TEST_OPEN_WINDOW(probe, 64, 64, ""); }

    const fs::path dir = fs::path(::testing::TempDir()) / ("window-tour-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string log = (dir / "run.log").string(), trace = (dir / "trace.jsonl").string();
    // The bound only keeps a broken build from hanging the suite; the tour takes about 35 s.
    const std::string command = std::string("timeout -k 5 300 '") + NOBBELO_BINARY +
                                "' --window 1136x640 --language all --seed 7 --script '" + NOBBELO_TOUR +
                                "' --assets '" + pack + "' --screenshot-dir '" + dir.string() +
                                "' --documents '" + (dir / "documents").string() + "' --trace '" + trace +
                                "' > '" + log + "' 2>&1";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the run ended with status " << status << ":\n"
        << tail(log);

    // In a window a programming error does not stop the run: the trace is where it shows.
    std::ifstream lines(trace);
    for (std::string line; std::getline(lines, line);) {
        const auto j = engine::Json::parse(line, nullptr, false);
        if (j.is_discarded() || !j.is_object()) continue;
        EXPECT_NE(j.value("ev", ""), "error") << line;
        EXPECT_FALSE(j.value("ev", "") == "image" && j.value("op", "") == "missing") << line;
    }

    for (const Shot& shot : kShots) {
        SCOPED_TRACE(shot.name);
        const fs::path file = dir / (std::string(shot.name) + ".png");
        const auto picture = engine::Bitmap::load(file.string());
        if (!picture) {
            ADD_FAILURE() << "no screenshot " << file;
            continue;
        }
        std::cout << "[ screenshot ] " << file.string() << "\n";
        EXPECT_EQ(picture->width(), 1136);
        EXPECT_EQ(picture->height(), 640);
        EXPECT_GT(shareUnlikeTheCorner(*picture), 0.01) << "the screen is blank";
        const engine::ScreenMetrics m =
            engine::ScreenMetrics::fit(picture->width(), picture->height(), {480, 320});
        for (const Probe& p : shot.probes)
            EXPECT_TRUE(near(colourAround(*picture, m, p), p.colour, 30))
                << p.what << " at " << p.x << ", " << p.y;
    }
}
