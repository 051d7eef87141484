// SPDX-License-Identifier: GPL-3.0-or-later
// The memory game on the sim backend over the generated pack, and its rules on their own: the
// game's shuffle, the grid and the corners the cards fly from, one turn of two cards; the deal, the
// preview and the moment the cards take touches per level; turns that match and miss, touches that
// must turn nothing, the last pair and the reload, the level buttons, the idle prompts, the
// characters' lines and the way out.
#include "app/games/memory/memory_game.h"
#include "app/games/memory/memory_rules.h"
#include "app/hud/hud.h"
#include "app/menu/package_select.h"
#include "tests/app/app_fixture.h"
#include "tests/app/game_entry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <stdexcept>

namespace {

using app::memory::MemoryGame;
using app_testing::AppOptions;
using app_testing::AppRun;
using engine::TouchPhase;
namespace memory = app::memory;

// One frame of the simulated clock. The tolerances below are counted in frames, so they follow the
// backend if its frame length changes.
constexpr double kFrame = engine::SimBackend::kFrameMs;
// Each step of a chain of tweens and timers starts on the frame after the one before it ended, so
// an event comes at most this late after its time.
constexpr double kLate = 4 * kFrame;

// [SECTION] The rules

TEST(MemoryRules, TheShuffleSwapsFromTheEndWithADrawFromOneToK) {
    // The draw notes the bounds it is asked for and answers 1 each time, so the order can be
    // followed by hand: 1234 becomes 4231, then 3241, then 2341.
    std::vector<int> list{1, 2, 3, 4};
    std::vector<std::pair<int, int>> asked;
    memory::shuffleCards(list, [&](int lo, int hi) {
        asked.emplace_back(lo, hi);
        return 1;
    });
    EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{1, 4}, {1, 3}, {1, 2}}));
    // k = 4 swaps 4 and 1, k = 3 swaps 3 and 1, k = 2 swaps 2 and 1.
    EXPECT_EQ(list, (std::vector<int>{2, 3, 4, 1}));

    std::vector<int> one{7};
    // A list of one has nothing to swap, and a draw that throws makes the test fail if one is
    // asked for anyway.
    memory::shuffleCards(one, [](int, int) -> int { throw std::logic_error("no draw for one entry"); });
    EXPECT_EQ(one, std::vector<int>{7});
}

TEST(MemoryRules, EveryOrderOfFourPicturesIsEquallyLikely) {
    // The naive shuffle (each position swapped with any of the n) favours some of the 24 orders by
    // more than half again; this one gives each about 1/24.
    std::mt19937 generator(12345);
    // The seed is fixed, so runs with the same standard library give the same counts. Another
    // library may map the generator's numbers to the range differently, which is why the check
    // below has a tolerance.
    auto between = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(generator); };
    std::map<std::vector<int>, int> seen;
    constexpr int kDraws = 96000;
    for (int i = 0; i < kDraws; ++i) {
        std::vector<int> list{1, 2, 3, 4};
        memory::shuffleCards(list, between);
        ++seen[list];
    }
    // The loop below visits only the orders that came up, so an order that never came would go
    // unnoticed without this count. Each order is due 96000 / 24 = 4000 times, and 6 % allows 240
    // either way, close to four standard deviations.
    EXPECT_EQ(seen.size(), 24u);
    for (const auto& [order, count] : seen)
        EXPECT_NEAR(count, kDraws / 24, kDraws / 24 * 0.06) << order[0] << order[1] << order[2] << order[3];
}

// Cards are numbered along the upper row first. The column is the index modulo the number of
// columns and the row is the quotient: card index 4 of level 2 has column 4 % 3 = 1 and row 4 / 3
// = 1, so it lies at (240, 214).
TEST(MemoryRules, TheGridOfEachLevel) {
    struct Case {
        int level;
        std::vector<double> xs, ys;
    };
    for (const Case& c : {Case{1, {190, 290}, {100, 220}}, Case{2, {150, 240, 330}, {106, 214}},
                          Case{3, {120, 200, 280, 360}, {112, 208}}}) {
        SCOPED_TRACE(c.level);
        const memory::Level& level = *memory::findLevel(c.level);
        ASSERT_EQ(level.cards, static_cast<int>(2 * c.xs.size()));
        for (int i = 0; i < level.cards; ++i) {
            const engine::Point p = memory::gridPosition(level, i);
            EXPECT_NEAR(p.x, c.xs[static_cast<std::size_t>(i) % c.xs.size()], 1e-9) << i;
            EXPECT_NEAR(p.y, c.ys[static_cast<std::size_t>(i) / c.xs.size()], 1e-9)
                << "upper row first, " << i;
        }
    }
    // Levels run from 1 to 3, and a number outside them gives a null pointer. The tests
    // dereference the result directly, so they may only ask for those three.
    EXPECT_EQ(memory::findLevel(0), nullptr);
    EXPECT_EQ(memory::findLevel(4), nullptr);
}

// The corner lies 100 outside the screen on both axes: with x from -40 to 520 and y from -5 to 325
// that gives -140 or 620, and -105 or 425. A card at x = 240 is exactly in the middle of the
// screen and counts as right.
TEST(MemoryRules, CardsComeFromTheirQuadrantsCornerAndTheMiddleColumnFromTheRight) {
    const app::ScreenBounds screen{-40, 520, -5, 325, 560, 330};
    struct Case {
        engine::Point grid, corner;
    };
    for (const Case& c :
         {Case{{190, 100}, {-140, -105}}, Case{{290, 100}, {620, -105}}, Case{{190, 220}, {-140, 425}},
          Case{{240, 106}, {620, -105}}, Case{{240, 214}, {620, 425}}}) {
        const engine::Point p = memory::offscreenCorner(c.grid, screen);
        EXPECT_EQ(p.x, c.corner.x) << c.grid.x << "," << c.grid.y;
        EXPECT_EQ(p.y, c.corner.y) << c.grid.x << "," << c.grid.y;
    }
}

// A level takes only as many pictures from the front of the order as it has pairs. Level 1 uses 3
// and 1 here and leaves 4 and 2 out, so which pictures an easy game shows depends on the order
// handed in.
TEST(MemoryRules, EachPairShowsTheNextPictureOfTheOrder) {
    const std::vector<int> order{3, 1, 4, 2};
    EXPECT_EQ(memory::pairedPictures(*memory::findLevel(1), order), (std::vector<int>{3, 3, 1, 1}));
    EXPECT_EQ(memory::pairedPictures(*memory::findLevel(2), order), (std::vector<int>{3, 3, 1, 1, 4, 4}));
    EXPECT_EQ(memory::pairedPictures(*memory::findLevel(3), order),
              (std::vector<int>{3, 3, 1, 1, 4, 4, 2, 2}));
}

