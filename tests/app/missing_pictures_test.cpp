// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures missing from the pack take no function with them: the parental gate and the info page
// hold every touch on their area and can still be passed or left, and the buttons and the
// language bubbles get plain stand-ins of their size that answer as the pictures did. Each case
// runs the app over the generated pack less the files it names, with their @2 and @4 variants,
// and plays it through the screen dump, as a child (or an adult) would.
#include "app/components/stand_in.h"
#include "app/hud/hud.h"
#include "app/hud/hud_info.h"
#include "app/hud/hud_parental_gate.h"
#include "app/services/soundmanager.h"
#include "app/startup/pelko.h"
#include "engine/drawn_tree.h"
#include "tests/app/app_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using app_testing::AppOptions;
using app_testing::AppRun;
using engine::Json;
using engine::TouchPhase;

// The generated pack less every variant of the files named: a folder of links to the pack's own
// folders and files, made real only along the way to a file that is left out.
class PackWithout {
public:
    explicit PackWithout(const std::set<std::string>& missing) {
        link(testing_support::packDir(), dir_.path(), "", missing);
    }
    std::string path() const { return dir_.path().string(); }

private:
    static std::string withoutVariant(std::string file) {
        for (const char* suffix : {"@2.", "@4."})
            if (auto at = file.rfind(suffix); at != std::string::npos) file.erase(at, 2);
        return file;
    }
    static void link(const fs::path& from, const fs::path& to, const std::string& under,
                     const std::set<std::string>& missing) {
        for (const auto& entry : fs::directory_iterator(from)) {
            const std::string relative = under + entry.path().filename().string();
            if (missing.contains(withoutVariant(relative))) continue;
            const bool holdsAMissingFile =
                std::any_of(missing.begin(), missing.end(),
                            [&](const std::string& m) { return m.starts_with(relative + "/"); });
            if (!holdsAMissingFile) {
                fs::create_symlink(entry.path(), to / entry.path().filename());
                continue;
            }
            fs::create_directory(to / entry.path().filename());
            link(entry.path(), to / entry.path().filename(), relative + "/", missing);
        }
    }
    testing_support::TempDir dir_;
};

// The app in Danish (or on its language screen) over the pack less the files named.
class RunWithout {
public:
    explicit RunWithout(const std::set<std::string>& missing, std::string language = "dk")
        : pack_(missing), run_(options(pack_.path(), std::move(language))) {}

    AppRun& run() { return run_; }
    app::hud::Hud& hud() { return *run_.app().pelko().HUD; }
    std::string scene() { return run_.rt().scenes().currentName(); }

    // The drawn object that shows the picture (or stands in for it), or null.
    Json find(const std::string& path) {
        for (const Json& o : engine::drawnObjects(run_.rt().stage(), run_.rt().video()))
            if (o.value("path", "") == path) return o;
        return nullptr;
    }
    void tap(const Json& object) { run_.tap(object["x"], object["y"]); }

    // Home idle after its splash, with the menu HUD.
    void toHome() {
        run_.advance(14000);
        ASSERT_EQ(scene(), "home");
    }
    // On to the package carousel through home's middle.
    void toCarousel() {
        toHome();
        run_.tap(240, 160);
        run_.advance(2000);
        ASSERT_EQ(scene(), "package_select");
    }
    // On to the game selection of the middle poster.
    void toGameSelection() {
        toCarousel();
        run_.tap(240, 140);
        run_.advance(2000);
        ASSERT_FALSE(find("images/menu/button-memory-game.png").is_null()) << "the game buttons are up";
    }

