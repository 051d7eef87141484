// SPDX-License-Identifier: GPL-3.0-or-later
// The package carousel and the game selection on the sim backend over the generated asset pack:
// the ring's order and positions, flicks against taps, the paging lock, the star's bounce, the zoom
// into a package and what it blocks, the games' buttons and the way back from a game and to home.
#include "app/games/game_scene.h"
#include "app/games/puzzle/puzzle_rules.h"
#include "app/hud/hud.h"
#include "app/menu/home.h"
#include "app/menu/package_select.h"
#include "app/services/soundmanager.h"
#include "tests/app/app_fixture.h"
#include "tests/app/game_entry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>

namespace {

using app::PackageSelect;
using app_testing::AppOptions;
using app_testing::AppRun;
using engine::TouchPhase;

constexpr double kZoomMs = 850; // from the tap to the buttons being usable

// What a test may vary about the start. An empty currentPackageId is a visit before any package
// was chosen, and a fixed seed makes what the app draws by chance repeatable, so a test that needs
// other draws passes other seeds.
struct Start {
    std::optional<std::string> currentPackageId = {};
    engine::Json params = engine::Json::object();
    engine::SimConfig screen = {};
    unsigned seed = 7;
};

// Boots the app, then enters the carousel. The package has to be set before gotoScene, since the
// ring is built to start with it. The trace is cleared just before the change, so plays() and
// logged() count from the carousel's start and not from the boot. One frame is run at the end, so
// menu() finds the scene while the fade-in is still under way.
std::unique_ptr<AppRun> startCarousel(const Start& s = {}) {
    AppOptions o;
    o.language = "dk";
    o.assetDir = testing_support::packDir();
    o.screen = s.screen;
    o.seed = s.seed;
    auto run = std::make_unique<AppRun>(o);
    run->frames(2);
    run->app().currentPackageId() = s.currentPackageId;
    run->clearTrace();
    app::gotoScene(run->app(), "package_select", app_testing::withParams(s.params));
    run->frames(1);
    return run;
}

// Looks the scene up afresh on each call and throws, naming the scene that is there, when a game
// or home has taken over. A reference belongs to one carousel: after a change of scene, ask again.
PackageSelect& menu(AppRun& run) {
    auto* p = dynamic_cast<PackageSelect*>(run.rt().scenes().current());
    if (!p) throw std::runtime_error("not on the carousel but on " + run.rt().scenes().currentName());
    return *p;
}

// The pages in their stored order, which a flick leaves alone: flicks change the pages' x and
// which one is centred. Use middle() for what the child sees in the middle.
std::vector<std::string> ring(AppRun& run) {
    std::vector<std::string> out;
    for (const auto& p : menu(run).carousel().pages())
        out.push_back(p.packageId);
    return out;
}

// In the same order as ring(), so index i of both is the same page.
std::vector<double> xs(AppRun& run) {
    std::vector<double> out;
    for (const auto& p : menu(run).carousel().pages())
        out.push_back(p.group->x);
    return out;
}

const std::string& middle(AppRun& run) {
    return menu(run).carousel().centredPage().packageId;
}

// A horizontal drag through the middle of the screen, dx points long.
void flick(AppRun& run, double dx, engine::TouchId id = 1) {
    // The path is centred on x 240: with dx -100 the finger goes down at 290, passes 240 and lifts
    // at 190. A short drag therefore begins and ends on the middle poster, which is what makes it
    // count as a tap there.
    run.touch(TouchPhase::Began, 240 - dx / 2, 160, id);
    run.touch(TouchPhase::Moved, 240, 160, id);
    run.touch(TouchPhase::Ended, 240 + dx / 2, 160, id);
}

void tapMiddlePoster(AppRun& run) {
    run.tap(240, 140);
}

// Taps the middle poster and waits until the game selection takes touches.
void zoomIn(AppRun& run) {
    tapMiddlePoster(run);
    // The 50 ms on top keep the check clear of the frame on which the zoom ends; touches on the
    // buttons before that are ignored.
    run.advance(kZoomMs + 50);
}

// Throws for an unknown name instead of returning a fallback, so a misspelt button cannot let a
// test pass. The reference points into the current scene's list of buttons.
const app::GameSelection::Button& button(AppRun& run, const std::string& name) {
    for (const auto& b : menu(run).gameSelection().buttons())
        if (b.game->button == name) return b;
    throw std::runtime_error("no button " + name);
}

class PackageSelectTest : public testing_support::PackTest {};

// [SECTION] The ring

TEST_F(PackageSelectTest, FirstVisitStartsWithTheBearInTheMiddleAllOpaque) {
    // The pages stand 295 points apart from 240, so the third and fourth would be at 830 and 1125.
    // Going back one whole ring, 4 * 295 = 1180, puts them at -350 and -55, where the last page is
    // ready to come in from the left.
    auto run = startCarousel();
    EXPECT_EQ(menu(*run).mode(), PackageSelect::Mode::Carousel);
    EXPECT_EQ(ring(*run), (std::vector<std::string>{"bear", "forest", "spider", "star"}));
    // On a 16:9 screen the last two have wrapped round to the left.
    EXPECT_EQ(xs(*run), (std::vector<double>{240, 535, -350, -55}));
    EXPECT_EQ(middle(*run), "bear");
    for (const auto& p : menu(*run).carousel().pages())
        EXPECT_EQ(p.group->alpha, 1) << p.packageId;
    // Three seconds leave room for the dolphin's line and the theme to start; the counts of 1 also
    // show that neither is asked for twice.
    run->advance(3000);
    EXPECT_EQ(run->plays("dolphin_song_select_bear"), 1);
    EXPECT_EQ(run->plays("sfx_music_theme_track02"), 1);
}

TEST_F(PackageSelectTest, AVisitAfterChoosingSpiderStartsTheRingWithItAndFadesTheOthersIn) {
    auto run = startCarousel({.currentPackageId = "spider"});
    // The cyclic order bear, forest, spider, star is kept and only its starting point moves, so
    // star follows spider and bear comes after the wrap.
    EXPECT_EQ(ring(*run), (std::vector<std::string>{"spider", "star", "bear", "forest"}));
    EXPECT_EQ(middle(*run), "spider");
    const auto& pages = menu(*run).carousel().pages();
    EXPECT_EQ(pages[0].group->alpha, 1);
    // One frame after the start the neighbours have hardly begun to fade in, while the chosen
    // poster is opaque at once. By 350 ms they have all caught up.
    EXPECT_LT(pages[1].group->alpha, 0.2);
    run->advance(350);
    for (const auto& p : pages)
        EXPECT_EQ(p.group->alpha, 1) << p.packageId;
    run->advance(3000);
    EXPECT_EQ(run->plays("dolphin_song_select_spider"), 1);
    EXPECT_EQ(run->plays("dolphin_song_select_bear"), 0);
}

TEST_F(PackageSelectTest, TheRotationParamTiltsOnlyTheFirstPoster) {
    auto run = startCarousel({.params = {{"rotation", 4}}});
    const auto& pages = menu(*run).carousel().pages();
    // The first tilt is given by the parameter and can be checked exactly. The other posters'
    // tilts are drawn, so the loop checks just their range and that they are whole degrees.
    EXPECT_EQ(pages[0].frame->rotation, 4);
    for (const auto& p : pages) {
        EXPECT_GE(p.frame->rotation, -5);
        EXPECT_LE(p.frame->rotation, 5);
        EXPECT_EQ(p.frame->rotation, std::round(p.frame->rotation)) << "whole degrees";
    }
}

// [SECTION] Flicks and taps

TEST_F(PackageSelectTest, AReleaseUpTo20PointsAwayIsATapAndFrom21AFlick) {
    struct Case {
        double dx;
        bool flicks;
    };
    // The limit is inclusive: a drag from 230 to 250 is 20 points and still a tap, one from 229.5
    // to 250.5 is 21 and a flick. Each case needs its own run, because a tap starts the zoom and a
    // flick the paging lock.
    for (const Case c : {Case{20, false}, Case{-20, false}, Case{21, true}, Case{-21, true}}) {
        SCOPED_TRACE(c.dx);
        auto run = startCarousel();
        flick(*run, c.dx);
        EXPECT_EQ(menu(*run).carousel().paging(), c.flicks);
        // A short drag over the middle poster is a tap on it: it starts the zoom.
        EXPECT_EQ(menu(*run).isGoingToNextScreen(), !c.flicks);
    }
}

TEST_F(PackageSelectTest, FlicksMoveOnePageEachWayAndTheDolphinNamesTheNewMiddle) {
    auto run = startCarousel();
    run->advance(3000);
    flick(*run, -100); // to the left: the page on the right comes in
    // 600 ms is longer than the 501 ms lock, so the movement is over and the next flick is
    // accepted. Other tests wait the same time between flicks.
    run->advance(600);
    EXPECT_EQ(middle(*run), "forest");
    EXPECT_FALSE(menu(*run).carousel().paging());
    EXPECT_EQ(run->plays("dolphin_song_select_forest"), 1);
    flick(*run, 100); // to the right: the page on the left comes in
    run->advance(600);
    EXPECT_EQ(middle(*run), "bear");
    // The ring is at its first page here, so one more step back wraps round to the last one, star.
    flick(*run, 100);
    run->advance(600);
    EXPECT_EQ(middle(*run), "star");
    EXPECT_EQ(run->plays("dolphin_song_select_star"), 1);
}

// Four is the number of pages, so the fourth flick completes the circle. The positions are
// compared exactly with those before: a page that drifted by a fraction with each step, or wrapped
// to the wrong side, would show up here.
TEST_F(PackageSelectTest, FourFlicksInOneDirectionBringTheFirstPageBack) {
    for (double dx : {-60.0, 60.0}) {
        SCOPED_TRACE(dx);
        auto run = startCarousel();
        const std::vector<double> before = xs(*run);
        std::vector<std::string> named;
        for (int i = 0; i < 4; ++i) {
            flick(*run, dx);
            run->advance(600);
            named.push_back(middle(*run));
        }
        EXPECT_EQ(named, dx < 0 ? (std::vector<std::string>{"forest", "spider", "star", "bear"})
                                : (std::vector<std::string>{"star", "spider", "forest", "bear"}));
        EXPECT_EQ(xs(*run), before);
    }
}

TEST_F(PackageSelectTest, ASecondFlickWithin501MsDoesNothing) {
    auto run = startCarousel();
    flick(*run, -60);
    run->advance(300); // the first flick's movement is over, its lock is not
    flick(*run, -60);
    // 900 ms after the first flick its lock is over. Forest, and not spider, in the middle shows
    // that the second flick was dropped and not kept for later.
    run->advance(600);
    EXPECT_EQ(middle(*run), "forest");
    flick(*run, -60); // after the lock, flicks move again
    run->advance(600);
    EXPECT_EQ(middle(*run), "spider");
}

TEST_F(PackageSelectTest, AFlickThatBeganWhileTheRingWasMovingDoesNotJumpTwoPages) {
    auto run = startCarousel();
    flick(*run, -60);
    run->touch(TouchPhase::Began, 200, 160, 2); // during the lock
    run->advance(600);
    // From 200 to 300 this would be a flick to the right and bring bear back. It counts for
    // nothing because its press fell inside the lock, even though the release came after it.
    run->touch(TouchPhase::Ended, 300, 160, 2); // after it, the other way
    run->advance(600);
    EXPECT_EQ(middle(*run), "forest");
    // A page halfway between two places would leave a remainder. Adding a whole ring of 4 * 295
    // keeps the value from going below zero: for the page at -350 it is 590, two spacings exactly.
    for (double x : xs(*run))
        EXPECT_EQ(std::fmod(x - 240 + 4 * 295, 295.0), 0) << "every page on a ring position";
}

TEST_F(PackageSelectTest, ATwoFingerFlickStepsOnceOnTheFirstRelease) {
    // Both fingers travel 100 points to the left, so either alone would be a flick. The two cases
    // let the second one lift 100 ms after the first, when the lock still holds, and 700 ms after
    // it, when the lock can no longer be what stops a second step.
    struct Case {
        const char* secondLifts;
        double afterMs;
    };
    for (const Case c : {Case{"inside the lock", 100}, Case{"after the lock", 700}}) {
        SCOPED_TRACE(c.secondLifts);
        auto run = startCarousel();
        run->touch(TouchPhase::Began, 300, 140, 1);
        run->touch(TouchPhase::Began, 310, 190, 2);
        run->touch(TouchPhase::Moved, 250, 140, 1);
        run->touch(TouchPhase::Moved, 260, 190, 2);
        run->touch(TouchPhase::Ended, 200, 140, 1);
        EXPECT_TRUE(menu(*run).carousel().paging()) << "the first finger's release steps the ring";
        run->advance(c.afterMs);
        run->touch(TouchPhase::Ended, 210, 190, 2);
        run->advance(600);
        EXPECT_EQ(middle(*run), "forest") << "one page, not two";
        for (double x : xs(*run))
            EXPECT_EQ(std::fmod(x - 240 + 4 * 295, 295.0), 0) << "every page on a ring position";
        flick(*run, -60); // and the next flick moves on as usual
        run->advance(600);
        EXPECT_EQ(middle(*run), "spider");
    }
}

TEST_F(PackageSelectTest, ATapBesideTheMiddleDoesNothing) {
    auto run = startCarousel();
    run->tap(450, 140); // the page on the right, cut off by the edge
    run->tap(30, 140);  // the page on the left
    // Longer than the 850 ms a zoom takes, so a zoom started by either tap would have shown its
    // buttons by now.
    run->advance(1000);
    EXPECT_FALSE(menu(*run).isGoingToNextScreen());
    EXPECT_EQ(run->plays("sfx_tap_poster"), 0);
    for (const auto& b : menu(*run).gameSelection().buttons())
        EXPECT_FALSE(b.image->isVisible);
}

// [SECTION] The star

TEST_F(PackageSelectTest, TheStarBouncesEveryTwoSecondsAndEndsWhereItStarted) {
    // The y axis points down, so the star rises when y falls: from 120 at rest to below 80, tilted
    // by more than 10 degrees. The check 800 ms later finds it exactly back in place, with the
    // next bounce armed.
    auto run = startCarousel();
    const auto& star = menu(*run).carousel().pages()[0].availableLabel;
    EXPECT_EQ(star->y, 120);
    run->advance(2000 + 300); // the first step of the bounce has risen
    EXPECT_LT(star->y, 120 - 40);
    EXPECT_LT(star->rotation, -10);
    run->advance(800);
    EXPECT_NEAR(star->y, 120, 1e-9);
    EXPECT_EQ(star->rotation, 0);
    EXPECT_TRUE(menu(*run).carousel().bounceArmed());
}

// The touch is lifted where it went down, so it is no flick, and it is away from the poster, so it
// starts no zoom. What is left is the press itself, which disarms the bounce; turning the page
// arms it again.
TEST_F(PackageSelectTest, ATouchCancelsTheBounceUntilAFlickArmsItAgain) {
    auto run = startCarousel();
    run->touch(TouchPhase::Began, 100, 300);
    EXPECT_FALSE(menu(*run).carousel().bounceArmed());
    run->touch(TouchPhase::Ended, 100, 300);
    run->advance(5000);
    EXPECT_EQ(menu(*run).carousel().pages()[0].availableLabel->y, 120) << "no bounce";
    flick(*run, -60);
    run->advance(600);
    EXPECT_TRUE(menu(*run).carousel().bounceArmed());
}

// [SECTION] The zoom into a package

TEST_F(PackageSelectTest, ATapOnTheMiddlePosterZoomsInAndStartsThePackageAfter850Ms) {
    auto run = startCarousel();
    run->advance(1000);
    // Drops the opening second from the trace, so the counts below belong to the tap and what
    // follows from it.
    run->clearTrace();
    tapMiddlePoster(*run);
    PackageSelect& ps = menu(*run);
    EXPECT_TRUE(ps.isGoingToNextScreen());
    EXPECT_EQ(run->plays("sfx_tap_poster"), 1);
    // At 750 ms the tap has been answered with its sound, but no package is chosen yet. At 900 ms,
    // past the 850 ms mark, the package, the mode and the end of the blocking have all changed
    // together.
    run->advance(kZoomMs - 100);
    EXPECT_FALSE(run->app().currentPackageId().has_value());
    EXPECT_FALSE(run->logged("startPackage"));
    run->advance(150);
    EXPECT_TRUE(run->logged("startPackage bear"));
    EXPECT_EQ(run->app().currentPackageId(), "bear");
    EXPECT_EQ(ps.mode(), PackageSelect::Mode::GameSelect);
    EXPECT_FALSE(ps.isGoingToNextScreen());

    const auto& page = ps.carousel().pages()[0];
    EXPECT_EQ(page.frame->rotation, 0);
    // The zoom scale is whatever makes the poster 300 points high. The poster's group moves from
    // its resting y of 140 to 160, the middle of a screen 320 high, and the label goes down from
    // 120 to 270.
    EXPECT_NEAR(page.frame->xScale, ps.gameSelection().zoomScale(), 1e-9);
    EXPECT_NEAR(page.frame->height() * ps.gameSelection().zoomScale(), 300, 1e-9);
    EXPECT_EQ(page.group->y, 160);
    EXPECT_EQ(page.availableLabel->y, 270);
    for (std::size_t i = 1; i < ps.carousel().pages().size(); ++i)
        EXPECT_NEAR(ps.carousel().pages()[i].group->alpha, 0.01, 1e-9);
    for (const auto& b : ps.gameSelection().buttons()) {
        EXPECT_TRUE(b.image->isVisible) << b.game->button;
        EXPECT_NEAR(b.image->xScale, 1, 1e-9) << b.game->button;
    }
    run->advance(1000);
    // The intro's name is cut off before its variant number, so either of the two lines is
    // counted.
    EXPECT_EQ(run->plays("bear_mastered"), 1);
    EXPECT_EQ(run->plays("dolphin_minigame_select_intro_"), 1);
}

// The flick, the tap where a button will be and the second tap on the poster all fall 200 ms into
// the zoom. Had one been accepted, there would be another scene, another page in the middle, a
// bubble sound or a second poster sound.
TEST_F(PackageSelectTest, WhileTheZoomRunsButtonsPostersAndFlicksDoNothing) {
    auto run = startCarousel();
    tapMiddlePoster(*run);
    run->advance(200);
    flick(*run, -60);
    run->tap(375, 50); // where the blocks button pops up
    tapMiddlePoster(*run);
    run->advance(kZoomMs);
    EXPECT_EQ(run->rt().scenes().currentName(), "package_select");
    EXPECT_EQ(run->plays("sfx_tap_bubble"), 0);
    EXPECT_EQ(run->plays("sfx_tap_poster"), 1);
    EXPECT_EQ(middle(*run), "bear");
    EXPECT_NEAR(button(*run, "blocks").image->xScale, 1, 1e-9) << "the pop ran its course";
}

// Which variant comes first is left open, so neighbours are compared and not fixed numbers. The
// trace is cleared in each round, otherwise the lines of earlier rounds would be counted again.
TEST_F(PackageSelectTest, TheIntroLineAlternatesBetweenConsecutiveSelections) {
    auto run = startCarousel();
    std::vector<int> variants;
    for (int i = 0; i < 3; ++i) {
        run->clearTrace();
        zoomIn(*run);
        run->advance(1000);
        const int one = run->plays("dolphin_minigame_select_intro_1"),
                  two = run->plays("dolphin_minigame_select_intro_2");
        ASSERT_EQ(one + two, 1);
        variants.push_back(one ? 1 : 2);
        app_testing::tapExit(*run); // back to the carousel
        run->advance(1000);
    }
    EXPECT_NE(variants[0], variants[1]);
    EXPECT_NE(variants[1], variants[2]);
}

// [SECTION] The games' buttons

TEST_F(PackageSelectTest, EachButtonStartsItsGameAfterThe300MsSettle) {
    struct Case {
        const char* button;
        const char* scene;
    };
    for (const Case c : {Case{"blocks", "shape_matching"}, Case{"jigsaw", "puzzle_game"},
                         Case{"music", "play_song"}, Case{"memory", "memory_game"}}) {
        SCOPED_TRACE(c.button);
        auto run = startCarousel();
        zoomIn(*run);
        const auto& b = button(*run, c.button);
        // The position is copied because the release and the wait below end in another scene,
        // while b refers to a button of this one.
        const double x = b.image->x, y = b.image->y;
        run->touch(TouchPhase::Began, x, y);
        EXPECT_NEAR(b.image->xScale, 0.85, 1e-9);
        EXPECT_EQ(run->plays("sfx_tap_bubble"), 1);
        run->touch(TouchPhase::Ended, x, y);
        // 250 ms after the release the button is still settling and the scene has not changed; at
        // 350 ms the 300 ms are over and the game is there.
        run->advance(250);
        EXPECT_EQ(run->rt().scenes().currentName(), "package_select");
        run->advance(100);
        EXPECT_EQ(run->rt().scenes().currentName(), c.scene);
    }
}

TEST_F(PackageSelectTest, ASecondButtonDuringTheSettleDoesNothing) {
    auto run = startCarousel();
    zoomIn(*run);
    run->tap(80, 145);  // music
    run->tap(340, 220); // memory, while the music button settles
    // 400 ms would have been enough for the second game to start as well. The single bubble sound
    // shows that the second button did not even react to its press.
    run->advance(400);
    EXPECT_EQ(run->rt().scenes().currentName(), "play_song");
    EXPECT_EQ(run->plays("sfx_tap_bubble"), 1);
}

TEST_F(PackageSelectTest, TheJigsawLevelIsAlwaysAPuzzleOfThePackageAndTheMemoryLevelIsOne) {
    std::set<int> levels;
    // One run shows a single draw, so twelve seeds are tried. Each level must lie between 1 and
    // kPictures, and at least two different ones must turn up, which a constant level would fail.
    for (unsigned seed = 1; seed <= 12; ++seed) {
        auto run = startCarousel({.seed = seed});
        zoomIn(*run);
        run->tap(400, 140);
        run->advance(400);
        auto* game = dynamic_cast<app::GameScene*>(run->rt().scenes().current());
        ASSERT_NE(game, nullptr);
        const int level = game->params().at("level");
        EXPECT_GE(level, 1);
        EXPECT_LE(level, app::puzzle::kPictures);
        EXPECT_EQ(game->params().at("grade"), 1);
        levels.insert(level);
    }
    EXPECT_GT(levels.size(), 1u) << "the level is drawn";

    auto run = startCarousel();
    zoomIn(*run);
    run->tap(340, 220);
    run->advance(400);
    auto* memory = dynamic_cast<app::GameScene*>(run->rt().scenes().current());
    ASSERT_NE(memory, nullptr);
    // The whole object is compared, so an extra parameter such as the jigsaw's grade would fail
    // here too.
    EXPECT_EQ(memory->params(), (engine::Json{{"level", 1}}));
}

// [SECTION] Coming back

TEST_F(PackageSelectTest, EveryGameReturnsStraightIntoTheZoomedPosterWithItsSong) {
    auto run = startCarousel({.currentPackageId = "forest"});
    zoomIn(*run);
    run->tap(340, 220);
    run->advance(400);
    ASSERT_EQ(run->rt().scenes().currentName(), "memory_game");
    run->advance(2000);
    run->app().pelko().soundmanager->stopBackgroundMusic(); // as a game with its own sound does
    run->clearTrace();
    run->rt().dispatchEvent({"exitButtonTouched", {}});
    // A single frame is run, so the checks below find the zoomed poster, the full-size buttons and
    // the mode as the scene was built, with no time for an animation to bring them there. The
    // other posters are hidden outright here, not faded to 0.01 as after a zoom.
    run->frames(1);
    PackageSelect& ps = menu(*run);
    EXPECT_EQ(ps.mode(), PackageSelect::Mode::GameSelect);
    const auto& page = ps.carousel().pages()[0];
    EXPECT_EQ(page.packageId, "forest");
    EXPECT_TRUE(page.group->isVisible);
    EXPECT_EQ(page.frame->rotation, 0);
    EXPECT_NEAR(page.frame->xScale, ps.gameSelection().zoomScale(), 1e-9);
    EXPECT_EQ(page.group->y, 160);
    for (std::size_t i = 1; i < ps.carousel().pages().size(); ++i)
        EXPECT_FALSE(ps.carousel().pages()[i].group->isVisible);
    for (const auto& b : ps.gameSelection().buttons())
        EXPECT_TRUE(b.image->isVisible && b.image->xScale == 1) << b.game->button;
    EXPECT_FALSE(ps.carousel().bounceArmed());
    run->advance(2000);
    // The dolphin greets the return with its own line and does not name the package again. The
    // song counts once because the music was stopped and the trace cleared before the exit.
    EXPECT_EQ(run->plays("dolphin_minigame_select_return_1"), 1);
    EXPECT_EQ(run->plays("dolphin_song_select_"), 0);
    EXPECT_EQ(run->plays("forest_mastered"), 1);
    // Usable at once: no pop animation to wait for.
    run->tap(80, 145);
    run->advance(400);
    EXPECT_EQ(run->rt().scenes().currentName(), "play_song");
}

TEST_F(PackageSelectTest, TheExitButtonTurnsTheGameSelectionBackIntoTheSameRing) {
    auto run = startCarousel({.currentPackageId = "spider"});
    // Puts the second page of the ring in the middle, so the way back is tested with a centred
    // page that is not pages()[0]. A ring rebuilt from the chosen package would start with star
    // and fail below.
    flick(*run, -60); // star in the middle
    run->advance(600);
    zoomIn(*run);
    ASSERT_EQ(run->app().currentPackageId(), "star");
    run->advance(600); // the package's song has taken over from the theme
    run->clearTrace();
    run->rt().dispatchEvent({"exitButtonTouched", {}});
    // The return is animated: after 400 ms the old mode still stands and input is blocked, and by
    // 1000 ms the carousel is back.
    run->advance(400);
    EXPECT_EQ(menu(*run).mode(), PackageSelect::Mode::GameSelect) << "still returning";
    EXPECT_TRUE(menu(*run).isGoingToNextScreen());
    run->advance(600);
    PackageSelect& ps = menu(*run);
    EXPECT_EQ(ps.mode(), PackageSelect::Mode::Carousel);
    EXPECT_FALSE(ps.isGoingToNextScreen());
    EXPECT_EQ(ring(*run), (std::vector<std::string>{"spider", "star", "bear", "forest"}));
    EXPECT_EQ(middle(*run), "star");
    const auto& page = ps.carousel().centredPage();
    // The resting values from before the zoom: y 140 instead of 160, scale 1, and the label up
    // from 270 to 120.
    EXPECT_EQ(page.group->y, 140);
    EXPECT_EQ(page.frame->xScale, 1);
    EXPECT_EQ(page.availableLabel->y, 120);
    for (const auto& p : ps.carousel().pages())
        EXPECT_TRUE(p.group->isVisible && p.group->alpha == 1) << p.packageId;
    for (const auto& b : ps.gameSelection().buttons())
        EXPECT_FALSE(b.image->isVisible) << b.game->button << " shrunk away and hidden";
    EXPECT_FALSE(ps.carousel().bounceArmed());
    run->advance(600); // the song fades out before the theme starts
    EXPECT_EQ(run->plays("sfx_music_theme_track02"), 1);
    // Where the blocks button was, a tap starts nothing.
    run->tap(375, 50);
    run->advance(400);
    EXPECT_EQ(run->rt().scenes().currentName(), "package_select");
    // And the carousel works as before.
    flick(*run, 60);
    run->advance(600);
    EXPECT_EQ(middle(*run), "spider");
}

// The theme is still fading out for the package's song when the carousel asks for it again: the
// last request wins, and the song never starts.
TEST_F(PackageSelectTest, LeavingTheGameSelectionAtOnceKeepsTheThemeAndTheSongNeverStarts) {
    auto run = startCarousel();
    run->advance(1000);
    tapMiddlePoster(*run);
    // Steps frame by frame to leave on the very frame the package starts, before its song can take
    // over. The limit of 120 frames ends the loop if that never happens, and the ASSERT below
    // reports it.
    for (int frame = 0; frame < 120 && !run->logged("startPackage bear"); ++frame)
        run->frames(1);
    ASSERT_TRUE(run->logged("startPackage bear"));
    run->rt().dispatchEvent({"exitButtonTouched", {}});
    run->advance(4000);
    ASSERT_EQ(menu(*run).mode(), PackageSelect::Mode::Carousel);
    EXPECT_EQ(run->plays("bear_mastered"), 0);
    // The trace has not been cleared since the carousel opened, so the one play is the opening
    // one; a restart would make it two.
    EXPECT_EQ(run->plays("sfx_music_theme_track02"), 1) << "the theme played on, never restarted";
}

TEST_F(PackageSelectTest, TheExitButtonInTheCarouselGoesHomeWithoutTheSplash) {
    auto run = startCarousel();
    run->advance(1000);
    run->rt().dispatchEvent({"exitButtonTouched", {}});
    run->frames(2);
    auto* home = dynamic_cast<app::Home*>(run->rt().scenes().current());
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->skipSplash());
    // Three seconds in which the intro would have had time to be heard if home had gone through
    // its splash.
    run->advance(3000);
    EXPECT_EQ(run->plays("dolphin_intro"), 0);
}

// The mode asks for the zoomed poster, but there is no package to show it for, so the scene falls
// back to the carousel and leaves a line in the log.
TEST_F(PackageSelectTest, GameSelectionWithoutAChosenPackageShowsTheCarousel) {
    auto run = startCarousel({.params = {{"mode", "game_select"}}});
    EXPECT_EQ(menu(*run).mode(), PackageSelect::Mode::Carousel);
    EXPECT_TRUE(run->logged("game_select without a package"));
}

} // namespace