TEST(MemoryRules, ATurnTakesTwoDifferentCardsAndRefusesEverythingElse) {
    using Touch = memory::Turn::Touch;
    // A turn starts closed, and openInput() must come before the first touch. The steps below then
    // go through a whole turn: two cards taken, the cards closed, the turn finished.
    memory::Turn turn;
    EXPECT_EQ(turn.touch(0), Touch::Refused) << "input starts closed";
    turn.openInput();
    EXPECT_EQ(turn.touch(2), Touch::First);
    // The same card again has an answer of its own, apart from Refused, so that the game can react
    // to the touch without counting it as the second card.
    EXPECT_EQ(turn.touch(2), Touch::FirstCardAgain);
    EXPECT_EQ(turn.openCount(), 1);
    // The second card closes the input by itself; the caller need not do it.
    EXPECT_EQ(turn.touch(3), Touch::Second);
    EXPECT_FALSE(turn.inputOpen());
    EXPECT_EQ(turn.touch(1), Touch::Refused) << "a third card";
    turn.openInput(); // even with input open, two open cards take no third
    EXPECT_EQ(turn.touch(1), Touch::Refused);
    turn.closeInput();
    // Closing the cards resets the count but keeps the first card. Only finish() forgets it, and
    // it opens the input again in the same step.
    turn.closeCards();
    EXPECT_EQ(turn.openCount(), 0);
    EXPECT_EQ(turn.firstCard(), 2) << "until the turn is over";
    turn.finish();
    EXPECT_TRUE(turn.inputOpen());
    EXPECT_FALSE(turn.firstCard().has_value());
    EXPECT_EQ(turn.touch(2), Touch::First) << "the old first card starts a new turn";
}

// [SECTION] The game on the sim backend

struct Start {
    // The tests fill these fields by name, and C++ wants named initializers in the order of
    // declaration. Moving a field breaks calls such as {.level = 1, .package = "forest", .seed =
    // 3}.
    int level = 1;
    bool skipIntroSpeak = false;
    std::string package = "bear";
    std::string language = "dk";
    // A fixed default seed, so that a test that doesn't set one gets the same deal on each run.
    unsigned seed = 7;
};

// Runs an app, enters the memory game and gives the tests its clock and its touches. Times count
// in milliseconds from the moment the scene was asked for. game() looks up the current scene on
// each call, so after a reload it must be called again rather than a reference kept from before.
class Game {
public:
    explicit Game(const Start& s = {}) {
        AppOptions o;
        o.language = s.language;
        o.assetDir = testing_support::packDir();
        o.seed = s.seed;
        run = std::make_unique<AppRun>(o);
        run->frames(2);
        // The package is chosen before the scene is entered, since the game shows that package's
        // pictures. The trace is cleared after it, so counts of sounds and scenes begin with the
        // game's own.
        run->app().currentPackageId() = s.package;
        run->clearTrace();
        engine::Json params{{"level", s.level}};
        if (s.skipIntroSpeak) params["skipIntroSpeak"] = true;
        // Read before the scene change, so the frame that is run below already counts as time in
        // the game.
        t0 = run->rt().now();
        app::gotoScene(run->app(), "memory_game", app_testing::withParams(params));
        run->frames(1);
    }

    MemoryGame& game() const {
        auto* g = dynamic_cast<MemoryGame*>(run->rt().scenes().current());
        // Thrown instead of returning null, so that a test that ended up in another scene fails
        // with that scene's name.
        if (!g) throw std::runtime_error("not in the game but on " + run->rt().scenes().currentName());
        return *g;
    }
    // Milliseconds since the game was shown.
    double now() const { return run->rt().now() - t0; }
    // After a reload: the times count from the new game's show.
    void followReload() {
        // The loop runs to the end, so the latest show wins. It reads the trace, which must
        // therefore not be cleared between the reload and this call.
        for (const auto& j : run->trace("scene"))
            if (j.value("name", "") == "memory_game") t0 = j["t"].get<double>();
    }
    // Moves only forwards. A time that has already passed does nothing, so a wrong t0 makes the
    // wait vanish without a word.
    void at(double ms) {
        if (ms > now()) run->advance(ms - now());
    }
    // When the cards take touches: 800 x N + 800 ms into the preview, which starts at 1000 ms.
    double inputOpensAt() const { return 1000 + 800.0 * game().level().cards + 800; }
    // For 4, 6 and 8 cards the input opens at 5000, 6600 and 8200 ms. The margin of kLate makes
    // sure that the chain of timers behind it has come to its end.
    void untilInputOpens() { at(inputOpensAt() + kLate); }

    // Taps the card's place in the grid, not where its image is now. During the deal the card may
    // still be on its way there.
    void tapCard(std::size_t index) {
        const engine::Point p = game().cards()[index].grid;
        run->tap(p.x, p.y);
    }
    // Two cards that show the same picture, or two that do not.
    std::pair<std::size_t, std::size_t> pair(bool matching, std::size_t skipPairsFound = 0) const {
        // Only cards that are not matched yet are considered, and a is always the lower index. For
        // `matching` false the two cards merely show different pictures; each of them still has
        // its partner elsewhere.
        const auto& cards = game().cards();
        for (std::size_t a = 0; a < cards.size(); ++a)
            for (std::size_t b = a + 1; b < cards.size(); ++b)
                if (!cards[a].matched && !cards[b].matched &&
                    (cards[a].pictureNumber == cards[b].pictureNumber) == matching) {
                    // The count is compared before it is lowered: 0 returns the first suitable
                    // pair, 1 passes over one and returns the next.
                    if (skipPairsFound-- == 0) return {a, b};
                }
        throw std::runtime_error("no such pair");
    }
    // Every pair that is left, one after the other; each stays until its celebration.
    void findEveryPair() {
        // The input must be open on entry: refused taps would leave pairsLeft() as it is and the
        // loop would not end. The number falls with the second touch, so the wait after it is for
        // the input to reopen, and after the last pair the function returns as its celebration
        // begins.
        while (game().pairsLeft() > 0) {
            const auto [a, b] = pair(true);
            tapCard(a);
            tapCard(b);
            run->advance(1000 + kLate);
        }
    }
    // Needs the level's button to exist and taps it where it stands now; an unknown level throws
    // instead of quietly tapping nothing.
    void tapLevelButton(int level) {
        for (const auto& b : game().levelButtons())
            if (b.level->number == level) return run->tap(b.image->x, b.image->y);
        throw std::runtime_error("no button");
    }
    void tapDolphin() { tapCharacter(*run->app().pelko().HUD->characters()->dolphinView()); }
    void tapDira() { tapCharacter(*run->app().pelko().HUD->characters()->diraView()); }
    void tapCharacter(const engine::DisplayObject& view) {
        // The point lies in the middle across and 70 % of the way down: bounds from 100 to 200
        // give y = 100 x 0.3 + 200 x 0.7 = 170.
        const engine::Bounds b = view.contentBounds();
        run->tap((b.xMin + b.xMax) / 2, (b.yMin * 0.3 + b.yMax * 0.7));
    }

