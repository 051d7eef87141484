// SPDX-License-Identifier: GPL-3.0-or-later
// Sprite-sheet modules: the data file beside each sheet picture that says where each frame lies
// ("images/hud/dira_frames.json" for "images/hud/dira_frames.png"), and the image sheet made from
// the two. The platform reads the "@2"/"@4" picture that fits the screen and scales the base
// rectangles, so only the base module is ever loaded.
//
// A module: {"sheet": {"frames": [{x, y, width, height[, sourceX, sourceY, sourceWidth,
// sourceHeight]}, ...], "sheetContentWidth": w, "sheetContentHeight": h}, "frameIndex": {name: n}}
// with whole pixels at base resolution and frame numbers counted from 1. A module that is not
// such data is logged and skipped.
#pragma once
#include "engine/display.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

class App;

namespace services {

// What the platform's image-sheet constructor takes.
struct SheetDescription {
    std::vector<engine::SheetFrame> frames;
    int sheetContentWidth = 0, sheetContentHeight = 0;
};

class SheetModule {
public:
    SheetModule(SheetDescription sheet, std::map<std::string, int> frameIndex)
        : sheet_(std::move(sheet)), frameIndex_(std::move(frameIndex)) {}

    const SheetDescription& getSheet() const { return sheet_; }
    // The frame number for the name, or none.
    std::optional<int> getFrameIndex(const std::string& name) const;
    const std::map<std::string, int>& frameIndex() const { return frameIndex_; }

private:
    SheetDescription sheet_;
    std::map<std::string, int> frameIndex_;
};

// The module in a text, or nullopt with the reason in `error`.
std::optional<SheetModule> parseSheetModule(std::string_view text, std::string& error);

// The module of a path without extension ("images/hud/dira_frames"), loaded once and kept in the
// module registry under that path until unloadSheetModule; null when the file is missing, not a
// regular file, too large or not valid data. Such a path is logged once a run and not read again:
// a screen that loads it on every visit fares as the first visit did.
std::shared_ptr<const SheetModule> loadSheetModule(App& app, const std::string& path);
// Forgets the module: the next load reads the file afresh (a path that failed stays failed).
void unloadSheetModule(App& app, const std::string& path);
// The image sheet of a module and its picture ("<path>.png" or the variant that fits); null when
// the picture is missing.
engine::SheetPtr newImageSheet(App& app, const std::string& imagePath, const SheetModule& module);

} // namespace services
} // namespace app
