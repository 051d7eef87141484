// SPDX-License-Identifier: GPL-3.0-or-later
// Easing curves: the classic formulas of the transitions' names and the tween library's own
// definitions, at known points.
#include "engine/easing.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace engine;

// Each curve is sampled at its two ends and at a quarter and half way. The expected values are
// written as the formulas give them: inOutBack at 0.25 is the in half at doubled progress 0.5,
// then halved. For inBack at 0.25 that is 0.0625 * (0.675395 - 1.70158), about -0.064, so a value
// below 0 is right here.
TEST(Easing, NamedCurvesMatchTheClassicFormulas) {
    struct Case {
        const char* name;
        double at25, at50;
    } cases[] = {
        {"linear", 0.25, 0.5},
        {"inQuad", 0.0625, 0.25},
        {"outQuad", 0.4375, 0.75},
        {"inOutQuad", 0.125, 0.5},
        {"inCubic", 0.015625, 0.125},
        {"outCubic", 0.578125, 0.875},
        {"inOutCubic", 0.0625, 0.5},
        {"inQuart", 0.00390625, 0.0625},
        {"outQuart", 0.68359375, 0.9375},
        {"inOutQuart", 0.03125, 0.5},
        {"inExpo", std::pow(2, -7.5), std::pow(2, -5)},
        {"outExpo", 1 - std::pow(2, -2.5), 1 - std::pow(2, -5)},
        {"inOutExpo", std::pow(2, -5) / 2, 0.5},
        {"inBack", 0.0625 * (2.70158 * 0.25 - 1.70158), 0.25 * (2.70158 * 0.5 - 1.70158)},
        {"outBack", 1 - 0.5625 * (2.70158 * 0.75 - 1.70158), 1 - 0.25 * (2.70158 * 0.5 - 1.70158)},
        {"inOutBack", 0.25 * (3.5949095 * 0.5 - 2.5949095) / 2, 0.5},
    };
    for (const Case& c : cases) {
        Easing f = easing::byName(c.name);
        // ASSERT rather than EXPECT, because the lines below call through the result and a null
        // one would crash the run.
        ASSERT_NE(f, nullptr) << c.name;
        // The ends get a looser tolerance than the middle: the plain inExpo formula gives 2^-10,
        // about 0.00098, at 0, just inside 1e-3.
        EXPECT_NEAR(f(0), 0, 1e-3) << c.name;
        EXPECT_NEAR(f(1), 1, 1e-3) << c.name;
        EXPECT_NEAR(f(0.25), c.at25, 1e-6) << c.name;
        EXPECT_NEAR(f(0.5), c.at50, 1e-6) << c.name;
    }
    // An unknown name yields null, not a fallback curve, so a caller has to check before calling.
    EXPECT_EQ(easing::byName("wobbly"), nullptr);
}

TEST(Easing, TheTweenLibrarysNamesFollowTheirDefinitions) {
    // These constants are 2.7 and 1.7, not the 2.70158 and 1.70158 of the table above, and the
    // 1e-12 tolerance below tells them apart. The out form is 1 - backIn(1 - p): at 0.4 that is 1
    // + 0.36 * 0.08 = 1.0288.
    auto backIn = [](double p) { return p * p * (2.7 * p - 1.7); };
    struct Case {
        const char* name;
        double p, expected;
    } cases[] = {
        {"linear", 0.3, 0.3},
        {"quadin", 0.5, 0.25},
        {"quadout", 0.5, 0.75},
        {"quadinout", 0.25, 0.125},
        {"quadinout", 0.75, 0.875},
        {"backin", 0.4, backIn(0.4)},
        {"backout", 0.4, 1 - backIn(0.6)},
        {"backinout", 0.25, 0.5 * backIn(0.5)},
        {"cubicout", 0.5, 0.875},
        {"quintin", 0.5, 0.03125},
        {"expoin", 0, std::pow(2, -10)}, // not 0: the tween library's own expo
        {"expoout", 1, 1 - std::pow(2, -10)},
        {"sinein", 1, 1},
        {"circout", 0.5, std::sqrt(0.75)},
    };
    for (const Case& c : cases) {
        Easing e = easing::byTweenName(c.name);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_NEAR(e(c.p), c.expected, 1e-12) << c.name;
    }
    EXPECT_EQ(easing::byTweenName("wobbly"), nullptr);
    // back-out overshoots the target before it settles
    EXPECT_GT(easing::byTweenName("backout")(0.7), 1.0);
}
