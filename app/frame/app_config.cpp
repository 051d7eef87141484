// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame/app_config.h"

#include <charconv>

namespace app {

// Takes the app's own options out of the command line and leaves the other arguments, in their
// order, for whoever reads them next. When a value is missing or malformed it sets error and
// returns nothing, with args as it was, because args is replaced only after the whole walk. The
// usage text and the app's identity for the engine are supplied here too.
std::optional<AppConfig> takeAppOptions(std::vector<std::string>& args, std::string& error) {
    AppConfig c;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a != "--language" && a != "--seed") {
            rest.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs a value";
            return std::nullopt;
        }
        const std::string& v = args[++i];
        if (a == "--language") {
            c.language = v;
        } else {
            unsigned seed = 0;
            const char* end = v.data() + v.size();
            const auto [p, ec] = std::from_chars(v.data(), end, seed);
            // Both tests are needed: "12x" parses as 12 but stops before the end, while "", "-3"
            // and a number too large for unsigned set ec.
            if (ec != std::errc() || p != end) {
                error = "--seed takes a whole number";
                return std::nullopt;
            }
            c.seed = seed;
        }
    }
    args = std::move(rest);
    return c;
}

std::string appOptionsUsage() {
    return "  --seed N              seed the random generator (reproducible runs)\n"
           "  --language CODE       dk, se, no or nl instead of the configured language\n";
}

engine::AppIdentity appIdentity() {
    // The display configuration is given in portrait terms; the app runs in landscape.
    return {kDisplayConfig.appName,
            {double(kDisplayConfig.contentHeight), double(kDisplayConfig.contentWidth)}};
}

} // namespace app