    // The times (since show) at which sounds whose path contains `name` started.
    std::vector<double> playTimes(const std::string& name) const {
        // Looks back only to the last clearTrace(). The name is a part of the path, so
        // "dolphin_memory_idle_" finds each of the prompts whatever their number.
        std::vector<double> out;
        for (const auto& j : run->trace("sound"))
            if (j.value("op", "") == "play" && j.value("path", "").find(name) != std::string::npos)
                out.push_back(j["t"].get<double>() - t0);
        return out;
    }
    // When each playback of such a sound began and ended (since show; an unfinished one ends never).
    std::vector<std::pair<double, double>> spans(const std::string& name) const {
        std::vector<std::pair<double, double>> out;
        const std::vector<engine::Json> sounds = run->trace("sound");
        for (std::size_t i = 0; i < sounds.size(); ++i) {
            const engine::Json& j = sounds[i];
            if (j.value("op", "") != "play" || j.value("path", "").find(name) == std::string::npos) continue;
            // Stands for "not ended yet". Callers that wait for an end must make sure that there
            // is one, or they would wait for this time.
            double end = 1e18;
            // Channels are used again, so the end that belongs to a playback is the first one on
            // its channel after it; later ones are those of other sounds.
            for (std::size_t k = i + 1; k < sounds.size(); ++k)
                if (sounds[k].value("op", "") == "end" && sounds[k]["channel"] == j["channel"]) {
                    end = sounds[k]["t"].get<double>() - t0;
                    break;
                }
            out.emplace_back(j["t"].get<double>() - t0, end);
        }
        return out;
    }
    int plays(const std::string& name) const { return run->plays(name); }
    std::string scene() const { return run->rt().scenes().currentName(); }

    std::unique_ptr<AppRun> run;
    // On the runtime's clock, like the "t" of the trace entries, so either can be turned into game
    // time by subtracting it.
    double t0 = 0;
};

// Adds nothing to PackTest; it only gives the tests that need the pack their own suite name.
class MemoryGameTest : public testing_support::PackTest {};

TEST_F(MemoryGameTest, TheDealThePreviewAndTheFirstTouchKeepTheirTimesOnEveryLevel) {
    for (int level = 1; level <= 3; ++level) {
        SCOPED_TRACE(level);
        Game g({.level = level});
        MemoryGame& game = g.game();
        const memory::Level& table = game.level();
        const int n = table.cards;
        const app::ScreenBounds& screen = g.run->app().pelko().SCREEN_BOUNDS;
        ASSERT_EQ(static_cast<int>(game.cards().size()), n);

        // The backs set off from the corners, face and picture hidden.
        for (const auto& card : game.cards()) {
            // One frame into the deal the back has left its corner or is just about to, but has
            // not arrived. Its distance to the grid is therefore compared with the corner's, and
            // not its exact place.
            const engine::Point corner = memory::offscreenCorner(card.grid, screen);
            EXPECT_NE(card.back->x, card.grid.x);
            EXPECT_LT(std::abs(card.back->x - card.grid.x), std::abs(corner.x - card.grid.x) + 1e-9);
            EXPECT_TRUE(card.back->isVisible);
            EXPECT_FALSE(card.face->isVisible || card.picture->isVisible);
            EXPECT_EQ(card.back->xScale, table.cardScale);
            EXPECT_EQ(card.face->rotation, card.back->rotation);
            // The tilt is a whole number of degrees from -5 to 5. It is drawn at random, so only
            // its range and its roundness can be checked.
            EXPECT_GE(card.tilt, -5);
            EXPECT_LE(card.tilt, 5);
            EXPECT_EQ(card.tilt, std::round(card.tilt));
        }
        // The deal takes 1000 ms; one more frame lets its tweens reach their exact end, which is
        // why the places can be compared to 1e-9.
        g.at(1000 + kFrame);
        for (const auto& card : game.cards()) {
            EXPECT_NEAR(card.back->x, card.grid.x, 1e-9);
            EXPECT_NEAR(card.back->y, card.grid.y, 1e-9);
            EXPECT_NEAR(card.picture->x, card.grid.x, 1e-9) << "placed on its face";
            EXPECT_EQ(card.picture->rotation, card.tilt);
            const engine::Group& layer = *card.back->parent();
            EXPECT_LT(layer.indexOf(*card.face), layer.indexOf(*card.picture));
            EXPECT_LT(layer.indexOf(*card.picture), layer.indexOf(*card.back)) << "the back on top";
        }

        // Card i turns up 400 x i ms into the preview (its sound at the midpoint) and down again
        // 400 + 400 x N ms after that midpoint.
        g.at(g.inputOpensAt() - 2 * kFrame);
        // Closed two frames before the computed time and open four frames after it: together the
        // two checks hold the moment from both sides.
        EXPECT_FALSE(game.turn().inputOpen());
        g.at(g.inputOpensAt() + kLate);
        EXPECT_TRUE(game.turn().inputOpen());
        const std::vector<double> flips = g.playTimes("sfx_card_flip");
        ASSERT_EQ(static_cast<int>(flips.size()), 2 * n);
        // For 4 cards the upward flips are due at 1600, 2000, 2400 and 2800 ms and the downward
        // ones at 3800, 4200, 4600 and 5000. The last of them falls on the very moment at which
        // the input opens.
        std::vector<double> expected;
        for (int i = 1; i <= n; ++i)
            expected.push_back(1000 + 400 * i + 200);
        for (int i = 1; i <= n; ++i)
            expected.push_back(1000 + 400 * i + 200 + 400 + 400 * n + 200);
        std::sort(expected.begin(), expected.end());
        for (std::size_t k = 0; k < flips.size(); ++k) {
            // A flip may be one frame early through rounding to frames, but up to kLate late,
            // because the delays of chained steps add up.
            EXPECT_GE(flips[k], expected[k] - kFrame) << k;
            EXPECT_LE(flips[k], expected[k] + kLate) << k;
        }
        for (const auto& card : game.cards()) {
            EXPECT_TRUE(card.back->isVisible);
            EXPECT_FALSE(card.face->isVisible);
        }
    }
}

TEST_F(MemoryGameTest, ThePreviewShowsEachPictureAtFullSizeWithTheBackStretchedAway) {
    Game g({.level = 3});
    const MemoryGame& game = g.game();
    // Card 1 is face up from 400 + 400 ms into the preview until it turns down.
    g.at(1000 + 800 + kLate);
    const auto& card = game.cards()[0];
    EXPECT_TRUE(card.face->isVisible && card.picture->isVisible);
    EXPECT_FALSE(card.back->isVisible);
    EXPECT_NEAR(card.face->xScale, 0.8, 1e-9);
    EXPECT_NEAR(card.face->yScale, 0.8, 1e-9);
    // Level 3 has a card scale of 0.8, so a stretch relative to it would end at 0.96.
    EXPECT_NEAR(card.back->yScale, 1.2, 1e-9) << "1.2 itself, not 1.2 x the card scale";
    EXPECT_EQ(card.face->tint, engine::Color{}) << "white again after the turn";
    // Card 8 begins to turn 400 x 8 = 3200 ms into the preview, while this is a little over 800 ms
    // into it.
    EXPECT_FALSE(game.cards()[7].face->isVisible) << "the last card is still down";
}

