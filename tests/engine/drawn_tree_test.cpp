// SPDX-License-Identifier: GPL-3.0-or-later
// The screen dump: which objects it lists, in which order, and where it says they are.
#include "engine/drawn_tree.h"
#include "engine/script.h"
#include "engine/tween_group.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace engine;
using testing_support::SimRuntime;

namespace {

Json dump(SimRuntime& sim) {
    return drawnObjects(sim->stage(), sim->video());
}

std::vector<std::string> namesIn(const Json& objects) {
    std::vector<std::string> out;
    for (const Json& o : objects)
        out.push_back(o.value("name", o.value("path", "")));
    return out;
}

std::shared_ptr<Rect> namedRect(SimRuntime& sim, const std::string& name, Group* parent = nullptr) {
    auto r = sim->newRect(100, 100, 10, 10, parent);
    r->name = name;
    return r;
}

} // namespace

// What is not drawn is not listed: hidden, fully transparent, or inside a hidden or fully
// transparent group, even when it still takes touches. The video view comes last, above all.
TEST(DrawnTree, ListsWhatIsDrawnBottomToTopAndLeavesOutWhatIsNot) {
    SimRuntime sim;
    namedRect(sim, "bottom");
    namedRect(sim, "hidden")->isVisible = false;
    namedRect(sim, "transparent")->alpha = 0;
    auto touchable = namedRect(sim, "transparent but touchable");
    touchable->alpha = 0;
    touchable->isHitTestable = true;
    auto hiddenGroup = sim->newGroup();
    hiddenGroup->isVisible = false;
    namedRect(sim, "in a hidden group", hiddenGroup.get());
    auto clearGroup = sim->newGroup();
    clearGroup->alpha = 0;
    namedRect(sim, "in a transparent group", clearGroup.get())->alpha = 1;
    auto halfGroup = sim->newGroup();
    halfGroup->alpha = 0.5;
    auto inner = sim->newGroup(halfGroup.get());
    namedRect(sim, "half of half", inner.get())->alpha = 0.5;
    namedRect(sim, "top");
    ASSERT_TRUE(sim->video().load("videos/clip.mp4"));
    sim->video().show(240, 160, 200, 100);

    const Json objects = dump(sim);
    EXPECT_EQ(namesIn(objects),
              (std::vector<std::string>{"bottom", "half of half", "top", "videos/clip.mp4"}));
    EXPECT_EQ(objects[1]["alpha"], 0.25);
    EXPECT_EQ(objects[0]["kind"], "rect");
    EXPECT_EQ(objects[3], (Json{{"kind", "video"},
                                {"path", "videos/clip.mp4"},
                                {"x", 240},
                                {"y", 160},
                                {"w", 200},
                                {"h", 100},
                                {"rotation", 0},
                                {"alpha", 1}}));
    sim->video().hide();
    EXPECT_EQ(dump(sim).size(), 3u);
}

