// SPDX-License-Identifier: GPL-3.0-or-later
// Pictures for a backend without a screen: the sim backend notes every frame it presents here and
// asks for pixels only when a screenshot is taken. The sdl library offers one that draws with the
// window's own renderer code in memory (engine/sdl/surface_painter.h); without one, the sim draws
// nothing.
#pragma once
#include "engine/backend.h"
#include "engine/bitmap.h"

#include <memory>

namespace engine {

class FramePainter {
public:
    virtual ~FramePainter() = default;
    // Every presented frame: notes what it shows (a walk of the tree; no pixels yet).
    virtual void record(const Group& stage, const VideoView& video, const ScreenMetrics& metrics) = 0;
    // The last recorded frame, the whole screen in RGBA; null when nothing was recorded.
    virtual std::shared_ptr<Bitmap> paint() = 0;
};

} // namespace engine