TEST_F(MemoryGameTest, TheFaceIsGreyForTheFirst100MsOfItsTurn) {
    Game g({.level = 1, .skipIntroSpeak = true});
    g.untilInputOpens();
    g.tapCard(0);
    const auto& card = g.game().cards()[0];
    // The back takes 200 ms to turn away, and only then does the face appear. Its 100 ms of grey
    // begin there, not at the touch.
    g.run->advance(200 + kFrame); // past the midpoint
    EXPECT_TRUE(card.face->isVisible);
    EXPECT_LT(card.face->tint.r, 0.9f);
    // The tint is a float, so the tolerance is wider than the 1e-9 used for doubles elsewhere.
    EXPECT_NEAR(card.face->tint.r, 220 / 255.f, 1e-6);
    g.run->advance(100 + kFrame);
    EXPECT_EQ(card.face->tint, engine::Color{});
}

TEST_F(MemoryGameTest, ASecondTouchOnTheFirstCardClicksButNeitherTurnsNorCounts) {
    Game g({.skipIntroSpeak = true});
    g.untilInputOpens();
    g.run->clearTrace();
    // Two different pictures, so that the touch on b at the end must be judged a miss. That shows
    // the first card was still a.
    const auto [a, b] = g.pair(false);
    g.tapCard(a);
    g.tapCard(a); // two frames later: its back is still turning away
    // One flip sound for each touch, although only the first touch turned the card. The caught
    // sound tells the two apart: it comes only with a card that is taken.
    EXPECT_EQ(g.plays("sfx_card_flip"), 2);
    EXPECT_EQ(g.plays("sfx_game_fishing_fish_caught"), 1);
    EXPECT_EQ(g.game().turn().openCount(), 1);
    EXPECT_EQ(g.game().turn().firstCard(), static_cast<int>(a));
    g.run->advance(500);
    EXPECT_TRUE(g.game().cards()[a].face->isVisible);
    // Level 1 has a card scale of 1. A second turn started by the second touch would not have left
    // the face at full width here.
    EXPECT_NEAR(g.game().cards()[a].face->xScale, 1, 1e-9) << "turned once, and lies flat";
    g.tapCard(b);
    EXPECT_EQ(g.game().turn().openCount(), 2) << "another card is still the second";
    EXPECT_TRUE(g.run->logged("no match"));
}

// A card turns for the finger that began on it, however it wandered: not for one that only ends
// on it, coming from the background or from another card.
TEST_F(MemoryGameTest, ACardTurnsOnlyForATouchThatBeganOnIt) {
    // fromItself is looked at first, then fromBackground; with both false the touch begins on the
    // next card.
    struct Case {
        const char* what;
        bool fromBackground; // else from the next card
        bool fromItself;
        int turned;
    };
    for (const Case& c : {Case{"from the background", true, false, 0},
                          {"from the next card", false, false, 0},
                          {"from itself, wandering", false, true, 1}}) {
        SCOPED_TRACE(c.what);
        Game g({.skipIntroSpeak = true});
        g.untilInputOpens();
        g.run->clearTrace();
        const engine::Point card = g.game().cards()[0].grid, next = g.game().cards()[1].grid;
        // At y = 5 the finger is well above the upper row, whose centres are at y = 100. The 5
        // pixels of offset in the other case keep it on the card while still giving it a way to
        // move.
        const engine::Point from = c.fromItself       ? engine::Point{card.x + 5, card.y + 5}
                                   : c.fromBackground ? engine::Point{card.x, 5}
                                                      : next;
        // The phases are sent one by one because a tap begins and ends at the same point. Each
        // case ends on card 0, so only the starting point can make the difference.
        g.run->touch(TouchPhase::Began, from.x, from.y);
        g.run->touch(TouchPhase::Moved, (from.x + card.x) / 2, (from.y + card.y) / 2);
        g.run->touch(TouchPhase::Ended, card.x, card.y);
        EXPECT_EQ(g.game().turn().openCount(), c.turned);
        EXPECT_EQ(g.plays("sfx_card_flip"), c.turned);
    }
}

TEST_F(MemoryGameTest, TheCaughtSoundIsQuietAndItsChannelIsBackAtFullVolumeWhenItEnds) {
    Game g({.skipIntroSpeak = true});
    g.untilInputOpens();
    g.run->clearTrace();
    g.tapCard(0);
    // Zero means that no such sound was found; the assertion below stops the test before it asks
    // for the volume of a channel that was never used.
    int channel = 0;
    for (const auto& j : g.run->trace("sound"))
        if (j.value("op", "") == "play" && j.value("path", "").find("fish_caught") != std::string::npos) {
            EXPECT_NEAR(j["volume"].get<double>(), 0.3, 1e-9);
            channel = j["channel"];
        }
    ASSERT_NE(channel, 0);
    g.run->advance(1000); // the effect is about 0.7 s long
    // The volume is kept by the channel and outlives the sound, so it has to be put back to 1 once
    // the quiet effect is over.
    EXPECT_EQ(g.run->rt().audio().volume(channel), 1);
}

TEST_F(MemoryGameTest, TouchesDuringTheDealThePreviewAndWithTwoCardsOpenTurnNothing) {
    Game g({.level = 2, .skipIntroSpeak = true});
    // Compares the counts before and after the touch instead of expecting zero, since by then the
    // preview and the earlier cards have made sounds of their own.
    auto turnsNothing = [&](std::size_t index, const char* when) {
        SCOPED_TRACE(when);
        const int flips = g.plays("sfx_card_flip"), caught = g.plays("sfx_game_fishing_fish_caught");
        const int open = g.game().turn().openCount();
        g.tapCard(index);
        EXPECT_EQ(g.plays("sfx_card_flip"), flips);
        EXPECT_EQ(g.plays("sfx_game_fishing_fish_caught"), caught);
        EXPECT_EQ(g.game().turn().openCount(), open);
    };
    g.at(500);
    turnsNothing(0, "dealing");
    g.at(1000 + kLate);
    EXPECT_TRUE(g.game().idlePromptPending()) << "started with the preview, there being no intro";
    // 3000 ms lies between two flips of the preview, those due at 2800 and 3200, so the frames
    // that the tap takes bring no flip that would be mistaken for the touch's.
    g.at(3000);
    turnsNothing(5, "preview");
    // About 6600 ms with six cards. The wait that began with the preview at 1000 would have run
    // out at 6000, so a prompt still pending here means that the touch at 3000 began a new one.
    g.at(g.inputOpensAt() + kLate);
    EXPECT_TRUE(g.game().idlePromptPending()) << "the touch in the preview starts the wait again";
    // The new wait ends at about 8000 ms and the line follows after the 500 ms entrance. The next
    // prompt would need another 5500 ms after that line, so exactly one falls into this span.
    g.run->advance(6000);
    EXPECT_EQ(g.plays("dolphin_memory_idle_"), 1) << "and calls no prompt off for good";

    const auto [a, b] = g.pair(false);
    g.tapCard(a);
    g.tapCard(b);
    // Takes the lowest index that is neither a nor b, which is 2 at most.
    std::size_t third = 0;
    while (third == a || third == b)
        ++third;
    turnsNothing(third, "two cards open");
    EXPECT_FALSE(g.game().cards()[third].face->isVisible);
}

