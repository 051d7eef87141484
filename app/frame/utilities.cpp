#include "app/frame/utilities.h"

#include "app/frame/app.h"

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
    // The plain file gives the size in points; the image itself then comes from the variant that fits.
    double width = 0, height = 0;
    {
        auto plain = app.rt().images().plain(path);
        if (!plain) return nullptr;
        width = plain->width();
        height = plain->height();
    }
    return app.rt().newImageRect(path, width, height, parent);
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
