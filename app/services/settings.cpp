// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/settings.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/services/store_file.h"
#include "engine/errors.h"
#include "engine/platform_files.h"

#include <cerrno>
#include <cstring>

namespace app::services {

namespace {

// The app's records nest a few levels; anything deeper is not a file the app wrote. The limit also
// keeps the copies and the writer, which recurse, far from the end of the stack.
constexpr int kMaxDepth = 64;

bool nestsTooDeep(const std::string& text) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > kMaxDepth) return true;
        } else if (c == '}' || c == ']') {
            --depth;
        }
    }
    return false;
}

// The object the text holds, or nothing for anything else.
std::optional<engine::Json> decode(const std::string& text) {
    if (nestsTooDeep(text)) return std::nullopt;
    engine::Json parsed = engine::Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_object()) return std::nullopt;
    return parsed;
}

// The start of a long text for the log, cut before a character of UTF-8 that it would split, with
// the whole length.
constexpr std::size_t kLoggedBytes = 200;

std::string forTheLog(const std::string& text) {
    if (text.size() <= kLoggedBytes) return text;
    std::size_t end = kLoggedBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return text.substr(0, end) + "... (" + std::to_string(text.size()) + " bytes)";
}

} // namespace

Settings::Settings(App& app) : app_(app) {}

std::filesystem::path Settings::file() const {
    return app_.rt().documentsDir() / "settings.json";
}

bool Settings::load() {
    LOG_FUNCTION;
    const store::ReadResult read = store::readSmallFile(file(), kMaxFileBytes);
    values_ = engine::Json::object();
    keepFileAside_ = false;
    const std::string keptLater = "; it is kept aside as " +
                                  store::keptAsideFor(file()).front().filename().string() +
                                  " at the next save";
    if (read.kind != store::ReadResult::Kind::read) {
        keepFileAside_ = read.kind == store::ReadResult::Kind::unreadable;
        PRINT(app_, "Coulnd't load settings: " + read.reason + (keepFileAside_ ? keptLater : ""));
        return false;
    }
    // The parser ends the text at a NUL byte, which no file of the app holds: what comes before it
    // is taken, and the whole file is kept aside, as it was not taken whole.
    const std::string taken = read.text.substr(0, read.text.find('\0'));
    if (std::optional<engine::Json> decoded = decode(taken)) {
        values_ = std::move(*decoded);
        keepFileAside_ = taken.size() != read.text.size();
        PRINT(app_, forTheLog(taken));
        PRINT(app_, keepFileAside_ ? "Settings file loaded up to a NUL byte at " +
                                         std::to_string(taken.size()) + keptLater
                                   : std::string("Settings file loaded"));
        return true;
    }
    // An empty file holds nothing worth keeping, and would push out a bad file kept earlier.
    keepFileAside_ = !read.text.empty();
    PRINT(app_, "Settings file is invalid (" + std::to_string(read.text.size()) + " bytes)" +
                    (keepFileAside_ ? keptLater : ""));
    return true;
}

engine::Json Settings::get(const std::string& key) const {
    if (!values_) return nullptr;
    const auto it = values_->find(key);
    return it == values_->end() ? engine::Json() : *it;
}

void Settings::set(const std::string& key, engine::Json value) {
    LOG_FUNCTION;
    // Writing before the file was read would replace everything it holds.
    if (!values_) throw engine::ProgrammingError("settings: set(\"" + key + "\") before load()");
    if (value.is_null())
        values_->erase(key);
    else
        (*values_)[key] = std::move(value);

    // Text that is not UTF-8 can only come from a caller; it is written with replacement characters.
    const std::string content = values_->dump(-1, ' ', false, engine::Json::error_handler_t::replace);
    std::string reason;
    if (!store::replaceFile(file(), content, keepFileAside_, reason)) {
        PRINT(app_, "Couldn't save settings: " + reason);
        return;
    }
    if (keepFileAside_)
        PRINT(app_, "Settings file kept aside as " + store::keptAsideFor(file()).front().filename().string());
    keepFileAside_ = false;
}

void Settings::clear() {
    LOG_FUNCTION;
    if (engine::files::removeName(file().string())) {
        PRINT(app_, "(Clear) Settings file removed");
        return;
    }
    const std::string reason = std::strerror(errno);
    PRINT(app_, "(Clear) Settings file does not exist", reason);
}

} // namespace app::services
