// SPDX-License-Identifier: GPL-3.0-or-later
// The pictures of a screen go with it: after a walk through the menus and every game, back on
// home, every picture read from a file that is still held is one that the display tree shows (home's
// or the HUD's, shown or hidden). Nothing else, no service and no cache, keeps a picture of a
// screen that has gone, in memory or as a texture. And of those the tree holds, only what the
// settled screen draws keeps its texture or pixels.
#include "engine/render/draw_list.h"
#include "engine/render/picture_slot.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>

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

// A runner as the window's: each frame runs the draw list and makes a texture of every picture it
// draws that has none, letting the pixels of a file go (no thread: deterministic).
class CountingRunner : public engine::FramePainter {
public:
    void record(const engine::Group& stage, const engine::VideoView& video,
                const engine::ScreenMetrics& metrics) override {
        list_.readyHiddenPictures([&](const engine::Bitmap& b) { upload(b); });
        list_.record(stage, video, metrics, true);
        drawn_.clear();
        for (const engine::render::Command& c : list_.commands())
            if (c.bitmap && c.op != engine::render::Op::MaskBegin) {
                drawn_.insert(c.bitmap);
                upload(*c.bitmap);
            }
    }
    std::shared_ptr<engine::Bitmap> paint() override { return nullptr; }

    const std::set<const engine::Bitmap*>& drawn() const { return drawn_; }
    // Uploads by picture, since the last call.
    std::map<std::string, int> takeUploads() { return std::exchange(uploads_, {}); }
    std::set<std::string> everUploaded() const { return everUploaded_; }

private:
    struct Textures : engine::render::RunnerTextures {
        explicit Textures(std::weak_ptr<int>) {}
    };
    void upload(const engine::Bitmap& b) {
        if (engine::render::onGpu(b, token_, false)) return;
        engine::render::PictureSlot& slot = engine::render::pictureSlot(b);
        engine::render::claimTextures<Textures>(slot, token_);
        b.pixels();
        slot.colorOnGpu = b.generation;
        b.releasePixels();
        ++uploads_[b.path];
        everUploaded_.insert(b.path);
    }

    std::shared_ptr<int> token_ = std::make_shared<int>(0);
    engine::render::DrawList list_{{.decodeAhead = false}, token_};
    std::set<const engine::Bitmap*> drawn_;
    std::map<std::string, int> uploads_;
    std::set<std::string> everUploaded_;
};

class ScreenPicturesTest : public testing_support::PackTest {
protected:
    AppOptions options(std::shared_ptr<CountingRunner> runner = nullptr) {
        AppOptions o;
        o.language = "dk";
        o.assetDir = testing_support::packDir();
        o.seed = 7;
        o.screen.painter = std::move(runner);
        return o;
    }
    // Home after its splash, as a child first finds it.
    void toHome(AppRun& run) {
        run.advance(3000);
        run.tap(240, 160); // closes the splash
        run.advance(11000);
        ASSERT_EQ(run.rt().scenes().currentName(), "home");
    }
    // The menus and every game, and back home (the places of the window tour).
    void tourAndBackHome(AppRun& run) {
        run.tap(240, 160); // the carousel
        run.advance(1500);
        run.tap(240, 140); // the middle poster's game selection
        run.advance(1500);
        // Each game button, and back into the game selection.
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
        back(run, 6000); // home, settled
        ASSERT_EQ(run.rt().scenes().currentName(), "home");
    }
};

TEST_F(ScreenPicturesTest, BackOnHomeAfterEveryScreenNoPictureOfAGoneScreenIsHeld) {
    AppRun run(options());
    toHome(run);
    EXPECT_EQ(heldOutsideTheTree(run), std::set<std::string>{});
    const std::size_t onFirstHome = run.rt().images().inUse().size();
    tourAndBackHome(run);
    EXPECT_EQ(heldOutsideTheTree(run), std::set<std::string>{});
    // Home's own and the HUD's, as on the first visit, and nothing more.
    EXPECT_LE(run.rt().images().inUse().size(), onFirstHome);
}

// The HUD's characters speak on the screens of the tour and are off screen on home: their sheets,
// drawn during the tour, hold neither a texture nor pixels on home again.
TEST_F(ScreenPicturesTest, BackOnHomeOnlyWhatItDrawsHoldsATextureOrPixels) {
    auto runner = std::make_shared<CountingRunner>();
    AppRun run(options(runner));
    toHome(run);
    tourAndBackHome(run);
    std::set<std::string> drawnBefore, ready;
    for (const auto& picture : run.rt().images().inUse()) {
        if (runner->drawn().contains(picture.get())) continue;
        if (runner->everUploaded().contains(picture->path)) drawnBefore.insert(picture->path);
        if (engine::render::pictureSlot(*picture).textures || picture->hasPixels())
            ready.insert(picture->path);
    }
    EXPECT_FALSE(drawnBefore.empty()) << "no picture of the tree was drawn on the tour and not on home";
    EXPECT_EQ(ready, std::set<std::string>{});
}

// What a screen keeps drawing is uploaded once: the screen settling lets nothing go that it shows,
// neither on the first visit nor on home again.
TEST_F(ScreenPicturesTest, WhatASettledScreenDrawsIsUploadedOnce) {
    auto runner = std::make_shared<CountingRunner>();
    AppRun run(options(runner));
    toHome(run);
    for (const auto& [path, uploads] : runner->takeUploads())
        EXPECT_EQ(uploads, 1) << path;
    run.advance(10000);
    EXPECT_EQ(runner->takeUploads(), (std::map<std::string, int>{}));
    tourAndBackHome(run);
    runner->takeUploads();
    run.advance(10000);
    EXPECT_EQ(runner->takeUploads(), (std::map<std::string, int>{}));
}

} // namespace