    // The gate's target as it logged it at its opening.
    double gateTarget() {
        double target = 0;
        for (const std::string& line : run_.logs())
            if (auto at = line.find("correct angle: "); at != std::string::npos)
                target = std::stod(line.substr(at + 15));
        return target;
    }
    // Two fingers 30 points apart, about 200 points in the direction the gate asks for; then lifted.
    // They go down and come up on home's touch areas (which start the carousel) and off the gate's
    // pictures, so that only the gate's own area can keep them from home.
    void swipeThroughTheGate() {
        const double target = gateTarget();
        const bool sideways = target == 0 || target == 180;
        const double sign = target == 0 || target == 90 ? 1 : -1;  // to the right, or up
        const auto at = [&](engine::TouchId id, double progress) { // progress from -1 to 1
            const double offset = 30.0 * (id - 1);
            return sideways ? engine::Point{240 + sign * 100 * progress, 215 + offset}
                            : engine::Point{225 + offset, 160 - sign * 98 * progress};
        };
        for (engine::TouchId id : {1, 2})
            run_.touch(TouchPhase::Began, at(id, -1).x, at(id, -1).y, id);
        for (int step = 1; step <= 10; ++step)
            for (engine::TouchId id : {1, 2})
                run_.touch(TouchPhase::Moved, at(id, step / 5.0 - 1).x, at(id, step / 5.0 - 1).y, id);
        for (engine::TouchId id : {1, 2})
            run_.touch(TouchPhase::Ended, at(id, 1).x, at(id, 1).y, id);
    }

private:
    static AppOptions options(std::string pack, std::string language) {
        AppOptions o;
        o.language = std::move(language);
        o.assetDir = std::move(pack);
        return o;
    }

    PackWithout pack_;
    AppRun run_;
};

std::set<std::string> directionPictures() {
    std::set<std::string> out;
    for (const char* word : {"topbottom", "leftright", "bottomtop", "rightleft"})
        out.insert(std::string("images_dk/parental_gate/gate-dk-") + word + ".png");
    return out;
}

std::set<std::string> everyGatePicture() {
    std::set<std::string> out = directionPictures();
    out.insert({"images/parental_gate/fade.png", "images_dk/parental_gate/gate-headline-dk.png",
                "images/parental_gate/gate-box-begin.png", "images/parental_gate/gate-box-swipe.png",
                "images/parental_gate/gate-box-complete.png", "images/hud/back-button.png"});
    return out;
}

} // namespace

// The gate opened over home by the sister-app icon: a tap or a swipe meant for it never reaches
// home's middle (which starts the carousel), the swipe passes it and the back button leaves it.
TEST(MissingPictures, TheGateHoldsItsAreaAndIsPassedOrLeftWhateverPictureIsMissing) {
    const struct {
        const char* what;
        std::set<std::string> missing;
    } cases[] = {
        {"its backdrop", {"images/parental_gate/fade.png"}},
        {"its back button", {"images/hud/back-button.png"}},
        {"its direction pictures", directionPictures()},
        {"every picture of the gate", everyGatePicture()},
    };
    for (const auto& c : cases)
        for (const bool passes : {true, false}) {
            SCOPED_TRACE(std::string(c.what) +
                         (passes ? " missing, passed" : " missing, left by its back button"));
            RunWithout app(c.missing);
            app.toHome();
            const Json icon = app.find("images_dk/menu/home-skorvel-icon-dk.png");
            ASSERT_FALSE(icon.is_null());
            app.tap(icon);
            app.run().frames(2);
            ASSERT_TRUE(app.hud().parentalGate()->isOpen());

            // On home's touch areas, off the gate's pictures.
            app.run().tap(240, 230);
            app.run().advance(1500);
            EXPECT_EQ(app.scene(), "home") << "a tap on the gate stays on the gate";
            ASSERT_TRUE(app.hud().parentalGate()->isOpen());

            if (passes) {
                app.swipeThroughTheGate();
                app.run().advance(1100);
            } else {
                const Json back = app.find("images/hud/back-button.png");
                ASSERT_FALSE(back.is_null()) << "the back button, pictured or standing in";
                EXPECT_NEAR(back["w"].get<double>(), 41, 1e-3);
                EXPECT_NEAR(back["h"].get<double>(), 42, 1e-3);
                app.tap(back);
                app.run().advance(1000);
            }
            EXPECT_FALSE(app.hud().parentalGate()->isOpen());
            EXPECT_EQ(app.run().trace("url").size(), passes ? 1u : 0u) << "the store page opens once passed";
            app.run().advance(1500);
            EXPECT_EQ(app.scene(), "home") << "the swipe never reached home";
        }
}

