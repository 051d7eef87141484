// SPDX-License-Identifier: GPL-3.0-or-later
// Sheet modules come with the artwork and can be replaced folder by folder: any bytes must parse
// to a module or to a reason, never crash, and a module that parses must be safe to use.
#include "app/services/sheets.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto module = app::services::parseSheetModule(text, error);
    if (!module) {
        if (error.empty()) std::abort(); // a rejection always says why
        return 0;
    }
    const auto& sheet = module->getSheet();
    const int frames = static_cast<int>(sheet.frames.size());
    if (frames < 1) std::abort();
    for (const auto& f : sheet.frames)
        if (f.width < 1 || f.height < 1 || f.x + f.width > sheet.sheetContentWidth ||
            f.y + f.height > sheet.sheetContentHeight || f.pointWidth() < 1 || f.pointHeight() < 1)
            std::abort();
    for (const auto& [name, number] : module->frameIndex())
        if (number < 1 || number > frames || module->getFrameIndex(name) != number) std::abort();
    return 0;
}
