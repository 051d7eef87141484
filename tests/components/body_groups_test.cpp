// SPDX-License-Identifier: GPL-3.0-or-later
// The body's groups and the operations that add into them, masks by resolution suffix, sprites,
// visibility, moving a child in front, ordering by scale, the holding group and the debug aids.
#include "tests/components/component_fixture.h"

#include "app/frame/utilities.h"
#include "engine/errors.h"

#include <gtest/gtest.h>

using namespace app::components;
using component_testing::ComponentRun;
using component_testing::TempAssets;

namespace {

// A small prefab for tests that need a child with a body of its own: one rectangle named "dot" and
// a tween component. The disposal count is static, so it is shared by all leaves and lives on
// between tests.
class Leaf : public ComponentObject {
public:
    using ComponentObject::ComponentObject;
    static std::shared_ptr<Leaf> create(app::App& app, const engine::Json&) {
        auto p = std::make_shared<Leaf>(app);
        Body::create(*p)->addRectangle("dot", 0, 0, 2, 2, {});
        FluxTween::create(*p);
        return p;
    }
    // Counts calls, not objects: a second dispose of the same leaf would raise the number too, so
    // an expected count also catches double disposal.
    void dispose() override {
        ++disposals;
        ComponentObject::dispose();
    }
    static inline int disposals = 0;
};

// Turns the exception into its text so that a test can compare it. Without a throw it returns a
// marker that matches no real message, and other exception types pass through to the test runner.
std::string moveAboveError(Body& body, const std::string& name) {
    try {
        body.moveChildAbove(name);
    } catch (const engine::ProgrammingError& e) {
        return e.what();
    }
    return "(no error)";
}

} // namespace

TEST(BodyGroups, AGroupIsMadeOnceAndIsAChildOfItsOwnName) {
    ComponentRun run;
    auto box = run.makeObject();
    Body& body = *box->body();
    auto g = body.getGroup("layer");
    EXPECT_EQ(body.getGroup("layer"), g);
    EXPECT_EQ(body.getGroups().size(), 1u);
    EXPECT_EQ(body.getChild("layer"), g);
    EXPECT_EQ(body.kindOf("layer"), ChildKind::Group);
    EXPECT_EQ(g->name, "layer");
    EXPECT_EQ(g->parent(), box.get());
    // The repeated lookups above inserted the group only once.
    EXPECT_EQ(box->numChildren(), 1);

    // Adding into a group that does not exist yet makes it.
    auto [into, image] =
        body.addImageToGroup("fresh", "pic", "images/language/song-select-background.jpg", 20, 10);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->parent(), into.get());
    EXPECT_EQ(body.getGroup("fresh"), into);
    auto [same, rect] = body.addRectangleToGroup("fresh", "r", 1, 2, 3, 4, {});
    EXPECT_EQ(same, into);
    EXPECT_EQ(rect->parent(), into.get());
    // "layer" already sits directly in the box; here it is put under "outer", which is made on the
    // way.
    auto [outer, inner] = body.addGroupToGroup("outer", "layer");
    EXPECT_EQ(inner->parent(), outer.get());

    body.setGroupAnchorPoint("outer", 0, 1);
    EXPECT_TRUE(outer->anchorChildren);
    EXPECT_EQ(outer->anchorY, 1);

    // The body now knows three groups (layer, fresh, outer) and two pictures (pic, r). An empty
    // pattern matches all five, "er" is found in layer and outer, and "p" only in pic. The
    // children count includes the groups.
    struct Case {
        const char* pattern;
        std::size_t groups, children;
    } cases[] = {{"", 3, 5}, {"fresh", 1, 1}, {"er", 2, 2}, {"p", 0, 1}, {"nothing", 0, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(body.getGroups(c.pattern).size(), c.groups) << c.pattern;
        EXPECT_EQ(body.getChildren(c.pattern).size(), c.children) << c.pattern;
    }
}

TEST(BodyGroups, RemovingAGroupDisposesItsPrefabsAndFreesTheirNames) {
    ComponentRun run;
    // Other tests in the same process may have disposed leaves already.
    Leaf::disposals = 0;
    auto box = run.makeObject();
    Body& body = *box->body();
    auto [g, leaf] = body.addPrefabToGroup<Leaf>("g", "leaf");
    body.addRectangleToGroup("g", "r", 0, 0, 1, 1, {});
    body.addGroupToGroup("g", "sub");
    body.addRectangleToGroup("sub", "deep", 0, 0, 1, 1, {});
    EXPECT_EQ(leaf->parent(), g.get());

    // Removal goes down through nested groups, so "deep" must vanish although it was added to
    // "sub". The local pointers keep the leaf and the group alive for the checks that follow.
    body.removeGroup("g");
    EXPECT_EQ(Leaf::disposals, 1);
    EXPECT_TRUE(leaf->isDisposed);
    for (const char* gone : {"g", "leaf", "r", "sub", "deep"})
        EXPECT_FALSE(body.hasChild(gone)) << gone;
    EXPECT_TRUE(body.getGroups().empty());
    EXPECT_EQ(g->parent(), nullptr);
    EXPECT_EQ(box->numChildren(), 0);
    body.addPrefabToGroup<Leaf>("g", "leaf"); // the names are free again
    // An unknown group name is accepted quietly.
    body.removeGroup("nothing");

    body.addRectangle("loose", 0, 0, 1, 1, {});
    body.disposeChildrenAndGroups();
    // One disposal came from removeGroup and one from the leaf added again under the freed name.
    EXPECT_EQ(Leaf::disposals, 2);
    EXPECT_EQ(box->numChildren(), 0);
    EXPECT_TRUE(body.childNames().empty());
    body.addRectangle("loose", 0, 0, 1, 1, {}); // still usable
    EXPECT_TRUE(body.hasChild("loose"));
}

