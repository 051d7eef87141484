// SPDX-License-Identifier: GPL-3.0-or-later
// The game object and its body: the framework's error texts, snapshots and custom values, children
// in front of each other, sheets and their frames, rectangles and their fills, and the disposal
// cascade through nested prefabs.
#include "tests/components/component_fixture.h"

#include "engine/errors.h"

#include <gtest/gtest.h>

#include <functional>

using namespace app::components;
using component_testing::ComponentRun;
using component_testing::TempAssets;

namespace {

// What the probes did, in order.
std::vector<std::string> journal;

// Does nothing but note its disposal in the journal. All recorders share one component id, which
// lets a test make one replace another; the given text tells them apart.
class Recorder : public Component {
public:
    explicit Recorder(std::string who) : Component("recorder"), who_(std::move(who)) {}
    void dispose() override { journal.push_back("recorder " + who_); }

private:
    std::string who_;
};

// A prefab with a body, a tween component and, when asked, prefabs of its own ("inner": [names]).
class Probe : public ComponentObject {
public:
    using ComponentObject::ComponentObject;
    // The parameters are optional, and anything but an object is ignored. The body has to exist
    // before the face or inner prefabs can be added to it.
    static std::shared_ptr<Probe> create(app::App& app, const engine::Json& params) {
        auto p = std::make_shared<Probe>(app);
        auto body = Body::create(*p);
        FluxTween::create(*p);
        body->addRectangle("face", 0, 0, 10, 10, {});
        // Inner probes are made without parameters, so they have none of their own. Their names
        // belong to this probe's body, not to the body that holds the probe.
        if (params.is_object() && params.contains("inner"))
            for (const auto& n : params["inner"])
                body->addPrefab<Probe>(n.get<std::string>());
        // The presence of the key counts, not its value.
        if (params.is_object() && params.contains("fixed")) p->allowsAnchorPoint = false;
        p->reset();
        return p;
    }
    // Writes its entry before the base class tears down the body, so a container appears in the
    // journal ahead of the prefabs inside it.
    void dispose() override {
        journal.push_back("dispose " + name);
        ComponentObject::dispose();
    }
};

// Runs the call and hands back the text of a ProgrammingError, or a marker when nothing was
// thrown. Other exceptions are not caught and fail the test.
std::string errorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const engine::ProgrammingError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(Body, MisuseRaisesTheFrameworksOwnTexts) {
    ComponentRun run;
    auto box = run.makeObject();
    Body& body = *box->body();
    body.addRectangle("taken", 0, 0, 5, 5, {});
    // Gives the sheet image case a sheet to take its frame from.
    ASSERT_TRUE(body.loadImageSheet("images/language/language"));
    // Each call is wrapped in a lambda so that it runs inside errorOf and not while the table is
    // built. Except for addImage, the clash text speaks of a Prefab whatever kind of child was
    // being added.
    struct Case {
        const char* what;
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {"image", [&] { body.addImage("taken", "images/language/song-select-background.jpg", 10, 10); },
         "Cannot add image. Name (taken) already in use"},
        {"rectangle", [&] { body.addRectangle("taken", 0, 0, 1, 1, {}); },
         "Cannot add Prefab. Name (taken) already in use"},
        {"sheet image", [&] { body.addSheetImage("taken", "bubble-da"); },
         "Cannot add Prefab. Name (taken) already in use"},
        {"prefab", [&] { body.addPrefab<Probe>("taken"); }, "Cannot add Prefab. Name (taken) already in use"},
        {"child", [&] { body.addChild("taken", engine::Rect::create(1, 1)); },
         "Cannot add Prefab. Name (taken) already in use"},
        {"anchored prefab",
         [&] {
             body.addPrefab<Probe>("fixedOne", {{"fixed", true}, {"anchorPoint", {0, 0}}});
         },
         "Prefab fixedOne does not allow AnchorPoint"},
        {"colour", [&] { body.addRectangle("pink", 0, 0, 1, 1, {.color = "pink"}); },
         "Unknown colour (pink)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf(c.call), c.text) << c.what;
    // The prefab was added before its anchor was refused.
    EXPECT_TRUE(body.hasChild("fixedOne"));
    // Only "taken" and "fixedOne" are on display, so the refused calls, the unknown colour among
    // them, left nothing behind.
    EXPECT_EQ(box->numChildren(), 2);
}

TEST(Body, SnapshotsRestoreThePlaceAndTheValuesSavedInThem) {
    ComponentRun run;
    auto o = ComponentObject::create(run.app());
    o->resetToSnapshot(); // none yet: nothing
    EXPECT_EQ(o->x, 0);

    o->x = 10, o->y = 20;
    o->setCustomValue("speed", 1);
    // First snapshot: place 10, 20 with speed 1. The second, below, holds 30, 40 with speed 2, and
    // the later speed of 3 is in neither.
    o->makeSnapshot();
    o->x = 30, o->y = 40;
    o->setCustomValue("speed", 2);
    o->makeSnapshot();
    o->setCustomValue("speed", 3);
    o->setCustomValue("added", "later");
    // A pending collision, to show that a reset empties the list.
    o->activeCollisions.push_back("wall");

    // Snapshots count from 1. Without an index the first one is used, and an index past the end,
    // here 5 of 2, falls back to the last.
    struct Case {
        std::optional<int> index;
        double x, y;
        int speed;
    } cases[] = {{5, 30, 40, 2}, {std::nullopt, 10, 20, 1}, {2, 30, 40, 2}, {1, 10, 20, 1}};
    for (const Case& c : cases) {
        // Moves the object off every saved place, so each round has to restore it.
        o->x = -1;
        o->resetToSnapshot(c.index);
        EXPECT_EQ(o->x, c.x);
        EXPECT_EQ(o->y, c.y);
        EXPECT_EQ(o->getCustomValue("speed"), c.speed);
        // A reset writes back the saved keys and leaves others alone: "added" was set after both
        // snapshots and survives each of them.
        EXPECT_EQ(o->getCustomValue("added"), "later");
        EXPECT_TRUE(o->activeCollisions.empty());
    }
    o->storePosition();
    ASSERT_TRUE(o->position);
    // The last case above restored the first snapshot, so the stored place is 10.
    EXPECT_EQ(o->position->x, 10);
}

TEST(Body, AMissingOrFalseCustomValueIsLoggedAndReadsFalse) {
    ComponentRun run;
    auto o = ComponentObject::create(run.app());
    o->setCustomValue("off", false);
    // Zero counts as a present value: it comes back as it is and is not logged, unlike false.
    o->setCustomValue("on", 0);
    EXPECT_EQ(o->getCustomValue("absent"), false);
    EXPECT_EQ(o->getCustomValue("off"), false);
    EXPECT_EQ(o->getCustomValue("on"), 0);
    EXPECT_EQ(run.logCount("\tKey:\tabsent\tdoes not exist.\t"), 1);
    EXPECT_EQ(run.logCount("\tKey:\toff\tdoes not exist.\t"), 1);
    // Two lines in total, so reading "on" logged nothing.
    EXPECT_EQ(run.logCount("component_object:"), 2);
}

TEST(Body, GuidsLieBetween10000And20000) {
    ComponentRun run;
    // A sample of 200 objects. Both bounds are allowed, and uniqueness is not asserted.
    for (int i = 0; i < 200; ++i) {
        auto o = ComponentObject::create(run.app());
        EXPECT_GE(o->guid, 10000);
        EXPECT_LE(o->guid, 20000);
    }
}

TEST(Body, ASecondComponentOfAnIdReplacesTheFirstWithoutDisposingIt) {
    ComponentRun run;
    // The journal is shared by the tests in this file, so each one that reads it empties it first.
    journal.clear();
    auto o = ComponentObject::create(run.app());
    auto first = std::make_shared<Recorder>("first");
    o->addComponent(first);
    o->addComponent(std::make_shared<Recorder>("second"));
    // Replacing drops the old component without a dispose call, so code that swaps a component
    // must dispose the old one itself if it needs cleaning up.
    EXPECT_TRUE(journal.empty());
    EXPECT_EQ(o->components().size(), 1u);
    o->dispose();
    EXPECT_EQ(journal, std::vector<std::string>{"recorder second"});
    EXPECT_TRUE(o->components().empty());
    EXPECT_TRUE(o->isDisposed);
    // After disposal the lookup gives null, so a caller that may hold a disposed object has to
    // check.
    EXPECT_EQ(o->body(), nullptr);
}

TEST(Body, EachNewChildGoesInFrontAndRemovedChildrenLeaveTheDisplay) {
    ComponentRun run;
    auto box = run.makeObject();
    Body& body = *box->body();
    auto back = body.addRectangle("back", 0, 0, 5, 5, {});
    auto bg = body.addImage("bg", "images/language/song-select-background.jpg", 709, 386,
                            {.anchorPoint = engine::Point{0, 1}});
    auto front = body.addRectangle("front", 3, 4, 5, 5, {.anchorPoint = engine::Point{1, 0}});
    ASSERT_TRUE(bg);
    // Display indices start at 1 and follow the order of adding; the highest is in front.
    EXPECT_EQ(box->indexOf(*back), 1);
    EXPECT_EQ(box->indexOf(*bg), 2);
    EXPECT_EQ(box->indexOf(*front), 3);
    EXPECT_EQ(bg->x, 0); // at the owner's origin until moved
    EXPECT_EQ(bg->anchorY, 1);
    EXPECT_EQ(front->x, 3);
    EXPECT_EQ(front->anchorX, 1);
    EXPECT_EQ(bg->name, "bg");
    EXPECT_EQ(body.kindOf("bg"), ChildKind::Image);
    // For a plain picture the source rectangle has the size passed to addImage.
    auto source = body.sourceRectOf("bg");
    ASSERT_TRUE(source);
    EXPECT_EQ(source->sourceWidth, 709);
    EXPECT_EQ(source->sourceHeight, 386);

    body.removeChild("bg");
    // Removing an unknown name does nothing.
    body.removeChild("nothing");
    EXPECT_FALSE(body.hasChild("bg"));
    EXPECT_EQ(body.getChild("bg"), nullptr);
    // The local pointer still owns the image; removal only took it out of the body and off the
    // display.
    EXPECT_EQ(bg->parent(), nullptr);
    EXPECT_EQ(box->numChildren(), 2);
}

TEST(Body, RectanglesTakeTheirFillInOrderAndANamedColourWins) {
    ComponentRun run;
    auto box = run.makeObject();
    Body& body = *box->body();
    engine::RadialGradient g{{1, 0, 0, 1}, {0, 0, 1, 1}};
    // The order of precedence is named colour, gradient, rgb, then the default grey. With a
    // gradient the fill stays grey and the rgb values go unused; with a name the gradient is not
    // set at all. Channels are divided by 255, so 51 becomes 0.2.
    struct Case {
        const char* name;
        ChildOptions options;
        engine::Color fill;
        bool gradient;
        double alpha;
    } cases[] = {
        {"plain", {}, {0.5f, 0.5f, 0.5f, 1}, false, 1},
        {"rgb", {.alpha = 0.25, .rgb = std::array<int, 3>{255, 0, 51}}, {1, 0, 0.2f, 1}, false, 0.25},
        {"gradient",
         {.radialGradient = g, .rgb = std::array<int, 3>{1, 2, 3}},
         {0.5f, 0.5f, 0.5f, 1},
         true,
         1},
        {"named",
         {.rgb = std::array<int, 3>{1, 2, 3}, .color = "orange"},
         {237 / 255.f, 145 / 255.f, 0, 1},
         false,
         1},
        {"named over gradient",
         {.radialGradient = g, .color = "blue"},
         {9 / 255.f, 131 / 255.f, 1, 1},
         false,
         1},
    };
    for (const Case& c : cases) {
        auto r = body.addRectangle(c.name, 1, 2, 30, 20, c.options);
        // The channels are floats made by division, so they are compared with a tolerance.
        EXPECT_NEAR(r->fill.r, c.fill.r, 1e-6) << c.name;
        EXPECT_NEAR(r->fill.g, c.fill.g, 1e-6) << c.name;
        EXPECT_NEAR(r->fill.b, c.fill.b, 1e-6) << c.name;
        EXPECT_EQ(r->gradient.has_value(), c.gradient) << c.name;
        EXPECT_EQ(r->alpha, c.alpha) << c.name;
        EXPECT_EQ(body.kindOf(c.name), ChildKind::Rectangle);
    }
    // One log line for each of the five rectangles.
    EXPECT_EQ(run.logCount("body:"), 5);
    EXPECT_EQ(run.logCount("\tRECT\t"), 5);
    // These names must all be accepted; an unknown one raises an error, as "pink" does in the
    // misuse test.
    for (const char* name : {"black", "grey", "orange", "green", "blue", "darkgrey", "white"})
        EXPECT_NO_THROW(namedColour(name)) << name;
    EXPECT_NEAR(namedColour("darkgrey").r, 88 / 255.0, 1e-6);
}

TEST(Body, SheetsLoadOnceAndAFrameComesFromTheFirstSheetThatKnowsIt) {
    TempAssets assets;
    // The two sheets have frames of different widths, so the width of an image tells which sheet
    // it came from.
    assets.writeSheet("images/a", 10, 12, {"shared", "onlyA"});
    assets.writeSheet("images/b", 20, 22, {"onlyB", "shared"});
    ComponentRun run(assets.dir());
    auto box = run.makeObject();
    Body& body = *box->body();

    EXPECT_TRUE(body.loadImageSheet("images/a"));
    // False here means already loaded, and the log below shows that no second load took place.
    EXPECT_FALSE(body.loadImageSheet("images/a"));
    EXPECT_TRUE(body.loadImageSheet("images/b"));
    EXPECT_EQ(body.loadedSheetCount(), 2u);
    EXPECT_EQ(run.logCount("\tImageSheet loaded:\timages/a\t"), 1);

    // Both sheets know "shared", and images/a was loaded first, so its width of 10 wins even
    // though images/b lists the name as well.
    struct Case {
        const char* frame;
        double width;
    } cases[] = {{"shared", 10}, {"onlyA", 10}, {"onlyB", 20}};
    for (const Case& c : cases) {
        auto img =
            body.addSheetImage(c.frame, c.frame, {.anchorPoint = engine::Point{0, 0}, .alpha = 0.5, .x = 7});
        ASSERT_TRUE(img) << c.frame;
        EXPECT_EQ(img->width(), c.width) << c.frame;
        EXPECT_EQ(img->alpha, 0.5);
        EXPECT_EQ(img->x, 7);
        EXPECT_EQ(img->y, 0);
        EXPECT_EQ(img->anchorX, 0);
        EXPECT_EQ(body.sourceRectOf(c.frame)->sourceWidth, c.width);
    }
    // An unknown frame is not an error for the caller: the result is null, a line is logged and
    // the name stays free. Callers have to check the pointer.
    EXPECT_EQ(body.addSheetImage("ghost", "ghost"), nullptr);
    EXPECT_EQ(run.logCount("\tERROR could not find: \tghost\t"), 1);
    EXPECT_FALSE(body.hasChild("ghost"));

    // Forgetting a sheet keeps what was made from it.
    body.removeImageSheet("images/a");
    EXPECT_EQ(run.logCount("\tImageSheet removed:\timages/a\t"), 1);
    EXPECT_TRUE(body.hasChild("onlyA"));
    // With images/a forgotten, images/b is now the first sheet that knows "shared", hence 20.
    EXPECT_EQ(body.addSheetImage("again", "shared")->width(), 20);
    body.disposeImageSheets();
    EXPECT_EQ(body.loadedSheetCount(), 0u);
    // A forgotten sheet can be loaded afresh, and the call reports true again.
    EXPECT_TRUE(body.loadImageSheet("images/a"));
}

TEST(Body, TrimmedFramesCarryTheirOwnSourceRectangle) {
    TempAssets assets;
    // One 8 x 6 frame cut from a 12 x 10 original at offset 2, 3. The trimmed margins are 2 on the
    // left and right (12 - 2 - 8), 3 at the top and 1 at the bottom (10 - 3 - 6). The frame index
    // maps a name to a frame number counted from 1.
    const engine::Json module = {{"sheet",
                                  {{"frames",
                                    {{{"x", 0},
                                      {"y", 0},
                                      {"width", 8},
                                      {"height", 6},
                                      {"sourceX", 2},
                                      {"sourceY", 3},
                                      {"sourceWidth", 12},
                                      {"sourceHeight", 10}}}},
                                   {"sheetContentWidth", 8},
                                   {"sheetContentHeight", 6}}},
                                 {"frameIndex", {{"trim", 1}}}};
    // The description and the picture share one base path, which is the name passed to
    // loadImageSheet.
    assets.writeText("images/t.json", module.dump());
    assets.writePicture("images/t.png", 8, 6);
    ComponentRun run(assets.dir());
    auto box = run.makeObject();
    Body& body = *box->body();
    ASSERT_TRUE(body.loadImageSheet("images/t"));
    ASSERT_TRUE(body.addSheetImage("t", "trim"));
    const SourceRect s = *body.sourceRectOf("t");
    EXPECT_EQ(s.sourceX, 2);
    EXPECT_EQ(s.sourceY, 3);
    EXPECT_EQ(s.sourceWidth, 12);
    EXPECT_EQ(s.sourceHeight, 10);
}

TEST(Body, DisposingAContainerDisposesEveryNestedPrefabOnceAndThenItself) {
    ComponentRun run;
    journal.clear();
    auto box = run.makeObject();
    // Attached to the body and not to the box, to see when a body disposes its own components.
    box->body()->addComponent(std::make_shared<Recorder>("of the box's body"));
    auto a = box->body()->addPrefab<Probe>("a", {{"inner", {"a1", "a2"}}});
    // Only x is given, so y stays 0. The anchor also switches on anchorChildren, as it does for a
    // group.
    auto b = box->body()->addPrefab<Probe>("b", {{"position", {{"x", 5}}}, {"anchorPoint", {0, 1}}});
    auto a1 = a->body()->getChildAs<Probe>("a1");
    ASSERT_TRUE(a1);
    EXPECT_EQ(b->x, 5);
    EXPECT_EQ(b->y, 0);
    EXPECT_TRUE(b->anchorChildren);
    EXPECT_EQ(b->anchorY, 1);
    EXPECT_TRUE(a->isPrefab);
    EXPECT_EQ(a->parentBody.lock(), box->body());
    // Held weakly so that the test does not keep the body alive. The prefab a1 itself is still
    // held, so the expiry checked below shows that it let go of its body.
    const std::weak_ptr<Body> innerBody = a1->body();

    box->dispose();
    // Last added first; a prefab's own prefabs go inside its disposal; the body's sub-components last.
    EXPECT_EQ(journal, (std::vector<std::string>{"dispose b", "dispose a", "dispose a2", "dispose a1",
                                                 "recorder of the box's body"}));
    // The local pointers keep the prefabs alive, so their state after disposal can be read.
    for (const auto& p : {a, b, a1}) {
        EXPECT_TRUE(p->isDisposed);
        EXPECT_TRUE(p->components().empty());
        EXPECT_EQ(p->parent(), nullptr);
        EXPECT_EQ(p->parentBody.lock(), nullptr);
        EXPECT_EQ(p->numChildren(), 0); // its body removed its own pictures
    }
    EXPECT_TRUE(innerBody.expired());
    EXPECT_TRUE(box->isDisposed);
    EXPECT_EQ(box->parent(), nullptr);
    // Zero lies outside the range of live guids, 10000 to 20000.
    EXPECT_EQ(box->guid, 0);
    box->dispose(); // twice: nothing more
    EXPECT_EQ(journal.size(), 5u);
}

TEST(Body, APrefabDisposedDirectlyFreesItsNameInTheParentBody) {
    ComponentRun run;
    journal.clear();
    auto box = run.makeObject();
    auto a = box->body()->addPrefab<Probe>("a");
    // Disposal starts at the prefab here, so it has to reach back to the body that holds it and
    // clear its entry there. Otherwise adding "a" again would be refused as a name in use.
    a->dispose();
    EXPECT_FALSE(box->body()->hasChild("a"));
    EXPECT_EQ(box->numChildren(), 0);
    auto again = box->body()->addPrefab<Probe>("a");
    EXPECT_EQ(box->body()->getChild("a"), again);
    box->dispose();
    // One entry for each of the two prefabs named "a": disposing the box does not dispose the
    // first one again.
    EXPECT_EQ(journal, (std::vector<std::string>{"dispose a", "dispose a"}));
}