// Boxes on screen in content points: the centre and the size of the axis-aligned box, and the
// rotation as drawn, for a 40 x 20 rectangle placed in each way.
TEST(DrawnTree, PlacesObjectsUnderAnchorsScalesRotationsAndNestedGroups) {
    struct Case {
        const char* what;
        std::function<void(Group& stage, Rect& r)> place;
        double x, y, w, h, rotation;
    } cases[] = {
        {"centred", [](Group&, Rect&) {}, 100, 50, 40, 20, 0},
        {"anchored top left",
         [](Group&, Rect& r) {
             r.anchorX = 0;
             r.anchorY = 0;
         },
         120, 60, 40, 20, 0},
        {"anchored bottom right",
         [](Group&, Rect& r) {
             r.anchorX = 1;
             r.anchorY = 1;
         },
         80, 40, 40, 20, 0},
        {"scaled",
         [](Group&, Rect& r) {
             r.xScale = 2;
             r.yScale = 0.5;
         },
         100, 50, 80, 10, 0},
        {"mirrored", [](Group&, Rect& r) { r.xScale = -1; }, 100, 50, 40, 20, 0},
        {"mirrored from its left edge",
         [](Group&, Rect& r) {
             r.anchorX = 0;
             r.xScale = -1;
         },
         80, 50, 40, 20, 0},
        {"upside down", [](Group&, Rect& r) { r.yScale = -2; }, 100, 50, 40, 40, 0},
        {"a quarter turn", [](Group&, Rect& r) { r.rotation = 90; }, 100, 50, 20, 40, 90},
        {"an eighth turn", [](Group&, Rect& r) { r.rotation = 45; }, 100, 50, 42.426, 42.426, 45},
        {"three quarters", [](Group&, Rect& r) { r.rotation = 270; }, 100, 50, 20, 40, -90},
        {"a turn and a half", [](Group&, Rect& r) { r.rotation = -540; }, 100, 50, 40, 20, 180},
        {"in a turned, scaled group",
         [](Group& stage, Rect& r) {
             auto g = Group::create();
             stage.insert(g);
             g->x = 200;
             g->y = 100;
             g->rotation = 90;
             g->xScale = g->yScale = 2;
             g->insert(r.shared_from_this());
             r.x = 5;
             r.y = 0;
             r.rotation = 10;
         },
         200, 110, 2 * (40 * std::cos(80 * M_PI / 180) + 20 * std::sin(80 * M_PI / 180)),
         2 * (40 * std::sin(80 * M_PI / 180) + 20 * std::cos(80 * M_PI / 180)), 100},
        {"turned in a mirrored group",
         [](Group& stage, Rect& r) {
             auto g = Group::create();
             stage.insert(g);
             g->x = 240;
             g->y = 160;
             g->xScale = -1;
             g->insert(r.shared_from_this());
             r.x = 10;
             r.y = 0;
             r.rotation = 90;
         },
         230, 160, 20, 40, -90},
        {"in groups within groups",
         [](Group& stage, Rect& r) {
             auto outer = Group::create();
             stage.insert(outer);
             outer->x = 100;
             outer->rotation = 30;
             auto middle = Group::create();
             outer->insert(middle);
             middle->rotation = -30;
             middle->xScale = 0.5;
             middle->insert(r.shared_from_this());
             r.x = 20;
             r.y = 40;
         },
         110, 40, 20, 20, 0},
        {"in a group that anchors its children at its top left",
         [](Group& stage, Rect& r) {
             auto g = Group::create();
             stage.insert(g);
             g->anchorChildren = true;
             g->anchorX = g->anchorY = 0;
             g->x = 10;
             g->y = 10;
             g->insert(r.shared_from_this());
         },
         30, 20, 40, 20, 0},
    };
    for (const Case& c : cases) {
        SimRuntime sim;
        auto r = sim->newRect(100, 50, 40, 20);
        c.place(sim->stage(), *r);
        const Json objects = dump(sim);
        ASSERT_EQ(objects.size(), 1u) << c.what;
        const Json& o = objects[0];
        EXPECT_NEAR(o["x"].get<double>(), c.x, 1e-3) << c.what;
        EXPECT_NEAR(o["y"].get<double>(), c.y, 1e-3) << c.what;
        EXPECT_NEAR(o["w"].get<double>(), c.w, 1e-3) << c.what;
        EXPECT_NEAR(o["h"].get<double>(), c.h, 1e-3) << c.what;
        EXPECT_NEAR(o["rotation"].get<double>(), c.rotation, 1e-3) << c.what;
    }
}

// The letterbox changes pixels, never content points: the same tree gives the same dump on a 4:3
// screen, a 16:9 one and the default, full-screen backgrounds reaching into the margins included.
TEST(DrawnTree, GivesContentPointsWhateverTheLetterbox) {
    std::vector<Json> dumps;
    for (const auto& [w, h] : {std::pair{1024, 768}, std::pair{1920, 1080}, std::pair{1136, 640}}) {
        SimConfig config;
        config.width = w;
        config.height = h;
        SimRuntime sim(config);
        sim->newRect(240, 160, 700, 380);
        sim->newRect(10, 10, 20, 20);
        sim->step();
        dumps.push_back(dump(sim));
    }
    EXPECT_EQ(dumps[0][0]["w"], 700);
    EXPECT_EQ(dumps[0][1]["x"], 10);
    EXPECT_EQ(dumps[1], dumps[0]);
    EXPECT_EQ(dumps[2], dumps[0]);
}

