// SPDX-License-Identifier: GPL-3.0-or-later
// The bitmap font `font`: a line of text drawn from glyph pictures packed in a sprite sheet
// ("images/fonts/<name>" beside "images/fonts/<name>.png"). A glyph is the frame named after its
// character; lower-case a to z are named with "_" in front ("_a"). The text is walked byte by byte,
// each glyph centred on the pen and the pen moved on by that glyph's scaled width; a space moves it
// by a quarter of the text size. Every glyph sits on the vertical centre line y = 0.
#pragma once
#include "engine/display.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace app {

class App;

namespace services {

class SheetModule;
class BitmapFont;

namespace detail {
struct FontCache;
}

// A line of bitmap text: a group of glyph images.
class BitmapText : public engine::Group {
public:
    struct Key {
        explicit Key() = default;
    };
    BitmapText(Key, std::weak_ptr<detail::FontCache> fonts) : fonts_(std::move(fonts)) {}

    double textSize = 0; // the wanted height in points
    std::string fontName;

    // Replaces the shown text; with a font name, switches to that font first. Keeps textSize.
    void setText(const std::string& text, const std::optional<std::string>& newFontName = std::nullopt);

private:
    std::weak_ptr<detail::FontCache> fonts_; // the font service, if it is still there
};

class BitmapFont {
public:
    static constexpr const char* kDefaultFont = "pelko_script";

    explicit BitmapFont(App& app);
    ~BitmapFont();
    BitmapFont(const BitmapFont&) = delete;
    BitmapFont& operator=(const BitmapFont&) = delete;

    // A new text object on the stage. Without a size the font's base height is used (the natural
    // height of its glyph "1"); without a font name, the default font.
    std::shared_ptr<BitmapText> newText(const std::string& text, std::optional<double> size = std::nullopt,
                                        const std::optional<std::string>& fontName = std::nullopt);
    // The next newText in that font reads its sheet afresh; base heights are kept.
    void unloadFont(const std::string& fontName);

private:
    std::shared_ptr<detail::FontCache> fonts_;
};

} // namespace services
} // namespace app
