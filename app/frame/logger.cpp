// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame/logger.h"

#include "app/frame/app.h"
#include "engine/trace.h"

#include <cstdio>

namespace app {

std::string moduleLabel(std::string_view file) {
    const auto slash = file.find_last_of('/');
    std::string_view base = slash == std::string_view::npos ? file : file.substr(slash + 1);
    return std::string(base.substr(0, base.find('.')));
}

std::string logPrefix(const LogOrigin& where) {
    std::string label = (where.module.empty() ? moduleLabel(where.file) : std::string(where.module)) + ":";
    if (label.size() < 8) label += '\t'; // keeps short labels in the same column as long ones
    std::string line = std::to_string(where.functionLine);
    if (line.size() < 3) line.insert(0, 3 - line.size(), ' ');
    return label + '\t' + line;
}

std::string logLine(const LogOrigin& where, const std::vector<std::optional<std::string>>& values) {
    std::string out = logPrefix(where) + '\t';
    for (const auto& v : values) {
        if (!v) break;
        out += *v;
        out += '\t';
    }
    return out;
}

std::string numberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.14g", v);
    return buf;
}

void Logger::write(const std::string& line) {
    // A trace on standard output keeps it to JSON Lines: the plain lines move to standard error.
    std::FILE* out = trace_.onStandardOutput() ? stderr : stdout;
    std::fputs(line.c_str(), out);
    std::fputc('\n', out);
    std::fflush(out); // unbuffered: a line is out before whatever comes next, a crash included
    trace_.log(line);
}

Logger& loggerOf(App& app) {
    return app.logger();
}

} // namespace app
