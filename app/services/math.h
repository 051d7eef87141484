// SPDX-License-Identifier: GPL-3.0-or-later
// The math service `math`: hit tests on content bounds with strict borders (a point or box that
// only touches a border does not hit). The button manager and the HUD characters use them.
#pragma once
#include "engine/display.h"

namespace app {

class App;

namespace services {

class Math {
public:
    explicit Math(App&) {}

    // xMin < x < xMax and yMin < y < yMax of the object's content bounds.
    static bool hitTestPoint(const engine::DisplayObject& object, double x, double y);
    // The content bounds of a and b overlap by more than a border.
    static bool hitTestObject(const engine::DisplayObject& a, const engine::DisplayObject& b);
    // x < px < x + width and y < py < y + height.
    static bool hitTestRect(double x, double y, double width, double height, double px, double py);
};

} // namespace services
} // namespace app