TEST_F(MemoryGameTest, InputReopens1400MsAfterAMissAnd1000MsAfterAMatch) {
    struct Case {
        bool matching;
        double reopensAfter;
    };
    for (const Case c : {Case{false, 1400}, Case{true, 1000}}) {
        SCOPED_TRACE(c.matching ? "match" : "miss");
        Game g({.level = 2, .skipIntroSpeak = true});
        g.untilInputOpens();
        const auto [a, b] = g.pair(c.matching);
        g.tapCard(a);
        // Cleared between the two cards, so that the sounds counted below are those of the second
        // touch and of what follows from it.
        g.run->clearTrace();
        g.tapCard(b);
        const double touched = g.now(); // the release turns the card
        EXPECT_FALSE(g.game().turn().inputOpen());
        // Again a check from both sides: still closed two frames before the time, open at most
        // four frames after it.
        g.at(touched + c.reopensAfter - 2 * kFrame);
        EXPECT_FALSE(g.game().turn().inputOpen());
        g.at(touched + c.reopensAfter + kLate);
        EXPECT_TRUE(g.game().turn().inputOpen());
        EXPECT_EQ(g.game().turn().openCount(), 0);
        EXPECT_FALSE(g.game().turn().firstCard().has_value());
        const auto& cards = g.game().cards();
        // A match leaves both faces up and marks the cards; a miss turns both backs up again and
        // leaves them free to be tried once more.
        for (std::size_t i : {a, b}) {
            EXPECT_EQ(cards[i].face->isVisible, c.matching) << i;
            EXPECT_EQ(cards[i].back->isVisible, !c.matching) << i;
            EXPECT_EQ(cards[i].matched, c.matching) << i;
        }
        // The dolphin's line follows the judgement with a delay, so it is counted only after 3 s.
        // Level 2 starts with three pairs: a match leaves two, a miss all three.
        g.run->advance(3000);
        if (c.matching) {
            EXPECT_TRUE(g.run->logged("we have a match!"));
            EXPECT_EQ(g.plays("sfx_correct_answer"), 1);
            EXPECT_EQ(g.plays("dolphin_memory_correct_"), 1) << "praise: pairs are left";
            EXPECT_EQ(g.plays("sfx_wrong_answer"), 0);
            EXPECT_EQ(g.game().pairsLeft(), 2);
        } else {
            EXPECT_TRUE(g.run->logged("no match"));
            EXPECT_EQ(g.plays("sfx_wrong_answer"), 1);
            EXPECT_EQ(g.plays("dolphin_memory_wrong_"), 1);
            EXPECT_EQ(g.plays("sfx_correct_answer"), 0);
            EXPECT_EQ(g.game().pairsLeft(), 3);
        }
    }
}

TEST_F(MemoryGameTest, AFoundPairJumpsTo1Point6AndShrinksBackToTheCardScale) {
    Game g({.level = 3, .skipIntroSpeak = true});
    g.untilInputOpens();
    const auto [a, b] = g.pair(true);
    g.tapCard(a);
    g.tapCard(b);
    const double touched = g.now();
    g.at(touched + 1000 + kFrame);
    const auto& card = g.game().cards()[b];
    // The jump goes to 1.6, but the shrinking may already have begun in the frame that is looked
    // at, so anything above 1.5 will do.
    EXPECT_GT(card.face->xScale, 1.5);
    EXPECT_GT(card.picture->yScale, 1.5);
    g.run->advance(600);
    EXPECT_NEAR(card.face->xScale, 0.8, 1e-9);
    EXPECT_NEAR(g.game().cards()[a].picture->yScale, 0.8, 1e-9);
}

TEST_F(MemoryGameTest, TheLastPairPopsWithoutPraiseThenTheLineTheCelebrationAndTheReload) {
    Game g({.level = 1, .skipIntroSpeak = true});
    g.untilInputOpens();
    const auto first = g.pair(true);
    g.tapCard(first.first);
    g.tapCard(first.second);
    // Long enough for the praise of the first pair to have started, so that clearing the trace
    // leaves only the last pair's sounds to count.
    g.run->advance(3000);
    EXPECT_EQ(g.plays("dolphin_memory_correct_"), 1);
    g.run->clearTrace();
    const auto last = g.pair(true);
    g.tapCard(last.first);
    g.tapCard(last.second);
    const double touched = g.now();
    // The pair counts as found with the second touch, a second before its pop, and the idle prompt
    // is called off at the same time.
    EXPECT_EQ(g.game().pairsLeft(), 0);
    EXPECT_FALSE(g.game().idlePromptPending());

    g.at(touched + 1000 + kLate);
    EXPECT_EQ(g.plays("sfx_correct_answer"), 1);
    EXPECT_GT(g.game().cards()[last.second].face->xScale, 1.5) << "the pop";
    g.at(touched + 4000);
    EXPECT_EQ(g.plays("dolphin_memory_correct_"), 0) << "no praise for the last pair";
    EXPECT_EQ(g.plays("dolphin_memory_complete"), 1);
    const std::vector<double> complete = g.playTimes("dolphin_memory_complete");
    // The line waits for the characters' 500 ms entrance, also when they are on screen already.
    EXPECT_NEAR(complete[0], touched + 1500, kLate);

    // The celebration starts when the line ends, and its end sends the cards away.
    g.at(complete[0] + 2400 + kLate);
    EXPECT_EQ(g.plays("sfx_level_complete"), 1);
    EXPECT_FALSE(g.game().leaving());
    // Still in the middle of the slide: card 0 belongs to the left column, so it has moved left,
    // and its picture has begun to fade. The scene must not have changed at this point.
    g.at(complete[0] + 2400 + 3500);
    ASSERT_EQ(g.scene(), "memory_game");
    EXPECT_TRUE(g.game().leaving());
    const auto& card = g.game().cards()[0];
    EXPECT_LT(card.face->x, card.grid.x - 1);
    EXPECT_LT(card.picture->alpha, 1);

    g.run->advance(2000);
    const std::vector<std::string> shown = g.run->scenesShown();
    // Guards the access to the last but one entry below.
    ASSERT_GE(shown.size(), 2u);
    EXPECT_EQ(shown[shown.size() - 2], "reload_helper");
    EXPECT_EQ(shown.back(), "memory_game");
    EXPECT_EQ(g.game().level().number, 1);
    EXPECT_TRUE(g.game().skipIntroSpeak());
    EXPECT_FALSE(g.game().leaving());
    EXPECT_EQ(g.game().pairsLeft(), 2);
    // An intro line would start about 1500 ms after the new game is shown, so its absence can be
    // judged only after a wait that is longer than that.
    g.run->advance(3000);
    EXPECT_EQ(g.plays("dolphin_memory_intro"), 0);
}

