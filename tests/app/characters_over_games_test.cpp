// SPDX-License-Identifier: GPL-3.0-or-later
// Dira and the dolphin over the games: in every game, at every level that lays out the screen
// anew and at every window shape, a press on a card, a piece or a button that a character's box
// covers reaches the game's element, and no character line follows. On the generated pack, whose
// characters are drawn on transparent sheets as the real ones are.
#include "app/hud/hud.h"
#include "app/hud/hud_characters.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using app_testing::AppOptions;
using app_testing::AppRun;
using engine::Bounds;
using engine::DisplayPtr;
using engine::Point;
using engine::TouchDispatcher;

struct GameStart {
    const char* scene;
    engine::Json params;
};

const std::vector<GameStart> kGames{
    {"memory_game", {{"level", 1}}},
    {"memory_game", {{"level", 2}}},
    {"memory_game", {{"level", 3}}},
    {"puzzle_game", {{"level", 2}, {"grade", 1}}},
    {"puzzle_game", {{"level", 2}, {"grade", 3}}},
    {"shape_matching", engine::Json::object()},
    {"play_song", engine::Json::object()},
};

const std::vector<engine::SimConfig> kWindows{
    {.width = 480, .height = 320}, {.width = 1136, .height = 640}, {.width = 1024, .height = 768}};

// Time for every game to have dealt its pieces and opened its input (the hard memory level, with
// its preview of eight cards, is the last at 8.2 s).
constexpr double kPlayableMs = 9000;
// The characters' way in, with room to spare.
constexpr double kInMs = 800;

// The game on screen with both characters standing in their corners.
std::unique_ptr<AppRun> startWithCharactersIn(const GameStart& g, const engine::SimConfig& window) {
    AppOptions o;
    o.language = "dk";
    o.assetDir = testing_support::packDir();
    o.screen = window;
    auto run = std::make_unique<AppRun>(o);
    run->frames(2);
    run->app().currentPackageId() = "bear";
    app::gotoScene(run->app(), "package_select", app_testing::withParams({{"mode", "game_select"}}));
    run->advance(1000);
    app::gotoScene(run->app(), g.scene, app_testing::withParams(g.params));
    run->advance(kPlayableMs);
    app::hud::Hud& hud = *run->app().pelko().HUD;
    hud.characters()->speak(app::hud::SpeakLine{"dolphin_home_welcome", "dolphin", true}, hud,
                            {.characterOnScreen = "dolphin_dira", .keepOnScreen = true});
    run->advance(kInMs);
    run->clearTrace();
    return run;
}

bool overlap(const Bounds& a, const Bounds& b) {
    return a.xMin < b.xMax && b.xMin < a.xMax && a.yMin < b.yMax && b.yMin < a.yMax;
}

bool among(const std::vector<DisplayPtr>& list, const DisplayPtr& o) {
    return std::find(list.begin(), list.end(), o) != list.end();
}

// Where to press an element that a character's box covers: the middle of what they share when the
// element takes touches there, else the element's middle; none when neither reaches it.
std::optional<Point> pressPoint(engine::Group& stage, const DisplayPtr& element, const Bounds& character) {
    const Bounds e = element->contentBounds();
    const Bounds shared{std::max(e.xMin, character.xMin), std::max(e.yMin, character.yMin),
                        std::min(e.xMax, character.xMax), std::min(e.yMax, character.yMax)};
    for (const Point p : {Point{(shared.xMin + shared.xMax) / 2, (shared.yMin + shared.yMax) / 2},
                          Point{(e.xMin + e.xMax) / 2, (e.yMin + e.yMax) / 2}})
        if (among(TouchDispatcher::hitObjects(stage, p, TouchDispatcher::Listening::Either), element))
            return p;
    return std::nullopt;
}

// The screen's elements that take touches or taps, in the order of the tree.
void elements(const DisplayPtr& o, std::vector<DisplayPtr>& out) {
    if (!o->isVisible && !o->isHitTestable) return;
    if (o->hasTouchListeners() || o->hasTapListeners()) out.push_back(o);
    if (o->kind() == engine::DisplayKind::Group)
        for (const DisplayPtr& child : static_cast<const engine::Group&>(*o).children())
            elements(child, out);
}

struct Target {
    std::size_t index; // among the elements, in the order of the tree
    Point at;
    bool onCharacter; // a character's own pixels lie there too
};

// The presses to try on a fresh start of the game.
std::vector<Target> targets(AppRun& run) {
    app::hud::Characters& ch = *run.app().pelko().HUD->characters();
    std::vector<DisplayPtr> all;
    elements(run.rt().scenes().current()->view().shared_from_this(), all);
    std::vector<Target> out;
    for (std::size_t i = 0; i < all.size(); ++i)
        for (const DisplayPtr& character : {ch.dolphinView(), ch.diraView()}) {
            const Bounds box = character->contentBounds();
            if (!overlap(all[i]->contentBounds(), box)) continue;
            const auto p = pressPoint(run.rt().stage(), all[i], box);
            if (!p) continue;
            const auto under =
                TouchDispatcher::hitObjects(run.rt().stage(), *p, TouchDispatcher::Listening::Either);
            out.push_back({i, *p, among(under, character)});
            break;
        }
    return out;
}

bool playedAny(const AppRun& run, const std::function<bool(const std::string&)>& which) {
    for (const auto& j : run.trace("sound"))
        if (j.value("op", "") == "play" && which(j.value("path", ""))) return true;
    return false;
}

TEST(CharactersOverGames, AnElementOfTheGameUnderACharacterTakesThePressAndNoCharacterLineFollows) {
    if (!testing_support::hasPack()) GTEST_SKIP() << "no asset pack";
    int underCharacters = 0; // presses where a character's own pixels covered the element
    for (const GameStart& g : kGames)
        for (const engine::SimConfig& window : kWindows) {
            const std::string where = std::string(g.scene) + " " + g.params.dump() + " at " +
                                      std::to_string(window.width) + " x " + std::to_string(window.height);
            std::vector<Target> presses;
            {
                auto run = startWithCharactersIn(g, window);
                presses = targets(*run);
            }
            for (const Target& t : presses) {
                SCOPED_TRACE(where + ", element " + std::to_string(t.index) + " at (" +
                             std::to_string(t.at.x) + ", " + std::to_string(t.at.y) + ")");
                auto run = startWithCharactersIn(g, window);
                underCharacters += t.onCharacter ? 1 : 0;
                run->tap(t.at.x, t.at.y);
                run->advance(400);
                // Every card, piece and button of the games answers a press with an effect.
                EXPECT_TRUE(playedAny(*run, [](const std::string& p) { return p.rfind("sounds/", 0) == 0; }))
                    << "the game's element did not react";
                run->advance(1500);
                EXPECT_FALSE(playedAny(*run, [](const std::string& p) {
                    return p.find("_touch_") != std::string::npos;
                })) << "a character line played";
            }
        }
    EXPECT_GT(underCharacters, 0)
        << "no element lay under a character's own pixels: the table proves nothing";
}

} // namespace
