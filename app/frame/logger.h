// SPDX-License-Identifier: GPL-3.0-or-later
// The app-wide logger `print`. Every line is the caller's prefix, a tab and the values, and goes to
// standard output (standard error when the trace is written there), flushed at once, and to the
// trace as {"ev":"log","text":line}, exactly as written.
//
// Prefix: the module label (the base name of the caller's source file up to its first ".", with a
// colon; one extra tab when that is shorter than 8 characters), a tab, and the line on which the
// calling function's definition begins, left-padded with spaces to 3 characters.
// Message: each value as text followed by a tab; values after the first absent one (nullopt, a null
// Json, nullptr) are dropped.
//
// How the function's first line is captured: LOG_FUNCTION, the first statement of every function
// that logs, records the line above it, which is where a one-line signature begins:
//
//   void Home::startMusic(bool fromSplash) {   <- line 42
//       LOG_FUNCTION;
//       PRINT(app(), "music", fromSplash);     // "home:\t\t 42\tmusic\ttrue\t"
//
// A signature wrapped over k lines uses LOG_FUNCTION_LINES(k). A lambda without its own marker logs
// with the line of the function around it. PRINT without a marker in scope does not compile.
//
// A source file whose base name is not the name its module logs under declares that name once,
// inside its namespace: LOG_MODULE("main").
#pragma once
#include "engine/json.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {
class Trace;
}

namespace app {

class App;

struct LogOrigin {
    std::string_view file; // the caller's __FILE__
    int functionLine = 0;
    std::string_view module{}; // the declared module name, if any; otherwise the file's base name
};

// "settings" for ".../services/settings.cpp".
std::string moduleLabel(std::string_view file);
std::string logPrefix(const LogOrigin& where);
// The whole line; absent values end the message.
std::string logLine(const LogOrigin& where, const std::vector<std::optional<std::string>>& values);

// A number as the log writes it: whole numbers without a fraction, others with up to 14 digits.
std::string numberText(double v);

class Logger {
public:
    explicit Logger(engine::Trace& trace) : trace_(trace) {}
    void write(const std::string& line);

private:
    engine::Trace& trace_;
};

template <class T> std::optional<std::string> logText(const T& v);

template <class... V> void print(App& app, const LogOrigin& where, const V&... values);

#define LOG_FUNCTION_LINES(k) [[maybe_unused]] constexpr int logFunctionLine_ = __LINE__ - (k)
#define LOG_FUNCTION LOG_FUNCTION_LINES(1)
#define LOG_MODULE(name)                                                                                     \
    namespace {                                                                                              \
    [[maybe_unused]] constexpr std::string_view logModule_ = name;                                           \
    }
#define PRINT(theApp, ...)                                                                                   \
    ::app::print((theApp),                                                                                   \
                 ::app::LogOrigin{__FILE__, logFunctionLine_, logModule_} __VA_OPT__(, ) __VA_ARGS__)

// [SECTION] Implementation details

Logger& loggerOf(App& app);

template <class T> std::optional<std::string> logText(const T& v) {
    using U = std::decay_t<T>;
    if constexpr (std::is_same_v<U, std::nullptr_t>) {
        return std::nullopt;
    } else if constexpr (std::is_same_v<T, const char*> || std::is_same_v<T, char*>) {
        if (!v) return std::nullopt;
        return std::string(v);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        return std::string(std::string_view(v));
    } else if constexpr (std::is_same_v<U, bool>) {
        return v ? "true" : "false";
    } else if constexpr (std::is_integral_v<U>) {
        return std::to_string(v);
    } else if constexpr (std::is_floating_point_v<U>) {
        return numberText(static_cast<double>(v));
    } else if constexpr (std::is_same_v<U, engine::Json>) {
        if (v.is_null()) return std::nullopt;
        if (v.is_string()) return v.template get<std::string>();
        if (v.is_boolean()) return logText(v.template get<bool>());
        if (v.is_number_integer()) return v.dump();
        if (v.is_number()) return numberText(v.template get<double>());
        return v.dump();
    } else {
        // std::optional of any of the above
        if (!v) return std::nullopt;
        return logText(*v);
    }
}

template <class... V> void print(App& app, const LogOrigin& where, const V&... values) {
    loggerOf(app).write(logLine(where, {logText(values)...}));
}

} // namespace app

// What PRINT finds in a file that declares no LOG_MODULE: outside every namespace, so that a
// declaration inside the file's namespace hides it.
[[maybe_unused]] inline constexpr std::string_view logModule_{};