// With its direction picture missing the gate still says which way to swipe: an arrow that points
// where the gate wants the fingers to go.
TEST(MissingPictures, TheGateShowsAnArrowForTheDirectionWhenItsPictureIsMissing) {
    RunWithout app(directionPictures());
    app.toHome();
    std::set<double> targets;
    for (int opening = 0; opening < 40 && targets.size() < 4; ++opening) {
        app.hud().parentalGate()->show(nullptr, nullptr);
        app.run().frames(1);
        const double target = app.gateTarget();
        targets.insert(target);
        SCOPED_TRACE("target " + std::to_string(target));
        std::shared_ptr<engine::DisplayObject> arrow;
        for (const auto& child : app.hud().parentalGate()->view()->children())
            if (child->name == "stand-in" && child->isVisible) arrow = child;
        ASSERT_TRUE(arrow);
        // The arrow's tip lies from its centre in the direction of the target.
        const engine::Bounds b = arrow->contentBounds();
        const engine::Point centre{(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
        const engine::Point tip = arrow->localToContent({arrow->width() / 2, 0});
        const double r = target * std::numbers::pi / 180;
        EXPECT_NEAR((tip.x - centre.x) / (arrow->width() / 2), std::cos(r), 1e-9);
        EXPECT_NEAR((tip.y - centre.y) / (arrow->width() / 2), -std::sin(r), 1e-9);
    }
    EXPECT_EQ(targets.size(), 4u);
}

// The HUD's buttons without their pictures: a stand-in of the button's size in its place, which
// answers a tap as the button does.
TEST(MissingPictures, HudButtonsWithoutTheirPicturesGetStandInsOfTheirSizeThatAnswer) {
    using Check = std::function<bool(RunWithout&)>;
    const Check exitedToHome = [](RunWithout& app) { return app.scene() == "home"; };
    const Check muted = [](RunWithout& app) {
        return app.run().app().pelko().soundmanager->isBackgroundMusicMuted();
    };
    const Check pageOpen = [](RunWithout& app) { return app.hud().infoButton().isPageOpen(); };
    const struct {
        const char* what;
        std::string picture;
        bool inCarousel; // else on home
        double width, height;
        Check answered;
    } cases[] = {
        {"exit", "images/hud/back-button.png", true, 41, 42, exitedToHome},
        {"music", "images/hud/music-button-on.png", true, 41, 42, muted},
        {"info (its size is in its file alone)", "images/hud/button-info.png", false,
         app::components::kStandInSide, app::components::kStandInSide, pageOpen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunWithout app({c.picture});
        if (c.inCarousel)
            app.toCarousel();
        else
            app.toHome();
        const Json button = app.find(c.picture);
        ASSERT_FALSE(button.is_null()) << "a stand-in in its place";
        EXPECT_EQ(button.value("name", ""), "stand-in");
        EXPECT_NEAR(button["w"].get<double>(), c.width, 1e-3);
        EXPECT_NEAR(button["h"].get<double>(), c.height, 1e-3);
        EXPECT_FALSE(c.answered(app));
        app.tap(button);
        app.run().advance(2000);
        EXPECT_TRUE(c.answered(app));
    }
}

// The info page without its backdrop or its back button: its area still holds every touch (home's
// middle does not start the carousel under it), and it can still be closed.
TEST(MissingPictures, TheInfoPageHoldsItsAreaAndClosesWhateverPictureIsMissing) {
    const struct {
        const char* what;
        std::set<std::string> missing;
    } cases[] = {
        {"its backdrop", {"images/parental_gate/fade.png"}},
        {"its page picture", {"images_dk/menu/info-screen-dk.jpg"}},
        {"its back button", {"images/hud/back-button.png"}},
        {"every picture of the page",
         {"images/parental_gate/fade.png", "images_dk/menu/info-screen-dk.jpg",
          "images/hud/back-button.png"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " missing");
        RunWithout app(c.missing);
        app.toHome();
        app.tap(app.find("images/hud/button-info.png"));
        app.run().advance(1500);
        ASSERT_TRUE(app.hud().infoButton().isPageOpen());
        app.run().tap(240, 160);
        app.run().advance(1500);
        EXPECT_EQ(app.scene(), "home") << "a tap on the page stays on the page";

        const Json back = app.find("images/hud/back-button.png");
        ASSERT_FALSE(back.is_null());
        app.tap(back);
        app.run().advance(2000);
        EXPECT_FALSE(app.hud().infoButton().isPageOpen());
    }
}

// Buttons of the menu screens without their pictures: the sister-app icon, a poster of the
// carousel and a game button each get a stand-in that answers.
TEST(MissingPictures, MenuButtonsWithoutTheirPicturesGetStandInsThatAnswer) {
    RunWithout home({"images_dk/menu/home-skorvel-icon-dk.png"});
    home.toHome();
    const Json icon = home.find("images_dk/menu/home-skorvel-icon-dk.png");
    ASSERT_FALSE(icon.is_null());
    EXPECT_EQ(icon.value("name", ""), "stand-in");
    home.tap(icon);
    home.run().frames(2);
    EXPECT_TRUE(home.hud().parentalGate()->isOpen()) << "the sister-app icon answered";

    RunWithout posters({"images_dk/menu/bear-page-dk.png", "images_dk/menu/forest-page-dk.png",
                        "images_dk/menu/spider-page-dk.png", "images_dk/menu/star-page-dk.png"});
    posters.toGameSelection();

    RunWithout games({"images/menu/button-memory-game.png"});
    games.toGameSelection();
    const Json button = games.find("images/menu/button-memory-game.png");
    EXPECT_NEAR(button["w"].get<double>(), app::components::kStandInSide, 1e-3);
    games.tap(button);
    games.run().advance(3000);
    EXPECT_EQ(games.scene(), "memory_game");
}

// An instrument of the sing-along whose picture is missing stands in at the stand-in size, in its
// place on the edge, and plays its sound when tapped.
TEST(MissingPictures, TheSingAlongsInstrumentsWithoutTheirPicturesStillPlay) {
    const std::string cowbell = "images/sing/music-game-instrument-cowbell.png";
    RunWithout sing({cowbell});
    sing.toGameSelection();
    sing.tap(sing.find("images/menu/button-music-game.png"));
    sing.run().advance(3000);
    ASSERT_EQ(sing.scene(), "play_song");
    const Json standIn = sing.find(cowbell);
    ASSERT_FALSE(standIn.is_null()) << "the cowbell is on screen";
    EXPECT_NEAR(standIn["w"].get<double>(), app::components::kStandInSide, 1e-3);
    sing.tap(standIn);
    sing.run().frames(2);
    bool played = false;
    for (const Json& j : sing.run().trace("sound"))
        played = played || (j["op"] == "play" && j.value("path", "").ends_with("sfx_cowbell.mp3"));
    EXPECT_TRUE(played) << "the cowbell's stand-in answered";
}

// The language screen without its sheet: the bubbles stand in at their size and the first screen
// still goes forward in the language chosen.
TEST(MissingPictures, TheLanguageScreenGoesForwardWithItsSheetMissing) {
    const struct {
        const char* what;
        std::set<std::string> missing;
    } cases[] = {
        {"its picture (the frames give the size)", {"images/language/language.png"}},
        {"its picture and its frames", {"images/language/language.png", "images/language/language.json"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RunWithout app(c.missing, "all");
        app.run().advance(2000); // the bubbles have popped in
        ASSERT_EQ(app.scene(), "SceneLanguage");
        std::vector<Json> bubbles;
        for (const Json& o : engine::drawnObjects(app.run().rt().stage(), app.run().rt().video()))
            if (o.value("name", "") == "stand-in") bubbles.push_back(o);
        ASSERT_EQ(bubbles.size(), 3u);
        for (const Json& b : bubbles) {
            EXPECT_NEAR(b["w"].get<double>(), 89, 1e-3);
            EXPECT_NEAR(b["h"].get<double>(), 90, 1e-3);
        }
        app.tap(bubbles[1]); // Swedish, in the middle
        app.run().advance(3000);
        EXPECT_EQ(app.run().app().pelko().LANGUAGE, "se");
        EXPECT_EQ(app.scene(), "home");
    }
}