TEST(BodyGroups, OrderingByScaleBringsTheLargestToTheFrontUntilTheBodyGoes) {
    ComponentRun run;
    auto box = run.makeObject();
    const std::shared_ptr<Body> kept = box->body(); // looked at after its disposal
    Body& body = *kept;
    auto [g, a] = body.addRectangleToGroup("fish", "a", 0, 0, 1, 1, {});
    auto b = body.addRectangleToGroup("fish", "b", 0, 0, 1, 1, {}).second;
    auto c = body.addRectangleToGroup("fish", "c", 0, 0, 1, 1, {}).second;
    // The children were added in the order a, b, c, so this first ordering leaves them where they
    // are. Indices start at 1 and the highest is in front.
    a->xScale = 0.5, b->xScale = 1, c->xScale = 2;
    body.enableOrdering("fish", "scale");
    // Enabling the same ordering twice must be harmless.
    body.enableOrdering("fish", "scale");
    run.frames(1);
    EXPECT_EQ(g->indexOf(*c), 3);
    a->xScale = 3; // grows past its siblings
    // A new scale alone moves nothing; the order changes when the next frame runs. Then the scales
    // 1, 2, 3 give b, c, a, which puts a at 3 and b at 1.
    EXPECT_EQ(g->indexOf(*a), 1);
    run.frames(1);
    EXPECT_EQ(g->indexOf(*a), 3);
    EXPECT_EQ(g->indexOf(*b), 1);

    box->dispose();
    EXPECT_FALSE(body.orderingEnabled());
}

TEST(BodyGroups, MoveChildAboveRaisesItOutOfItsGroupOrNamesTheMissingChild) {
    ComponentRun run;
    auto box = run.makeObject();
    Body& body = *box->body();
    auto r = body.addRectangleToGroup("g", "r", 0, 0, 1, 1, {}).second;
    body.addRectangle("top", 0, 0, 1, 1, {});
    body.moveChildAbove("r");
    EXPECT_EQ(r->parent(), box.get());
    // Indices start at 1, so the frontmost child has an index equal to the child count. That
    // places r in front of "top", which was added later.
    EXPECT_EQ(box->indexOf(*r), box->numChildren());
    EXPECT_EQ(moveAboveError(body, "ghost"), "Child with name (ghost) not found in body:moveChildAbove()");
}

TEST(BodyGroups, VisibilityHelpersHideWhatTheirNamesSay) {
    ComponentRun run;
    auto box = run.makeObject();
    Body& body = *box->body();
    auto img = body.addRectangleToGroup("g", "img", 0, 0, 1, 1, {}).second;
    auto leaf = body.addPrefabToGroup<Leaf>("g", "leaf").second;
    auto [outer, inner] = body.addGroupToGroup("g", "inner");
    auto deep = body.addRectangleToGroup("inner", "deep", 0, 0, 1, 1, {}).second;

    // Works one level deep and passes over nested groups: the picture and the prefab are hidden,
    // while "inner" and its contents stay as they were.
    body.hideChildrenOf({"g"});
    EXPECT_FALSE(img->isVisible);
    EXPECT_FALSE(leaf->isVisible);
    EXPECT_TRUE(inner->isVisible);
    EXPECT_TRUE(deep->isVisible);

    // Shown again so that the recursive call below has to hide them itself.
    body.showChild("img");
    body.showChild("leaf");
    body.hideChildrenOfRecursive({"g"});
    EXPECT_FALSE(img->isVisible);
    EXPECT_FALSE(deep->isVisible);
    // The recursive form reaches the contents of nested groups but leaves the group objects' own
    // flags alone.
    EXPECT_TRUE(inner->isVisible);
    EXPECT_TRUE(leaf->body()->getChild("dot")->isVisible); // a prefab's own pictures are not this body's

    body.hideChild("inner");
    EXPECT_FALSE(inner->isVisible);
    // A name the body does not know is ignored.
    body.hideChild("ghost");
    body.hideAllChildren();
    for (const auto& name : body.childNames())
        EXPECT_FALSE(body.getChild(name)->isVisible) << name;

    // The child keeps its name in the body but is moved under an invisible parent on the stage, so
    // it is not drawn whatever its own flag says.
    body.vanishChild("img");
    ASSERT_NE(img->parent(), nullptr);
    EXPECT_FALSE(img->parent()->isVisible);
    EXPECT_EQ(body.getChild("img"), img);
    EXPECT_EQ(img->parent()->parent(), &run.rt().stage());
}

