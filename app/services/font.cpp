// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/font.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/services/sheets.h"

namespace app::services {

namespace detail {

// Draws lines of text from glyph pictures and keeps what that needs per font. The cache is shared:
// BitmapFont owns it, and each text holds it weakly, so a text can outlive the service. Laying out
// asks font() first, which loads the module on a miss and measures the base height that the scale
// is worked out from. Unloading drops only the module, and the next use loads and measures again.
struct FontCache {
    explicit FontCache(App& a) : app(a) {}
    App& app;
    std::map<std::string, std::shared_ptr<const SheetModule>> modules; // until unloadFont
    std::map<std::string, double> baseHeights;                         // for the whole run

    static std::string modulePath(const std::string& name) { return "images/fonts/" + name; }

    // The font's module, loaded (and its base height measured) when it is not in the cache.
    std::shared_ptr<const SheetModule> font(const std::string& name);
    void layOut(BitmapText& text, const std::string& content);
};

std::shared_ptr<const SheetModule> FontCache::font(const std::string& name) {
    LOG_FUNCTION;
    if (auto it = modules.find(name); it != modules.end()) return it->second;
    auto module = loadSheetModule(app, modulePath(name));
    if (!module) return nullptr;
    const engine::SheetPtr sheet = newImageSheet(app, modulePath(name) + ".png", *module);
    if (!sheet) return nullptr;
    // Stored only once both module and image sheet are there, so a failed load is tried again on
    // the next call.
    modules[name] = module;
    // The base height: the natural height of the glyph "1".
    std::optional<int> one = module->getFrameIndex("1");
    if (!one) PRINT(app, "No glyph 1 in font " + name + ", measuring its first glyph");
    auto glyph = engine::Image::create(sheet, one.value_or(1));
    baseHeights[name] = glyph->height();
    return module;
}

void FontCache::layOut(BitmapText& text, const std::string& content) {
    LOG_FUNCTION;
    const auto module = font(text.fontName);
    if (!module) return;
    const engine::SheetPtr sheet = newImageSheet(app, modulePath(text.fontName) + ".png", *module);
    if (!sheet) return;
    const double base = baseHeights[text.fontName];
    // With a base height of 80 and a text size of 40 the scale is 0.5: a glyph 60 wide moves the
    // pen by 30, a space by 80 * 0.5 * 0.25 = 10. A base of 0 would divide by zero, so the scale
    // is then 1.
    const double scale = base > 0 ? text.textSize / base : 1;
    double pen = 0;
    for (const char c : content) {
        // Made unsigned so that bytes above 127 don't turn negative. A UTF-8 character of several
        // bytes is looked up byte by byte, and a byte without a glyph is logged and takes no
        // width.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == ' ') {
            pen += base * scale * 0.25;
            continue;
        }
        const std::string name = byte >= 'a' && byte <= 'z' ? std::string("_") + c : std::string(1, c);
        const std::optional<int> frame = module->getFrameIndex(name);
        if (!frame) {
            PRINT(app, "No glyph for character code", static_cast<int>(byte), "in font " + text.fontName);
            continue;
        }
        auto glyph = app.rt().newSheetImage(sheet, *frame, &text);
        glyph->x = pen;
        glyph->y = 0;
        glyph->xScale = glyph->yScale = scale;
        pen += glyph->width() * scale;
    }
}

} // namespace detail

void BitmapText::setText(const std::string& text, const std::optional<std::string>& newFontName) {
    // Runs from the last child down, so that removing one doesn't shift the indices still to come;
    // they start at 1.
    for (int i = numChildren(); i >= 1; --i)
        removeAt(i);
    if (newFontName) fontName = *newFontName;
    // Once the font service is gone, the old glyphs are removed but no new ones are drawn.
    if (auto fonts = fonts_.lock()) fonts->layOut(*this, text);
}

BitmapFont::BitmapFont(App& app) : fonts_(std::make_shared<detail::FontCache>(app)) {}
BitmapFont::~BitmapFont() = default;

std::shared_ptr<BitmapText> BitmapFont::newText(const std::string& text, std::optional<double> size,
                                                const std::optional<std::string>& fontName) {
    LOG_FUNCTION_LINES(2);
    auto t = std::make_shared<BitmapText>(BitmapText::Key{}, fonts_);
    fonts_->app.rt().stage().insert(t);
    t->fontName = fontName.value_or(kDefaultFont);
    if (!size) PRINT(fonts_->app, "No size");
    const bool loaded = fonts_->font(t->fontName) != nullptr; // and its base height measured
    // Read after font() has filled in the height; for a font that never loaded, the lookup gives
    // 0.
    t->textSize = size ? *size : fonts_->baseHeights[t->fontName];
    if (loaded) fonts_->layOut(*t, text);
    return t;
}

void BitmapFont::unloadFont(const std::string& fontName) {
    fonts_->modules.erase(fontName);
    unloadSheetModule(fonts_->app, detail::FontCache::modulePath(fontName));
}

} // namespace app::services