TEST_F(MemoryGameTest, ALevelButtonDuringThePreviewStopsItAndDealsTheNewLevelWithoutTheIntro) {
    Game g({.level = 1});
    g.at(1000 + 1000); // two cards of the preview have begun to turn
    const int flipsBefore = g.plays("sfx_card_flip");
    const auto& buttons = g.game().levelButtons();
    ASSERT_EQ(buttons.size(), 3u);
    const auto& hard = buttons[2];
    const app::ScreenBounds& screen = g.run->app().pelko().SCREEN_BOUNDS;
    // The buttons stand 35 inside the right edge and 50 apart, at y = 80, 130 and 180 for levels 1
    // to 3.
    EXPECT_EQ(hard.image->x, screen.xMax - 35);
    EXPECT_EQ(hard.image->y, 180);
    EXPECT_EQ(buttons[0].image->y, 80);
    EXPECT_EQ(buttons[1].image->y, 130);

    // Sent as two phases, because the pressed scale of 0.8 can be seen only between them. The
    // level is chosen on release.
    g.run->touch(TouchPhase::Began, hard.image->x, hard.image->y);
    EXPECT_NEAR(hard.image->xScale, 0.8, 1e-9);
    g.run->touch(TouchPhase::Ended, hard.image->x, hard.image->y);
    EXPECT_TRUE(g.game().cardsLocked());
    EXPECT_TRUE(g.game().leaving());
    EXPECT_EQ(g.plays("sfx_button_01"), 1);
    g.run->advance(500 + kLate);
    EXPECT_NEAR(hard.image->xScale, 1, 1e-9);
    // All three images of a card must arrive in its corner, also the ones hidden at the moment.
    for (const auto& card : g.game().cards()) {
        const engine::Point corner = memory::offscreenCorner(card.grid, screen);
        for (const auto& image : {card.face, card.back, card.picture}) {
            EXPECT_NEAR(image->x, corner.x, 1e-9);
            EXPECT_NEAR(image->y, corner.y, 1e-9);
        }
    }
    EXPECT_EQ(g.plays("sfx_card_flip"), flipsBefore) << "the preview stopped";

    g.run->advance(2500);
    EXPECT_EQ(g.plays("dolphin_memory_8_pieces"), 1);
    ASSERT_EQ(g.scene(), "memory_game");
    EXPECT_EQ(g.game().level().number, 3);
    EXPECT_EQ(g.game().cards().size(), 8u);
    EXPECT_TRUE(g.game().skipIntroSpeak());
    // Cleared before the first flip of the new preview, so that all 16 are counted: 8 cards up and
    // 8 down. Eight cards need 8200 ms until the input opens, and 9000 covers that.
    g.run->clearTrace();
    g.run->advance(9000);
    EXPECT_EQ(g.plays("dolphin_memory_intro"), 0);
    EXPECT_EQ(g.plays("sfx_card_flip"), 16) << "a whole new preview";
    EXPECT_TRUE(g.game().turn().inputOpen());
}

TEST_F(MemoryGameTest, TheButtonOfTheLevelBeingPlayedDealsItAgain) {
    Game g({.level = 2, .skipIntroSpeak = true});
    g.untilInputOpens();
    g.tapLevelButton(2);
    g.run->advance(2500);
    EXPECT_EQ(g.plays("dolphin_memory_6_pieces"), 1);
    EXPECT_EQ(g.game().level().number, 2);
    // The level number is the same before and after, so it proves nothing about a new deal. The
    // button had locked the cards, and only a fresh game has them unlocked.
    EXPECT_FALSE(g.game().cardsLocked());
}

TEST_F(MemoryGameTest, AfterALevelButtonTheExitAndTheOtherButtonsAreIgnored) {
    Game g({.level = 1, .skipIntroSpeak = true});
    g.untilInputOpens();
    g.run->clearTrace();
    g.tapLevelButton(2);
    app_testing::tapExit(*g.run);
    EXPECT_EQ(g.scene(), "memory_game");
    // Taken after the first button's click, so that a click from the second button would show as a
    // difference.
    const int clicks = g.plays("sfx_button_01");
    g.tapLevelButton(3);
    EXPECT_EQ(g.plays("sfx_button_01"), clicks);
    g.run->advance(2500);
    EXPECT_EQ(g.plays("dolphin_memory_8_pieces"), 0);
    EXPECT_EQ(g.game().level().number, 2);
}

// Found by a soak run: Dira touched, a level button while her line still waits for the characters
// to come on screen, Dira again. Her second line took the level's line's place in the queue, so the
// line whose end deals the new level never came and the game, already leaving, ignored the exit
// for ever with its cards in the corners. Once the game leaves, the characters' touches start
// nothing of it.
TEST_F(MemoryGameTest, TouchingDiraAroundALevelButtonNeitherLosesTheNewLevelNorSpeaksForTheGame) {
    // Runs with and without the touch before the button. The second touch falls 5 frames after the
    // button, while the level's line is still waiting for its turn.
    for (const bool diraFirst : {true, false}) {
        SCOPED_TRACE(diraFirst);
        Game g({.level = 1}); // the intro line brings both characters on screen, and they stay
        g.untilInputOpens();
        g.run->clearTrace();
        if (diraFirst) g.tapDira();
        g.tapLevelButton(2);
        g.run->frames(5);
        g.tapDira();
        g.run->advance(4000);
        EXPECT_EQ(g.plays("dira_touch"), diraFirst ? 1 : 0) << "only the touch before the button speaks";
        EXPECT_EQ(g.plays("dolphin_memory_6_pieces"), 1);
        ASSERT_EQ(g.scene(), "memory_game");
        EXPECT_EQ(g.game().level().number, 2);
        EXPECT_FALSE(g.game().leaving()) << "a new deal of the new level";
        EXPECT_EQ(g.game().cards().size(), 6u);
    }
}

TEST_F(MemoryGameTest, DuringTheSlideOutAfterTheCelebrationTheExitAndTheButtonsAreIgnored) {
    Game g({.level = 1, .skipIntroSpeak = true});
    g.untilInputOpens();
    g.findEveryPair();
    // Goes frame by frame to catch the beginning of the slide, which is short. The limit of 600
    // frames keeps the loop finite if the game never leaves, and the assertion then reports it.
    for (int i = 0; i < 600 && !g.game().leaving(); ++i)
        g.run->frames(1);
    ASSERT_TRUE(g.game().leaving());
    g.run->clearTrace();
    // The event is sent straight to the runtime, so it is the game that has to ignore it, whatever
    // state the button on screen is in.
    g.run->rt().dispatchEvent({"exitButtonTouched", {}});
    g.tapLevelButton(3);
    EXPECT_EQ(g.plays("sfx_button_01"), 0);
    g.run->advance(1500);
    EXPECT_EQ(g.scene(), "memory_game");
    EXPECT_EQ(g.game().level().number, 1);
}

