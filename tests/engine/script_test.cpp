// Scripts: parsing with line numbers, and the frames that taps and drags take.
#include "engine/script.h"
#include "tests/support/sim_fixture.h"

#include <gtest/gtest.h>

using namespace engine;

TEST(Script, BadLinesNameTheirLineNumber) {
    struct Case {
        const char* text;
        int line;
    } cases[] = {
        {"wait 10\njump 1 2\n", 2},
        {"# comment\n\ntouch 1 pressed 3 4\n", 3},
        {"tap 1\n", 1},
        {"wait soon\n", 1},
        {"key back sideways\n", 1},
        {"drag 1 2 3 4\n", 1},
    };
    for (const Case& c : cases) {
        try {
            parseScript(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const ScriptError& e) {
            EXPECT_EQ(e.line, c.line) << c.text;
        }
    }
    EXPECT_EQ(parseScript("wait 5 # trailing comment\nquit\n").size(), 2u);
}

TEST(Script, TapsAndDragsDriveTouchesFrameByFrame) {
    testing_support::SimRuntime sim;
    auto r = sim->newRect(240, 160, 480, 320);
    std::vector<std::pair<TouchPhase, double>> seen;
    r->addTouchListener([&](TouchEvent& e) {
        seen.push_back({e.phase, sim->now()});
        return true;
    });
    sim->setScript(parseScript("wait 100\ntap 10 10\ndrag 0 0 100 0 50 7\nquit\n"));
    const int code = sim->run();
    EXPECT_EQ(code, 0);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[0].first, TouchPhase::Began);
    EXPECT_NEAR(seen[0].second, 100, 17);
    EXPECT_EQ(seen[1].first, TouchPhase::Ended);
    EXPECT_NEAR(seen[1].second - seen[0].second, SimBackend::kFrameMs, 1e-9);
    EXPECT_EQ(seen[2].first, TouchPhase::Began);
    EXPECT_EQ(seen.back().first, TouchPhase::Ended);
    for (std::size_t i = 3; i + 1 < seen.size(); ++i)
        EXPECT_EQ(seen[i].first, TouchPhase::Moved);
    EXPECT_EQ(seen.size(), 3u + 3u); // 50 ms of moves at 60 fps: two moves, then the end
}
