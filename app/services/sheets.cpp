// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/sheets.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/frame/modules.h"
#include "app/services/store_file.h"
#include "engine/json.h"

#include <cmath>
#include <set>

namespace app::services {

namespace {

// Far beyond any sheet, and small enough that sums of two stay inside an int.
constexpr double kMaxPixels = 1 << 20;
// Far beyond any module (the pack's largest holds a few hundred frames in some 30 kB).
constexpr std::size_t kMaxModuleBytes = std::size_t{4} << 20;

// The modules that could not be loaded this run: each is logged once and not read again, as a
// picture that cannot be had is.
struct NotLoaded {
    // Paths as they were given to loadSheetModule, without extension. Entries are added and not
    // taken out again, so even a file that was missing only for a moment counts as failed until
    // the run ends.
    std::set<std::string> paths;
};

// Writes `out` only on success, so a refused key leaves the caller's value as it was. Numbers are
// compared as doubles: 12 and 12.0 pass, while 12.5, a string or an absent key does not. The upper
// bound holds for every key and keeps the cast to int in range.
bool wholeNumber(const engine::Json& j, const char* key, double min, int& out) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return false;
    const double v = it->get<double>();
    if (!std::isfinite(v) || v != std::floor(v) || v < min || v > kMaxPixels) return false;
    out = static_cast<int>(v);
    return true;
}

// Fills `f` field by field, so after a false return it may be half filled and must be dropped.
bool parseFrame(const engine::Json& j, engine::SheetFrame& f, std::string& error) {
    if (!j.is_object()) return error = "a frame is not an object", false;
    if (!wholeNumber(j, "x", 0, f.x) || !wholeNumber(j, "y", 0, f.y) ||
        !wholeNumber(j, "width", 1, f.width) || !wholeNumber(j, "height", 1, f.height))
        return error = "a frame needs whole x, y, width and height", false;
    // The four source keys come together or not at all: none makes an untrimmed frame, four a
    // trimmed one, and one to three end in the error below.
    const int trimKeys = static_cast<int>(j.contains("sourceX")) + j.contains("sourceY") +
                         j.contains("sourceWidth") + j.contains("sourceHeight");
    if (trimKeys == 0) return true;
    if (trimKeys != 4 || !wholeNumber(j, "sourceX", -kMaxPixels, f.sourceX) ||
        !wholeNumber(j, "sourceY", -kMaxPixels, f.sourceY) ||
        !wholeNumber(j, "sourceWidth", 1, f.sourceWidth) ||
        !wholeNumber(j, "sourceHeight", 1, f.sourceHeight))
        return error = "a trimmed frame needs whole sourceX, sourceY, sourceWidth and sourceHeight", false;
    f.trimmed = true;
    return true;
}

} // namespace

// Numbers count from 1, so number 1 stands for frames[0] of getSheet().
std::optional<int> SheetModule::getFrameIndex(const std::string& name) const {
    auto it = frameIndex_.find(name);
    if (it == frameIndex_.end()) return std::nullopt;
    return it->second;
}

std::optional<SheetModule> parseSheetModule(std::string_view text, std::string& error) {
    // With exceptions turned off, malformed text gives a discarded value instead of a throw.
    const engine::Json j = engine::Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return error = "not JSON", std::nullopt;
    if (!j.is_object() || !j.contains("sheet") || !j["sheet"].is_object())
        return error = "no sheet", std::nullopt;
    const engine::Json& sheet = j["sheet"];

    SheetDescription d;
    if (!wholeNumber(sheet, "sheetContentWidth", 1, d.sheetContentWidth) ||
        !wholeNumber(sheet, "sheetContentHeight", 1, d.sheetContentHeight))
        return error = "no whole sheetContentWidth and sheetContentHeight", std::nullopt;
    if (!sheet.contains("frames") || !sheet["frames"].is_array() || sheet["frames"].empty())
        return error = "no frames", std::nullopt;
    // One bad frame refuses the whole module: frame numbers are positions in this list, so
    // skipping an entry would shift every later number.
    for (const engine::Json& jf : sheet["frames"]) {
        engine::SheetFrame f;
        if (!parseFrame(jf, f, error)) return std::nullopt;
        // Both terms are at most kMaxPixels, so the sum cannot overflow. A frame may touch the
        // edge: x 96 with width 32 fits a sheet 128 wide, x 97 does not.
        if (f.x + f.width > d.sheetContentWidth || f.y + f.height > d.sheetContentHeight)
            return error = "a frame lies outside the sheet", std::nullopt;
        d.frames.push_back(f);
    }

    std::map<std::string, int> index;
    if (!j.contains("frameIndex") || !j["frameIndex"].is_object())
        return error = "no frameIndex", std::nullopt;
    const int count = static_cast<int>(d.frames.size());
    for (const auto& [name, number] : j["frameIndex"].items()) {
        int n = 0;
        // wholeNumber looks up a key in an object, so the bare number is wrapped in one to pass
        // the same checks. With 3 frames, 1 to 3 are accepted, 0 and 4 refused.
        const engine::Json entry{{"n", number}};
        if (!wholeNumber(entry, "n", 1, n) || n > count)
            return error = "frameIndex names a frame that does not exist", std::nullopt;
        index.emplace(name, n);
    }
    return SheetModule(std::move(d), std::move(index));
}

std::shared_ptr<const SheetModule> loadSheetModule(App& app, const std::string& path) {
    LOG_FUNCTION;
    if (auto loaded = app.modules().find<SheetModule>(path)) return loaded;
    // The reference relies on the registry holding the set for as long as it is used here.
    NotLoaded& notLoaded =
        *app.modules().require<NotLoaded>("sheets", [] { return std::make_shared<NotLoaded>(); });
    if (notLoaded.paths.contains(path)) return nullptr;
    // A regular file within the limit only: a FIFO or a device named as a module never blocks.
    const store::ReadResult read =
        store::readSmallFile(app.rt().assets().resolve(path + ".json"), kMaxModuleBytes);
    // Starts as the reason of the read. When the text was read but refused, parseSheetModule
    // replaces it, so the log names the step that failed.
    std::string error = read.kind == store::ReadResult::Kind::missing ? "missing" : read.reason;
    std::optional<SheetModule> parsed;
    if (read.kind == store::ReadResult::Kind::read) parsed = parseSheetModule(read.text, error);
    if (!parsed) {
        notLoaded.paths.insert(path);
        PRINT(app, "Sheet module not loaded: " + path, error);
        return nullptr;
    }
    auto module = std::make_shared<SheetModule>(std::move(*parsed));
    app.modules().set(path, module);
    return module;
}

void unloadSheetModule(App& app, const std::string& path) {
    // Callers that still hold the shared pointer keep their module; only the registry lets go.
    app.modules().unrequire(path);
}

engine::SheetPtr newImageSheet(App& app, const std::string& imagePath, const SheetModule& module) {
    const SheetDescription& d = module.getSheet();
    // Only the geometry goes to the platform. The names stay in the module, so a caller that picks
    // frames by name still needs it.
    return app.rt().images().sheet(imagePath, d.frames, d.sheetContentWidth, d.sheetContentHeight);
}

} // namespace app::services