TEST_F(MemoryGameTest, ALevelButtonDuringTheCompletionLineSkipsTheCelebration) {
    Game g({.level = 1, .skipIntroSpeak = true});
    g.untilInputOpens();
    g.findEveryPair();
    g.run->advance(1000); // the completion line has begun
    // findEveryPair() returns about 1000 ms after the last touch and the line starts at 1500, so
    // 1000 ms more puts the button in the middle of it. Without this check the test could pass
    // without ever interrupting the line.
    ASSERT_EQ(g.plays("dolphin_memory_complete"), 1);
    g.tapLevelButton(3);
    g.run->advance(3000);
    EXPECT_EQ(g.plays("sfx_level_complete"), 0);
    EXPECT_EQ(g.game().level().number, 3);
}

TEST_F(MemoryGameTest, AMatchMadeJustBeforeALevelButtonIsNotPraisedOverTheLevelsLine) {
    Game g({.level = 2, .skipIntroSpeak = true});
    g.untilInputOpens();
    const auto [a, b] = g.pair(true);
    g.tapCard(a);
    g.tapCard(b);
    // The match is judged 1000 ms after the second card, so the button comes before the pop, the
    // sound and the praise. The 1500 ms below go past that moment, and none of them may have come.
    g.tapLevelButton(1);
    g.run->advance(1500);
    EXPECT_EQ(g.plays("sfx_correct_answer"), 0);
    EXPECT_EQ(g.plays("dolphin_memory_correct_"), 0);
    EXPECT_EQ(g.plays("dolphin_memory_4_pieces"), 1);
}

TEST_F(MemoryGameTest, EasyShowsTwoOfTheFourPicturesTwiceAndHardAllFour) {
    // Holds each set of pictures that an easy game has shown. Two out of four pictures allow six
    // different sets.
    std::set<std::set<int>> easySets;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        for (int level : {1, 3}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << " level " << level);
            Game g({.level = level, .package = "forest", .seed = seed});
            g.at(1000 + kFrame);
            std::map<int, int> count;
            for (const auto& card : g.game().cards()) {
                ++count[card.pictureNumber];
                // Position 0 means that the path begins with this folder, so the pictures are
                // those of the chosen package.
                EXPECT_EQ(card.picture->name.find("images/memory/forest/forest-memory-"), 0u);
                EXPECT_NE(card.picture->name.find(std::to_string(card.pictureNumber) + ".png"),
                          std::string::npos);
            }
            EXPECT_EQ(static_cast<int>(count.size()), level == 1 ? 2 : 4);
            for (const auto& [picture, n] : count)
                EXPECT_EQ(n, 2) << picture;
            // Only the easy level is collected, because a hard game shows all four pictures and
            // has just one possible set.
            if (level == 1) {
                std::set<int> pictures;
                for (const auto& [picture, n] : count)
                    pictures.insert(picture);
                easySets.insert(pictures);
            }
        }
    }
    // At least three different sets in eight seeds; repeats are expected, since there are more
    // seeds than sets.
    EXPECT_GT(easySets.size(), 2u) << "the two pictures are drawn";
}

TEST_F(MemoryGameTest, ThePicturesLieInADifferentOrderFromOneDealToTheNext) {
    std::set<std::vector<int>> layouts;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        Game g({.level = 3, .seed = seed});
        g.at(1000 + kFrame);
        std::vector<int> layout;
        for (const auto& card : g.game().cards())
            layout.push_back(card.pictureNumber);
        layouts.insert(layout);
    }
    // At least five of the six layouts must differ. One chance repeat is allowed, although eight
    // cards with four pairs have 2520 possible layouts.
    EXPECT_GT(layouts.size(), 4u);
}

TEST_F(MemoryGameTest, TheMediumLevelsMiddleColumnComesFromAndLeavesToTheRight) {
    Game g({.level = 2, .skipIntroSpeak = true});
    const app::ScreenBounds& screen = g.run->app().pelko().SCREEN_BOUNDS;
    // Noted one frame after the start, while the cards are still near the side they come from.
    std::vector<double> startX;
    for (const auto& card : g.game().cards())
        startX.push_back(card.back->x);
    // Card 2 and card 5 are the middle column: they fly in from the right, towards the left.
    for (std::size_t i : {1u, 4u}) {
        EXPECT_EQ(g.game().cards()[i].grid.x, 240);
        EXPECT_GT(startX[i], 240) << i;
        EXPECT_EQ(memory::offscreenCorner(g.game().cards()[i].grid, screen).x, screen.xMax + 100);
    }
    EXPECT_LT(startX[0], 150);
    g.untilInputOpens();
    g.tapLevelButton(1);
    // The slide out takes 500 ms. The places are read before the new game replaces the cards.
    g.run->advance(500 + kLate);
    for (std::size_t i : {1u, 4u})
        EXPECT_NEAR(g.game().cards()[i].back->x, screen.xMax + 100, 1e-9) << i;
    EXPECT_NEAR(g.game().cards()[0].back->x, screen.xMin - 100, 1e-9);
}

TEST_F(MemoryGameTest, IdlePromptsEvery5SecondsAfterTheIntroLineUntilACardIsTouched) {
    Game g({.level = 1});
    // Long enough for the intro and at least three prompts. If this time is changed, the last
    // prompt must still have ended by then: an unfinished one has an end of 1e18, and the wait
    // further down would run towards it.
    g.at(30000);
    const auto intro = g.spans("dolphin_memory_intro");
    ASSERT_EQ(intro.size(), 1u);
    EXPECT_NEAR(intro[0].first, 1000 + 500, kLate) << "at the preview, after the entrance";
    // Each prompt 5 s after the end of the line before it (and the characters' 500 ms entrance).
    const auto prompts = g.spans("dolphin_memory_idle_");
    ASSERT_GE(prompts.size(), 3u);
    // Moves on with each prompt, since the wait counts from the end of the line before and not
    // from its start.
    double lineEnded = intro[0].second;
    for (const auto& [began, ended] : prompts) {
        EXPECT_NEAR(began - lineEnded, 5000 + 500, kLate) << began;
        lineEnded = ended;
    }

    // A card touch starts the wait again: nothing for 5 s, then the next prompt.
    g.at(lineEnded + 1000);
    g.tapCard(0);
    const double touched = g.now();
    const std::size_t before = g.spans("dolphin_memory_idle_").size();
    // One frame before the 5 s are over there must be nothing new; the prompt then has the 500 ms
    // entrance and kLate to appear.
    g.at(touched + 5000 - kFrame);
    EXPECT_EQ(g.spans("dolphin_memory_idle_").size(), before);
    g.at(touched + 5000 + 500 + kLate);
    EXPECT_EQ(g.spans("dolphin_memory_idle_").size(), before + 1);
}

