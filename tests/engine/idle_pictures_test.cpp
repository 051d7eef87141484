// SPDX-License-Identifier: GPL-3.0-or-later
// After a change of scene, a picture that no frame recorded while the screen settled gives its
// pixels back; one a frame recorded then keeps them, and where nothing was recorded at all (no
// runner) nothing is given back.
#include "engine/idle_pictures.h"

#include "engine/assets.h"
#include "engine/image_loader.h"
#include "engine/render/picture_slot.h"
#include "engine/trace.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

TEST(IdlePictures, WhatTheSettlingFramesDidNotRecordLetsGoOfItsPixels) {
    struct Case {
        const char* name;
        std::function<bool(double ms)> recorded; // whether a frame at this time records the picture
        bool otherRecorded;                      // another picture is recorded every frame
        bool keeps;
    };
    const std::vector<Case> cases = {
        {"recorded every frame", [](double) { return true; }, true, true},
        {"recorded once while settling", [](double ms) { return ms == 3000; }, true, true},
        {"recorded only before it settled", [](double ms) { return ms < IdlePictures::kSettlingFromMs; },
         true, false},
        {"never recorded", [](double) { return false; }, true, false},
        {"nothing recorded at all: no runner", [](double) { return false; }, false, true},
    };
    testing_support::TempDir dir;
    std::filesystem::create_directories(dir.path() / "images");
    for (const char* file : {"images/p.png", "images/q.png"})
        ASSERT_TRUE(Bitmap(2, 2, std::vector<std::uint8_t>(16, 200)).savePng((dir.path() / file).string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Assets assets(dir.path().string());
        Trace trace;
        ImageLoader loader(assets, trace);
        auto picture = loader.plain("images/p.png");
        auto other = loader.plain("images/q.png");
        picture->pixels();
        IdlePictures idle(loader);
        std::size_t released = 0;
        for (double ms = 0; ms <= IdlePictures::kReleaseAtMs + 1000; ms += 100) {
            if (c.recorded(ms)) render::markShown(*picture);
            if (c.otherRecorded) render::markShown(*other);
            released += idle.frameShown(ms, ms == 0);
        }
        EXPECT_EQ(picture->hasPixels(), c.keeps);
        EXPECT_EQ(released, c.keeps ? 0u : 1u);
    }
}

} // namespace
