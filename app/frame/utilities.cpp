// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame/utilities.h"

#include "app/frame/app.h"
#include "engine/assets.h"
#include "engine/bitmap.h"

namespace app {

bool startsWith(std::string_view text, std::string_view prefix) {
    return text.starts_with(prefix);
}
bool endsWith(std::string_view text, std::string_view suffix) {
    return text.ends_with(suffix);
}

int sign(double v) {
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

int randomIndex(App& app, int n) {
    return app.random().between(0, n - 1);
}

int nonRepeatingRandom(App& app, int min, int max, const std::string& key) {
    auto& memory = app.nonRepeatingMemory();
    auto it = memory.find(key);
    if (it == memory.end()) {
        const int v = app.random().between(min, max);
        memory[key] = v;
        return v;
    }
    if (min == max) return min;
    int v;
    do {
        v = app.random().between(min, max);
    } while (v == it->second);
    it->second = v;
    return v;
}

void removeViewFromParent(const engine::DisplayPtr& object) {
    if (!object || !object->parent()) return;
    engine::Group& parent = *object->parent();
    for (int i = parent.numChildren(); i >= 1; --i)
        if (parent.child(i) == object) parent.removeAt(i);
}

std::shared_ptr<engine::Image> newImageAtOriginalSize(App& app, const std::string& path,
                                                      engine::Group* parent) {
    // The size in points is the plain file's in pixels, or a denser variant's over its factor when
    // the plain file is missing: read from the header, nothing is decoded for it.
    engine::Runtime& rt = app.rt();
    for (const int factor : {1, 2, 4}) {
        const std::string file = engine::Assets::withSuffix(path, engine::Assets::suffix(factor));
        const engine::PictureHeader header = engine::readPictureHeader(rt.assets().resolve(file));
        const std::optional<engine::PictureSize> pixels = header.declared;
        if (header.fault != engine::PictureFault::None || !pixels) continue;
        const double width = static_cast<double>(pixels->width) / factor,
                     height = static_cast<double>(pixels->height) / factor;
        // The variant the screen calls for; else (a plainer screen, whose files are missing or do
        // not decode) the denser file whose size was read.
        if (auto image = rt.newImageRect(path, width, height, parent)) return image;
        if (factor > 1)
            if (auto image = rt.newImageRect(file, width, height, parent)) return image;
    }
    return nullptr;
}

int contentScalingFor(double contentScaleX, double contentScaleY) {
    if (contentScaleX <= 0.25 || contentScaleY <= 0.25) return 4;
    if (contentScaleX <= 0.5 || contentScaleY <= 0.5) return 2;
    return 1;
}

int getContentScaling(App& app) {
    const double s = app.rt().screen().contentScale(); // uniform fit: one scale for both axes
    return contentScalingFor(s, s);
}

std::string getContentScalingSuffix(App& app) {
    const int factor = getContentScaling(app);
    return factor == 1 ? std::string() : "@" + std::to_string(factor);
}

} // namespace app
