// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/trace.h"
#include <cmath>

namespace engine {

Json traceNumber(double v) {
    const double rounded = std::round(v * 1000) / 1000;
    // 16.66667 becomes 16.667, while 33.0004 rounds to 33 and goes on as an integer, because a
    // double would be dumped as 33.0.
    return rounded == std::floor(rounded) ? Json(static_cast<long long>(rounded)) : Json(rounded);
}

Trace::~Trace() {
    close();
}

bool Trace::open(const std::string& file) {
    // The earlier file is flushed and closed even when the new one then fails to open.
    close();
    if (file == "-") {
        out_ = stdout;
        ownsFile_ = false;
        return true;
    }
    out_ = std::fopen(file.c_str(), "w");
    ownsFile_ = out_ != nullptr;
    return out_ != nullptr;
}

void Trace::close() {
    if (out_) std::fflush(out_);
    // Standard output is only flushed, as it was not opened here.
    if (ownsFile_ && out_) std::fclose(out_);
    out_ = nullptr;
    ownsFile_ = false;
}

void Trace::write(std::string_view ev, Json fields) {
    if (!enabled()) return;
    const Json t = traceNumber(clock_ ? clock_() : 0);
    if (out_) {
        // "t" and "ev" first, for people reading the file.
        std::string text = "{\"t\":" + t.dump() + ",\"ev\":" + Json(ev).dump();
        // Invalid UTF-8 in a logged text is replaced; by default dump() would throw on it.
        const std::string rest = fields.dump(-1, ' ', false, Json::error_handler_t::replace);
        // An empty object dumps as two characters and needs just the closing brace. Otherwise the
        // opening brace is cut off and the rest, with its own closing brace, follows a comma.
        text += rest.size() > 2 ? "," + rest.substr(1) : "}";
        text += '\n';
        std::fwrite(text.data(), 1, text.size(), out_);
        if (out_ == stdout) std::fflush(out_);
    }
    if (sink_) {
        fields["t"] = t;
        fields["ev"] = ev;
        sink_(fields);
    }
}

void Trace::scene(std::string_view name) {
    // The helpers test enabled() themselves so that the fields are not built for nothing; the test
    // in write() comes too late for that.
    if (enabled()) write("scene", {{"name", name}});
}
void Trace::log(std::string_view text) {
    if (enabled()) write("log", {{"text", text}});
}
void Trace::event(std::string_view name) {
    if (enabled()) write("event", {{"name", name}});
}
void Trace::error(std::string_view text) {
    if (enabled()) write("error", {{"text", text}});
}
void Trace::imageMissing(std::string_view path) {
    if (enabled()) write("image", {{"op", "missing"}, {"path", path}});
}
void Trace::url(std::string_view url) {
    if (enabled()) write("url", {{"url", url}});
}

} // namespace engine
