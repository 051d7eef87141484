// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of a screen go with it: after a walk through the menus and every game, back on
// home, every picture read from a file that is still held is one that the display tree shows (home's
// or the HUD's, shown or hidden). Nothing else, no service and no cache, keeps a picture of a
// screen that has gone, in memory or as a texture.
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

namespace {

using app_testing::AppOptions;
using app_testing::AppRun;

// Every picture an object of the tree uses: its own, its sheet's, its mask.
void picturesIn(const engine::DisplayObject& object, std::set<const engine::Bitmap*>& out) {
    if (object.mask) out.insert(object.mask.get());
    if (object.kind() == engine::DisplayKind::Image || object.kind() == engine::DisplayKind::Sprite) {
        const auto& image = static_cast<const engine::Image&>(object);
        if (image.bitmap()) out.insert(image.bitmap().get());
        if (image.sheet() && image.sheet()->bitmap) out.insert(image.sheet()->bitmap.get());
    }
    if (object.kind() == engine::DisplayKind::Group)
        for (const auto& child : static_cast<const engine::Group&>(object).children())
            picturesIn(*child, out);
}

// The pictures held outside the tree, by name.
std::set<std::string> heldOutsideTheTree(AppRun& run) {
    std::set<const engine::Bitmap*> shown;
    picturesIn(run.rt().stage(), shown);
    std::set<std::string> out;
    for (const auto& picture : run.rt().images().inUse())
        if (!shown.contains(picture.get())) out.insert(picture->path);
    return out;
}

void back(AppRun& run, double thenMs) {
    run.rt().inject(engine::KeyInput{{"back", "down"}});
    run.frames(1);
    run.rt().inject(engine::KeyInput{{"back", "up"}});
    run.advance(thenMs);
}

class ScreenPicturesTest : public testing_support::PackTest {};

TEST_F(ScreenPicturesTest, BackOnHomeAfterEveryScreenNoPictureOfAGoneScreenIsHeld) {
    AppOptions o;
    o.language = "dk";
    o.assetDir = testing_support::packDir();
    o.seed = 7;
    AppRun run(o);
    run.advance(3000);
    run.tap(240, 160); // closes the splash
    run.advance(11000);
    ASSERT_EQ(run.rt().scenes().currentName(), "home");
    EXPECT_EQ(heldOutsideTheTree(run), std::set<std::string>{});
    const std::size_t onFirstHome = run.rt().images().inUse().size();

    run.tap(240, 160); // the carousel
    run.advance(1500);
    run.tap(240, 140); // the middle poster's game selection
    run.advance(1500);
    // Each game button, and back into the game selection (the places of the window tour).
    struct Game {
        double x, y, playMs;
    };
    for (const Game& g :
         {Game{375, 50, 3000}, Game{80, 145, 6000}, Game{340, 220, 6500}, Game{400, 140, 5600}}) {
        SCOPED_TRACE(std::to_string(g.x) + ", " + std::to_string(g.y));
        run.tap(g.x, g.y);
        run.advance(g.playMs);
        EXPECT_NE(run.rt().scenes().currentName(), "package_select") << "no game started";
        back(run, 1500);
    }
    back(run, 1000); // the carousel
    back(run, 6000); // home
    ASSERT_EQ(run.rt().scenes().currentName(), "home");
    EXPECT_EQ(heldOutsideTheTree(run), std::set<std::string>{});
    // Home's own and the HUD's, as on the first visit, and nothing more.
    EXPECT_LE(run.rt().images().inUse().size(), onFirstHome);
}

} // namespace
