// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/sim/sim_backend.h"

#include <cstdio>

namespace engine {

// The initialisers lean on the member order: screen_ is fitted from config_ after the move into
// it, and both devices keep a reference to the clock's own value.
SimBackend::SimBackend(SimConfig config)
    : config_(std::move(config)), screen_(ScreenMetrics::fit(config_.width, config_.height, config_.content)),
      audio_(clock_.now()), video_(clock_.now()) {}

bool SimBackend::paintable() const {
    // Widened before multiplying, since 65536 x 65536 does not fit an int.
    return static_cast<long long>(screen_.pixelWidth) * screen_.pixelHeight <= kMaxPaintedPixels;
}

void SimBackend::present(const Group& stage, const VideoView& video) {
    if (config_.painter && paintable()) config_.painter->record(stage, video, screen_);
}

std::shared_ptr<Bitmap> SimBackend::captureScreen() {
    if (config_.painter && !paintable()) {
        std::fprintf(stderr, "screenshot refused: the screen's %d x %d pixels are more than %lld\n",
                     screen_.pixelWidth, screen_.pixelHeight, kMaxPaintedPixels);
        return nullptr;
    }
    // The painter gives null before the first recorded frame; the grey picture then stands in.
    if (config_.painter)
        if (auto picture = config_.painter->paint()) return picture;
    // 2 x 2 pixels of four bytes make the 16.
    return std::make_shared<Bitmap>(2, 2, std::vector<std::uint8_t>(16, 128));
}

} // namespace engine
