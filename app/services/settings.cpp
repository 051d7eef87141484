#include "app/services/settings.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/services/store_file.h"
#include "engine/errors.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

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

// The object the text holds, or an empty one for anything else.
engine::Json decode(const std::string& text) {
    if (nestsTooDeep(text)) return engine::Json::object();
    engine::Json parsed = engine::Json::parse(text, nullptr, /*allow_exceptions=*/false);
    return parsed.is_object() ? parsed : engine::Json::object();
}

} // namespace

Settings::Settings(App& app) : app_(app) {}

std::filesystem::path Settings::file() const {
    return app_.rt().documentsDir() / "settings.json";
}

bool Settings::load() {
    LOG_FUNCTION;
    std::string reason;
    const std::optional<std::string> text = store::readWholeFile(file(), reason);
    if (!text) {
        values_ = engine::Json::object();
        PRINT(app_, "Coulnd't load settings: " + reason);
        return false;
    }
    values_ = decode(*text);
    PRINT(app_, *text);
    PRINT(app_, "Settings file loaded");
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
    if (!store::replaceFile(file(), content, reason)) PRINT(app_, "Couldn't save settings: " + reason);
}

void Settings::clear() {
    LOG_FUNCTION;
    if (::unlink(file().c_str()) == 0) {
        PRINT(app_, "(Clear) Settings file removed");
        return;
    }
    const std::string reason = std::strerror(errno);
    PRINT(app_, "(Clear) Settings file does not exist", reason);
}

} // namespace app::services