// Pictures by the files the app named, not by the variant read; sheet frames and sprites by their
// sheet's picture and frame; masks by their file, a group's passed on to what it holds.
TEST(DrawnTree, NamesPicturesFramesMasksAndTheAppsNames) {
    testing_support::TempDir assets;
    std::filesystem::create_directories(assets.path() / "images");
    for (const char* file : {"images/a.png", "images/a@2.png", "images/mask.png", "images/sheet.png"})
        Bitmap(16, 16, {}).savePng((assets.path() / file).string());
    SimRuntime sim({}, assets.path().string()); // 1136 x 640: the @2 variants are read
    auto plain = sim->newImageRect("images/a.png", 40, 40);
    ASSERT_TRUE(plain);
    auto named = sim->newImageRect("images/a.png", 40, 40);
    named->name = "logo";
    SheetPtr sheet = sim->images().sheet("images/sheet.png", {{0, 0, 8, 8}, {8, 0, 8, 8}}, 16, 16);
    ASSERT_TRUE(sheet);
    sim->newSheetImage(sheet, 2);
    auto masked = sim->newGroup();
    masked->mask = sim->images().mask("images/mask.png");
    auto sprite = sim->newSprite(sheet, {{"all", 1, 2, 200, 0}}, masked.get());
    sprite->setFrame(2);

    const Json objects = dump(sim);
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0]["path"], "images/a.png");
    EXPECT_FALSE(objects[0].contains("name")); // the runtime's default name is the path
    EXPECT_FALSE(objects[0].contains("frame"));
    EXPECT_FALSE(objects[0].contains("mask"));
    EXPECT_EQ(objects[1]["name"], "logo");
    EXPECT_EQ(objects[2]["kind"], "image");
    EXPECT_EQ(objects[2]["path"], "images/sheet.png");
    EXPECT_EQ(objects[2]["frame"], 2);
    EXPECT_EQ(objects[3]["kind"], "sprite");
    EXPECT_EQ(objects[3]["path"], "images/sheet.png");
    EXPECT_EQ(objects[3]["frame"], 2);
    EXPECT_EQ(objects[3]["mask"], "images/mask.png");
    EXPECT_EQ(objects[3]["w"], 8);
}

// The script's dump writes one trace line, the moment it runs, of the frame drawn last.
TEST(DrawnTree, TheScriptsDumpWritesOneTreeLine) {
    SimRuntime sim;
    auto r = sim->newRect(100, 100, 10, 10);
    // The timer moves it in the frame in which the first dump runs, after the dump.
    sim->startTimer(100, [&] { r->x = 200; });
    sim->setScript(parseScript("wait 100\ndump\nwait 20\ndump\nquit\n"));
    EXPECT_EQ(sim->run(), 0);
    const auto trees = sim.trace("tree");
    ASSERT_EQ(trees.size(), 2u);
    EXPECT_EQ(trees[0]["objects"][0]["x"], 100); // the frame on screen when the dump runs
    EXPECT_EQ(trees[1]["objects"][0]["x"], 200);
    EXPECT_GE(trees[0]["t"].get<double>(), 100);
}

// Beside the picture, the dump counts what a long run watches for growth, drawn or not: a timer
// adds a hidden group of two, a timer, a transition and a tween between the two dumps, and the
// tween left behind in its group still counts.
TEST(DrawnTree, TheScriptsDumpCountsWhatIsAlive) {
    SimRuntime sim;
    TweenGroup tweens;
    sim->startTimer(50, [&] {
        auto g = sim->newGroup();
        g->isVisible = false;
        auto r = sim->newRect(0, 0, 10, 10, g.get());
        sim->newRect(0, 0, 10, 10, g.get());
        sim->startTimer(10000, [] {});
        TransitionParams move;
        move.to = {{Prop::X, 50}};
        move.time = 1000;
        sim->transitionTo(r, move);
        tweens.to(r, 1000, {{"y", 50}});
    });
    sim->setScript(parseScript("wait 20\ndump\nwait 100\ndump\nquit\n"));
    EXPECT_EQ(sim->run(), 0);
    const auto trees = sim.trace("tree");
    ASSERT_EQ(trees.size(), 2u);
    const Json& before = trees[0]["counts"];
    const Json& after = trees[1]["counts"];
    for (const auto& [name, grown] : std::vector<std::pair<std::string, int>>{
             {"objects", 3}, {"timers", 0}, {"transitions", 1}, {"tweens", 1}, {"channels", 0}}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(after[name].get<int>() - before[name].get<int>(), grown);
    }
}
