// SPDX-License-Identifier: GPL-3.0-or-later
// The global helpers: tables, text, math, display helpers and scaled assets.
#include "app/frame/utilities.h"
#include "tests/app/app_fixture.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

using namespace app;
using app_testing::AppOptions;
using app_testing::AppRun;

TEST(Utilities, NonRepeatingRandomNeverRepeatsItsLastValueForAKey) {
    AppRun run;
    int last = nonRepeatingRandom(run.app(), 1, 2, "memory_idle");
    for (int i = 0; i < 20; ++i) {
        const int v = nonRepeatingRandom(run.app(), 1, 2, "memory_idle");
        EXPECT_NE(v, last); // so it alternates 1, 2, 1, 2 ...
        last = v;
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(nonRepeatingRandom(run.app(), 3, 3, "jigsaw_wrong"), 3);
}

TEST(Utilities, NonRepeatingRandomKeepsOneMemoryPerKeyAcrossScenes) {
    AppRun run;
    run.frames(1);
    // Two keys that only ever give 5 or 6: a key's first draw is free, so over many pairs the same
    // value must come twice in a row across the two keys.
    bool sameAcrossKeys = false;
    int a = nonRepeatingRandom(run.app(), 5, 6, "shapes_correct");
    gotoScene(run.app(), "SceneLanguage"); // the memory survives scene changes
    for (int i = 0; i < 40 && !sameAcrossKeys; ++i) {
        const int b = nonRepeatingRandom(run.app(), 5, 6, "key" + std::to_string(i));
        sameAcrossKeys = a == b;
        const int next = nonRepeatingRandom(run.app(), 5, 6, "shapes_correct");
        EXPECT_NE(next, a);
        a = next;
    }
    EXPECT_TRUE(sameAcrossKeys);
}

TEST(Utilities, ContentScalingFollowsTheScreensPixelsPerPoint) {
    struct Case {
        int width, height; // pixels
        double contentScale;
        int factor;
        const char* suffix;
    } cases[] = {
        {1024, 768, 0.469, 2, "@2"},  // 2.13 pixels per point
        {2048, 1536, 0.234, 4, "@4"}, // 4.27
        {960, 640, 0.5, 2, "@2"},     // exactly 2
        {720, 480, 0.667, 1, ""},     // 1.5
    };
    for (const Case& c : cases) {
        AppRun run(AppOptions{.screen = {.width = c.width, .height = c.height}});
        EXPECT_NEAR(run.rt().screen().contentScale(), c.contentScale, 0.001);
        EXPECT_EQ(getContentScaling(run.app()), c.factor) << c.width;
        EXPECT_EQ(getContentScalingSuffix(run.app()), c.suffix);
    }
    EXPECT_EQ(contentScalingFor(0.6, 0.25), 4); // either axis decides
}

TEST(Utilities, TableHelpers) {
    const std::vector<int> list = {1, 2, 3};
    EXPECT_TRUE(contains(list, 2));
    EXPECT_FALSE(contains(list, 7));
    EXPECT_TRUE(contains(list, 4, [](int entry, int v) { return entry + 1 == v; }));

    std::map<std::string, int> record = {{"b", 2}, {"c", 3}, {"a", 1}};
    std::vector<std::pair<std::string, int>> ascending = {{"a", 1}, {"b", 2}, {"c", 3}};
    EXPECT_EQ(sorted_pairs(record), ascending);
    auto byValueDown = [](const auto& r, const std::string& x, const std::string& y) {
        return r.at(x) > r.at(y);
    };
    std::vector<std::pair<std::string, int>> descending = {{"c", 3}, {"b", 2}, {"a", 1}};
    EXPECT_EQ(sorted_pairs(record, byValueDown), descending);
}

TEST(Utilities, ShuffleDrawsFromTheAppsSeededGenerator) {
    auto shuffled = [](unsigned seed) {
        AppRun run(AppOptions{.seed = seed});
        run.frames(1);
        std::vector<int> list = {1, 2, 3, 4, 5, 6, 7, 8};
        EXPECT_EQ(&shuffle(run.app(), list), &list);
        return list;
    };
    const auto a = shuffled(1), b = shuffled(1);
    EXPECT_EQ(a, b); // a seed replays a run
    auto sorted = a;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    std::vector<int> one = {9}, none;
    AppRun run;
    EXPECT_EQ(shuffle(run.app(), one), std::vector<int>{9});
    EXPECT_TRUE(shuffle(run.app(), none).empty());
}

TEST(Utilities, TextAndMathHelpers) {
    EXPECT_TRUE(endsWith("abc", ""));
    EXPECT_TRUE(endsWith("dolphin_home_welcome", "_welcome"));
    EXPECT_FALSE(startsWith("ab", "abc"));
    EXPECT_TRUE(startsWith("sfx_button_01", "sfx"));
    EXPECT_TRUE(startsWith("", ""));
    EXPECT_EQ(sign(-0.5), -1);
    EXPECT_EQ(sign(0), 0);
    EXPECT_EQ(sign(12), 1);
}

TEST(Utilities, RemoveViewFromParent) {
    AppRun run;
    auto group = run.rt().newGroup();
    auto a = run.rt().newRect(0, 0, 1, 1, group.get());
    auto b = run.rt().newRect(0, 0, 1, 1, group.get());
    removeViewFromParent(a);
    EXPECT_EQ(group->numChildren(), 1);
    EXPECT_EQ(group->child(1), b);
    removeViewFromParent(a); // no parent any more
    removeViewFromParent(nullptr);
    EXPECT_EQ(group->numChildren(), 1);
}

TEST(Utilities, ImagesAtOriginalSizeTakeTheSizeOfThePlainFileAndTheVariantsPixels) {
    const std::filesystem::path dir =
        std::filesystem::path(::testing::TempDir()) / ("frame-images-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir / "images");
    engine::Bitmap(30, 20, std::vector<std::uint8_t>(30 * 20 * 4, 255))
        .savePng((dir / "images/logo.png").string());
    engine::Bitmap(60, 40, std::vector<std::uint8_t>(60 * 40 * 4, 255))
        .savePng((dir / "images/logo@2.png").string());

    AppRun run(AppOptions{.screen = {.width = 960, .height = 640}, .assetDir = dir.string()});
    const int before = run.rt().stage().numChildren();
    auto logo = newImageAtOriginalSize(run.app(), "images/logo.png");
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->width(), 30);
    EXPECT_EQ(logo->height(), 20);
    EXPECT_EQ(logo->bitmap()->width(), 60); // the "@2" file
    EXPECT_EQ(run.rt().stage().numChildren(), before + 1);

    EXPECT_FALSE(newImageAtOriginalSize(run.app(), "images/missing.png"));
    EXPECT_EQ(run.rt().stage().numChildren(), before + 1); // nothing left on screen
    std::filesystem::remove_all(dir);
}

// Without its plain file (or with one that does not decode) a picture still has its size: its
// header gives it, or a denser variant's over its factor; and it is shown from whichever file there
// is, also on a screen that calls for a plainer one.
TEST(Utilities, ImagesAtOriginalSizeTakeTheirSizeFromTheHeaderOfTheFileThereIs) {
    const auto picture = [](int w, int h) {
        return engine::Bitmap(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h * 4, 255));
    };
    const struct {
        const char* what;
        bool plainCutShort, withDouble, withQuadruple;
        int factor, shownWidth; // the screen's variant factor, the pixels of the file shown
    } cases[] = {
        {"only @2, plain screen", false, true, false, 1, 60},
        {"only @2, @2 screen", false, true, false, 2, 60},
        {"only @2, @4 screen", false, true, false, 4, 60},
        {"only @4, plain screen", false, false, true, 1, 120},
        {"only @4, @2 screen", false, false, true, 2, 120},
        {"a plain file cut short and @2, @2 screen", true, true, false, 2, 60},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testing_support::TempDir dir;
        std::filesystem::create_directories(dir.path() / "images");
        if (c.plainCutShort) {
            // Its header (the PNG signature and the IHDR chunk) is whole; its pixels are gone.
            const auto plain = dir.path() / "images/logo.png";
            picture(30, 20).savePng(plain.string());
            std::filesystem::resize_file(plain, 40);
        }
        if (c.withDouble) picture(60, 40).savePng((dir.path() / "images/logo@2.png").string());
        if (c.withQuadruple) picture(120, 80).savePng((dir.path() / "images/logo@4.png").string());
        const int side = 480 * c.factor;
        AppRun run(
            AppOptions{.screen = {.width = side, .height = side * 2 / 3}, .assetDir = dir.path().string()});
        auto logo = newImageAtOriginalSize(run.app(), "images/logo.png");
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo->width(), 30);
        EXPECT_EQ(logo->height(), 20);
        EXPECT_EQ(logo->bitmap()->width(), c.shownWidth);
    }
}
