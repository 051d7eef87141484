// SPDX-License-Identifier: GPL-3.0-or-later
// Headless pictures with the window's renderer code: the frame painter of the sim backend, drawn by
// TreeRenderer on SDL's software renderer into a surface in memory, masks and all. Needs no
// display and no SDL video.
#pragma once
#include "engine/sim/frame_painter.h"

#include <memory>

namespace engine {

std::shared_ptr<FramePainter> createSurfacePainter();

} // namespace engine
