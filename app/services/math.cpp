// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/math.h"

namespace app::services {

// Compares content bounds or plain rectangles with strict inequalities, so a box of zero width or
// height contains no point.
bool Math::hitTestPoint(const engine::DisplayObject& object, double x, double y) {
    const engine::Bounds b = object.contentBounds();
    return b.xMin < x && x < b.xMax && b.yMin < y && y < b.yMax;
}

bool Math::hitTestObject(const engine::DisplayObject& a, const engine::DisplayObject& b) {
    const engine::Bounds p = a.contentBounds(), q = b.contentBounds();
    // Both axes must overlap: spans 0 to 10 and 10 to 20 fail, as 10 > 10 is false.
    return p.xMin < q.xMax && p.xMax > q.xMin && p.yMin < q.yMax && p.yMax > q.yMin;
}

bool Math::hitTestRect(double x, double y, double width, double height, double px, double py) {
    return x < px && px < x + width && y < py && py < y + height;
}

} // namespace app::services