TEST_F(MemoryGameTest, ThePromptsNeverRepeatTheLineJustSaid) {
    Game g({.level = 1, .skipIntroSpeak = true});
    g.untilInputOpens();
    g.run->advance(60000);
    std::vector<std::string> lines;
    for (const auto& j : g.run->trace("sound"))
        if (j.value("op", "") == "play" &&
            j.value("path", "").find("dolphin_memory_idle_") != std::string::npos)
            lines.push_back(j["path"]);
    // Makes sure that there are enough neighbours to compare; with one line or none the loop below
    // would pass without checking anything.
    ASSERT_GE(lines.size(), 5u);
    for (std::size_t i = 1; i < lines.size(); ++i)
        EXPECT_NE(lines[i], lines[i - 1]);
}

TEST_F(MemoryGameTest, TheDolphinsTouchLinesGo1212AndStartWith1AgainAfterAReload) {
    Game g({.level = 1});
    g.untilInputOpens();
    // Clears the trace before each touch, so the counts tell which line that touch brought. A 0 in
    // the result means that neither line was played.
    auto touchLines = [&](int touches) {
        std::vector<int> out;
        for (int i = 0; i < touches; ++i) {
            g.run->clearTrace();
            g.tapDolphin();
            g.run->advance(3500); // the line with its entrance
            out.push_back(g.plays("dolphin_memory_touch_1") ? 1 : g.plays("dolphin_memory_touch_2") ? 2 : 0);
        }
        return out;
    };
    EXPECT_EQ(touchLines(4), (std::vector<int>{1, 2, 1, 2}));
    // The touch line restarts the wait for the next prompt.
    EXPECT_TRUE(g.game().idlePromptPending());

    g.tapLevelButton(1);
    g.run->advance(2500);
    ASSERT_EQ(g.scene(), "memory_game");
    // Without it the wait below would still count from the first game's show, find its time long
    // past and return at once, during the new deal.
    g.followReload();
    g.untilInputOpens();
    EXPECT_EQ(touchLines(2), (std::vector<int>{1, 2}));
}

TEST_F(MemoryGameTest, TouchingTheDolphinCallsOffThePendingPrompt) {
    Game g({.level = 1, .skipIntroSpeak = true});
    g.untilInputOpens();
    g.run->advance(1000);
    g.tapDolphin();
    // The prompt is called off at the touch itself, so it cannot come in the middle of the
    // dolphin's answer. The wait begins again only when that line has ended.
    EXPECT_FALSE(g.game().idlePromptPending());
    g.run->advance(3000); // the touch line, about 2.3 s after its entrance
    EXPECT_TRUE(g.game().idlePromptPending());
}

TEST_F(MemoryGameTest, DiraSaysOneOfHerTwoTouchLinesAtRandom) {
    Game g({.level = 1});
    g.untilInputOpens();
    std::set<std::string> said;
    // Twelve touches make it unlikely that chance gives only one of the lines: 1 in 2048 if both
    // are equally likely. The seed is fixed, so the outcome is the same on each run.
    for (int i = 0; i < 12; ++i) {
        // A touch on a card that is called off starts the prompt's wait again: no prompt holds
        // Dira's line up.
        const engine::Point card = g.game().cards()[0].grid;
        g.run->touch(TouchPhase::Began, card.x, card.y);
        // A cancelled touch opens no card but does restart the wait for the prompt, so the game
        // stays in the same state through all twelve rounds.
        g.run->touch(TouchPhase::Cancelled, card.x, card.y);
        EXPECT_TRUE(g.game().idlePromptPending());
        EXPECT_EQ(g.game().turn().openCount(), 0);
        g.run->clearTrace();
        const engine::Bounds b = g.run->app().pelko().HUD->characters()->diraView()->contentBounds();
        g.run->tap((b.xMin + b.xMax) / 2, b.yMin * 0.3 + b.yMax * 0.7);
        g.run->advance(2000);
        for (const char* line : {"dira_touch_1", "dira_touch_2"})
            if (g.plays(line)) said.insert(line);
        EXPECT_EQ(g.plays("dira_touch_"), 1);
        EXPECT_EQ(g.plays("dolphin_memory_touch_"), 0);
    }
    EXPECT_EQ(said.size(), 2u);
}

TEST_F(MemoryGameTest, TheExitLeavesForTheGameSelectionAtAnyMomentBeforeLeaving) {
    // One moment in the deal, one in the preview and one at about the time the input opens.
    for (double when : {300.0, 1500.0, 5000.0}) {
        SCOPED_TRACE(when);
        Game g({.level = 1});
        g.at(when);
        g.run->rt().dispatchEvent({"exitButtonTouched", {}});
        g.run->frames(1);
        auto* ps = dynamic_cast<app::PackageSelect*>(g.run->rt().scenes().current());
        ASSERT_NE(ps, nullptr);
        EXPECT_EQ(ps->mode(), app::PackageSelect::Mode::GameSelect);
        // Eight seconds are enough for a preview and a prompt left running by the game to be
        // heard, so their silence shows that its timers went with it. From here on game() would
        // throw, as the current scene is another one.
        g.run->clearTrace();
        g.run->advance(8000);
        EXPECT_EQ(g.plays("sfx_card_flip"), 0);
        EXPECT_EQ(g.plays("dolphin_memory_"), 0);
        // The game's character lines are gone with it.
        g.tapDolphin();
        g.run->advance(3000);
        EXPECT_EQ(g.plays("dolphin_memory_touch_"), 0);
    }
}

TEST_F(MemoryGameTest, AWholeGameOfEachLevelInTwoLanguagesEndsInAReloadOfTheSameLevel) {
    for (const char* language : {"dk", "se"})
        for (int level = 1; level <= 3; ++level) {
            SCOPED_TRACE(testing::Message() << language << " level " << level);
            Game g({.level = level, .package = "spider", .language = language});
            g.untilInputOpens();
            // A miss first, then every pair.
            const auto miss = g.pair(false);
            g.tapCard(miss.first);
            g.tapCard(miss.second);
            // After a miss the input reopens 1400 ms after the second touch; findEveryPair() needs
            // it open.
            g.run->advance(1400 + kLate);
            g.findEveryPair();
            // Covers what is left after the last pair: the completion line, the celebration, the
            // slide out and the reload.
            g.run->advance(9000);
            EXPECT_TRUE(g.run->logged("hideLevelComplete")) << "the reload hid the celebration";
            EXPECT_EQ(
                g.plays(std::string("sounds_") + language + "/" + language + "_dolphin_memory_complete"), 1);
            EXPECT_EQ(g.plays("sfx_level_complete"), 1);
            ASSERT_EQ(g.scene(), "memory_game");
            EXPECT_EQ(g.game().level().number, level);
            // Levels 1, 2 and 3 have 2, 3 and 4 pairs, so level + 1 means that none has been found
            // in the new deal.
            EXPECT_EQ(g.game().pairsLeft(), level + 1);
            EXPECT_TRUE(g.run->trace("error").empty());
        }
}

} // namespace