TEST(BodyGroups, MasksComeFromTheFileOfTheResolutionSuffix) {
    // The scale is the inverse of the suffix number, so "@4" gives 1/4 = 0.25, with or without the
    // x. A suffix that is not known, such as "@3", falls back to the plain file at scale 1.
    struct Case {
        const char* suffix;
        const char* file;
        double scale;
    } cases[] = {{"@4x", "m@4x.png", 0.25}, {"@4", "m@4.png", 0.25}, {"@2x", "m@2x.png", 0.5},
                 {"@2", "m@2.png", 0.5},    {"", "m.png", 1},        {"@3", "m.png", 1}};
    for (const Case& c : cases) {
        const MaskFile m = maskFileFor("m", c.suffix);
        EXPECT_EQ(m.file, c.file) << c.suffix;
        EXPECT_EQ(m.scale, c.scale) << c.suffix;
    }

    TempAssets assets;
    for (const char* f : {"images/m.png", "images/m@2.png", "images/m@4.png"})
        assets.writePicture(f, 8, 8);
    // Declared after the assets, so it is destroyed before them.
    ComponentRun run(assets.dir());
    auto box = run.makeObject();
    Body& body = *box->body();
    // Worked out from the app's own suffix, so the expectations hold at whichever resolution the
    // run uses.
    const double screenScale = maskFileFor("m", app::getContentScalingSuffix(run.app())).scale;

    auto g = body.addMaskToGroup("clip", "images/m", {.x = 3});
    EXPECT_TRUE(g->mask);
    EXPECT_TRUE(body.hasMask("clip"));
    EXPECT_EQ(body.initialMaskScale("clip"), screenScale);
    EXPECT_EQ(g->maskScaleX, screenScale);
    EXPECT_EQ(g->maskX, 3);

    auto r = body.addRectangle("r", 0, 0, 8, 8, {});
    // A suffix given in the options replaces the screen's, hence 0.25 across. An explicit vertical
    // scale wins over the one derived from the suffix, hence 0.7 down.
    body.addMaskToImage("r", "images/m", {.y = 2, .imageSuffix = "@4", .maskScaleY = 0.7});
    EXPECT_TRUE(r->mask);
    EXPECT_EQ(r->maskScaleX, 0.25);
    EXPECT_EQ(r->maskScaleY, 0.7);
    EXPECT_EQ(r->maskY, 2);
    EXPECT_TRUE(body.hasMask("r"));
    body.removeMask("r");
    EXPECT_FALSE(r->mask);
    EXPECT_FALSE(body.hasMask("r"));
}

TEST(BodyGroups, SpritesNeedTheirSheetLoaded) {
    TempAssets assets;
    assets.writeSheet("images/s", 10, 10, {"f1", "f2", "f3"});
    ComponentRun run(assets.dir());
    auto box = run.makeObject();
    Body& body = *box->body();
    // The failed attempt must not reserve the name "s", which is used again below.
    EXPECT_THROW(body.addSprite("s", "images/s", {{"run", 1, 3, 300, 0}}), engine::ProgrammingError);
    ASSERT_TRUE(body.loadImageSheet("images/s"));
    auto [g, sprite] = body.addSpriteToGroup("g", "s", "images/s", {{"run", 1, 3, 300, 0}});
    EXPECT_EQ(body.kindOf("s"), ChildKind::Sprite);
    EXPECT_EQ(sprite->parent(), g.get());
    // The sequence is current without a call to select it.
    EXPECT_EQ(sprite->sequence(), "run");
}

TEST(BodyGroups, DebugAidsDrawOverTheContent) {
    ComponentRun run;
    auto box = run.makeObject();
    Body& body = *box->body();
    body.addRectangle("wide", 0, 0, 40, 20, {});
    body.showBoundingBoxes();
    // The frame is an ordinary child of the body under the name "box". Its width of 40 comes from
    // "wide", the only content so far.
    auto frame = body.getChildAs<engine::Rect>("box");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->width(), 40);
    EXPECT_EQ(frame->alpha, 0.5);

    body.addRectangleToGroup("g", "a", 0, 0, 8, 8, {});
    body.addRectangleToGroup("g", "b", 20, 0, 8, 8, {});
    body.groupShowCenter("g");
    // Two squares and the centre marker, which is itself a child of the group.
    EXPECT_EQ(body.getGroup("g")->numChildren(), 3);
    body.debug("g");
    engine::Group& stage = run.rt().stage();
    // The debug layer is the stage's last child, and so in front of everything else there.
    auto layer = std::dynamic_pointer_cast<engine::Group>(stage.child(stage.numChildren()));
    ASSERT_TRUE(layer);
    EXPECT_EQ(layer->numChildren(), 4 * (1 + 3)); // the group and each of its children
    body.showBoundingBox("a");
    // The sixteen earlier pieces stay: debug drawing piles up in the same layer.
    EXPECT_EQ(layer->numChildren(), 16 + 1); // one 8 x 8 square
}
