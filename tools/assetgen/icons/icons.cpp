// SPDX-License-Identifier: GPL-3.0-or-later
#include "icons.h"

#include "canvas.h"
#include "characters.h"

#include <filesystem>

namespace assetgen {

// Draws the same 100 x 100 point picture afresh for each pixel size and saves each drawing as its
// own PNG. The size list drives the loop, so a size added to it gets its folder and file with no
// other change.
const std::vector<int>& iconSizes() {
    static const std::vector<int> sizes{48, 64, 128, 192, 256, 512};
    return sizes;
}

void makeIcons(const std::string& outDir, const std::string& name) {
    constexpr int kDesign = 100; // points; every size is the same drawing
    for (int size : iconSizes()) {
        // The cast keeps the division in floats: 48 / 100 gives a scale of 0.48, where whole
        // numbers would give 0.
        Canvas c(kDesign, kDesign, float(size) / kDesign);
        // The home screen's water, a few bubbles, the dolphin smiling across the middle.
        c.fill(roundRect(4, 4, 92, 92, 20), Paint::linear({0, 4}, hex("#b3e5fc"), {0, 96}, hex("#0277bd")));
        c.stroke(roundRect(5, 5, 90, 90, 19), 2, withAlpha(hex("#ffffff"), 0.35f));
        c.fill(circle(24, 26, 5), withAlpha(hex("#ffffff"), 0.45f));
        c.fill(circle(33, 16, 3), withAlpha(hex("#ffffff"), 0.35f));
        c.fill(circle(78, 76, 4), withAlpha(hex("#ffffff"), 0.35f));
        Pose pose;
        pose.smile = 1;
        pose.swing = 0.4f;
        drawDolphin(c, 53, 54, 68, pose);
        const std::filesystem::path dir =
            std::filesystem::path(outDir) / (std::to_string(size) + "x" + std::to_string(size)) / "apps";
        // Makes missing parent folders too and accepts ones already there, so a second run works.
        std::filesystem::create_directories(dir);
        c.savePng((dir / (name + ".png")).string());
    }
}

} // namespace assetgen
