// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/idle_pictures.h"

#include "engine/image_loader.h"
#include "engine/render/picture_slot.h"

namespace engine {

std::size_t IdlePictures::frameShown(double now, bool sceneChanged) {
    if (sceneChanged) {
        changedAt_ = now;
        round_ = 0;
    }
    if (!changedAt_) return 0;
    const double since = now - *changedAt_;
    // The round opens once per change, on the first frame at least 2000 ms after it; until then 0
    // stands for no round.
    if (!round_ && since >= kSettlingFromMs) round_ = render::beginRoundOfUse();
    if (since < kReleaseAtMs) return 0;
    // Clearing the time makes the release a single attempt per change: later frames return 0 until
    // the scene changes again.
    changedAt_.reset();
    if (!render::anyShownSince(round_)) return 0;
    std::size_t released = 0;
    for (const auto& picture : images_.inUse())
        if (render::releaseIfUnshown(*picture, round_)) ++released;
    return released;
}

} // namespace engine
