// SPDX-License-Identifier: GPL-3.0-or-later
// The page's events as the engine's input: fingers, the mouse, keys, the page hidden and shown.
#include "engine/web/browser/page_input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using engine::web::CanvasGeometry;
using engine::web::PageInput;

namespace {

// A canvas of 1136 x 640 CSS pixels at a pixel ratio of 2, holding the 480 x 320 content area.
CanvasGeometry retinaCanvas() {
    CanvasGeometry g;
    g.cssWidth = 1136;
    g.cssHeight = 640;
    g.metrics = ScreenMetrics::fit(2272, 1280, ContentSize{480, 320});
    return g;
}

std::string describe(const InputEvent& e) {
    if (const auto* t = std::get_if<TouchInput>(&e))
        return std::string(toString(t->phase)) + " #" + std::to_string(t->id);
    if (const auto* k = std::get_if<KeyInput>(&e)) return k->key.keyName + " " + k->key.phase;
    if (const auto* s = std::get_if<SystemInput>(&e)) return s->event.type;
    return "other";
}

std::vector<std::string> describe(const std::vector<InputEvent>& events) {
    std::vector<std::string> out;
    for (const InputEvent& e : events)
        out.push_back(describe(e));
    return out;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(PageInput, CanvasPositionsLandInContentPointsAsTheLetterboxPlacesThem) {
    const CanvasGeometry g = retinaCanvas();
    // 1136 x 640 is wider than 3:2: the content is 640 CSS pixels high and centred across.
    const double left = (1136 - 480 * 2.0) / 2;
    struct Case {
        double cssX, cssY, x, y;
    } cases[] = {
        {left, 0, 0, 0},
        {568, 320, 240, 160},
        {left + 960, 640, 480, 320},
        {0, 0, -left / 2, 0}, // the margin beside the content, still on screen
    };
    for (const Case& c : cases) {
        const Point p = g.toContent(c.cssX, c.cssY);
        EXPECT_NEAR(p.x, c.x, 1e-9) << c.cssX << "," << c.cssY;
        EXPECT_NEAR(p.y, c.y, 1e-9) << c.cssX << "," << c.cssY;
    }
}

TEST(PageInput, FingersDownTogetherKeepTheirOwnTouchesAndIdsAreNeverReused) {
    PageInput input;
    input.setGeometry(retinaCanvas());
    std::vector<InputEvent> out;
    input.touch(TouchPhase::Began, 7, 100, 100, out);
    input.touch(TouchPhase::Began, 3, 500, 300, out);
    input.touch(TouchPhase::Began, 7, 100, 100, out); // a repeated start changes nothing
    input.touch(TouchPhase::Moved, 3, 520, 300, out);
    input.touch(TouchPhase::Ended, 7, 110, 100, out);
    input.touch(TouchPhase::Moved, 7, 120, 100, out); // ended already: dropped
    input.touch(TouchPhase::Cancelled, 3, 520, 300, out);
    input.touch(TouchPhase::Began, 7, 100, 100, out); // the browser reuses its identifier
    EXPECT_EQ(describe(out),
              (Lines{"began #1", "began #2", "moved #2", "ended #1", "cancelled #2", "began #3"}));
    EXPECT_EQ(input.activeTouches(), 1);
    const auto& moved = std::get<TouchInput>(out[2]);
    const Point expected = retinaCanvas().toContent(520, 300);
    EXPECT_DOUBLE_EQ(moved.x, expected.x);
    EXPECT_DOUBLE_EQ(moved.y, expected.y);
}

TEST(PageInput, TheLeftMouseButtonIsOneFingerWithAFreshIdEachPress) {
    PageInput input;
    input.setGeometry(retinaCanvas());
    std::vector<InputEvent> out;
    input.mouseMove(10, 10, out);    // no button down: nothing
    input.mouseDown(2, 10, 10, out); // the right button: nothing
    input.mouseDown(0, 10, 10, out);
    input.mouseDown(0, 10, 10, out); // down already
    input.mouseMove(20, 10, out);
    input.mouseUp(2, 20, 10, out);
    input.mouseUp(0, 20, 10, out);
    input.mouseDown(0, 30, 10, out);
    EXPECT_EQ(describe(out), (Lines{"began #1", "moved #1", "ended #1", "began #2"}));
}

TEST(PageInput, TheBackKeysTheDigitsAndEnterAreHeardAndNothingElse) {
    struct Case {
        const char* key;
        bool repeat;
        bool taken;
        Lines heard;
    } cases[] = {
        {"Escape", false, true, {"back down"}},
        {"Backspace", false, true, {"back down"}},
        {"BrowserBack", false, true, {"back down"}},
        {"GoBack", false, true, {"back down"}},
        {"Enter", false, true, {"enter down"}},
        {"7", false, true, {"7 down"}},
        {"0", false, true, {"0 down"}},
        {"7", true, true, {}}, // repeats are taken from the page but not heard
        {"a", false, false, {}},
        {"F11", false, false, {}}, // the browser's own full screen
        {"F5", false, false, {}},
        {"77", false, false, {}},
    };
    for (const Case& c : cases) {
        PageInput input;
        std::vector<InputEvent> out;
        EXPECT_EQ(input.key(c.key, true, c.repeat, out), c.taken) << c.key;
        EXPECT_EQ(describe(out), c.heard) << c.key;
    }
}

TEST(PageInput, TheHistorysBackIsTheBackKeyPressedAndReleased) {
    PageInput input;
    std::vector<InputEvent> out;
    input.historyBack(out);
    EXPECT_EQ(describe(out), (Lines{"back down", "back up"}));
}

TEST(PageInput, AHiddenPageCancelsEveryTouchThenSuspendsAndResumesOnceShown) {
    PageInput input;
    input.setGeometry(retinaCanvas());
    std::vector<InputEvent> out;
    input.mouseDown(0, 10, 10, out);
    input.touch(TouchPhase::Began, 1, 100, 100, out);
    input.pageHidden(true, out);
    input.pageHidden(true, out);                      // visibilitychange and pagehide both say so
    input.touch(TouchPhase::Ended, 1, 100, 100, out); // its touch was cancelled: dropped
    input.mouseUp(0, 10, 10, out);
    input.pageHidden(false, out);
    input.pageHidden(false, out);
    EXPECT_EQ(describe(out), (Lines{"began #1", "began #2", "cancelled #1", "cancelled #2",
                                    "applicationSuspend", "applicationResume"}));
    EXPECT_EQ(input.activeTouches(), 0);
    EXPECT_FALSE(input.suspended());
}
