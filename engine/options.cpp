// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/options.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

namespace engine {

namespace {

// Turns a command line into an Options value, or into one message and no value. parseOptions walks
// the arguments once, left to right, and stops at the first one it refuses; parseSize and
// parseDecimal check the values that are numbers, and a rule that spans two options is checked
// after the walk. The number readers accept a text only when it is used up to its last character,
// so "640px" is no number. The help text is built apart from the parser, so a new option has to be
// added in both.
template <class T> bool parseNumber(const std::string& s, T& out) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, out);
    return ec == std::errc() && p == end;
}

// Only `text` is lowered, so `lower` must already be in lower case: "INF" matches "inf", but
// nothing with a letter would match "INF" given second.
bool sameLetters(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != lower[i]) return false;
    return true;
}

// "nan" or "nan(" letters, digits and '_' ")".
bool isNan(std::string_view text) {
    if (text.size() < 3 || !sameLetters(text.substr(0, 3), "nan")) return false;
    if (text.size() == 3) return true;
    // The shortest form with brackets is "nan()", five characters; that also keeps the size - 5
    // below from wrapping round.
    if (text.size() < 5 || text[3] != '(' || text.back() != ')') return false;
    for (const char c : text.substr(4, text.size() - 5))
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
    return true;
}

// Counts the digits from `i` on. An `i` at the end of the text is fine and gives 0, which
// parseDecimal relies on for "5." and "1e".
std::size_t digitsAt(std::string_view text, std::size_t i) {
    std::size_t n = 0;
    while (i + n < text.size() && std::isdigit(static_cast<unsigned char>(text[i + n])))
        ++n;
    return n;
}

bool parseSize(const std::string& s, int& w, int& h) {
    // Splits at the first 'x': "1136x640" gives 1136 and 640, while "10x20x30" leaves "20x30" for
    // the height and fails. `w` may already be overwritten when the height is refused.
    const auto x = s.find('x');
    return x != std::string::npos && parseNumber(s.substr(0, x), w) && parseNumber(s.substr(x + 1), h) &&
           w > 0 && h > 0 && w <= kMaxWindowSide && h <= kMaxWindowSide;
}

} // namespace

bool parseDecimal(std::string_view text, double& out) {
    const bool negative = !text.empty() && text[0] == '-';
    // The sign is taken off once for the checks below, so "--5" leaves "-5", which starts with no
    // digit and fails.
    const std::string_view body = text.substr(negative ? 1 : 0);
    if (sameLetters(body, "inf") || sameLetters(body, "infinity")) {
        out = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    if (isNan(body)) {
        out = negative ? -std::numeric_limits<double>::quiet_NaN() : std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    // Checks the syntax by hand before any conversion, `i` being the first character not yet
    // accepted. For "1.5e3" it goes from 1 to 3 after the fraction and to 5 after the exponent,
    // the text's size.
    std::size_t i = digitsAt(body, 0);
    std::size_t mantissaDigits = i;
    if (i < body.size() && body[i] == '.') {
        const std::size_t fraction = digitsAt(body, i + 1);
        mantissaDigits += fraction;
        i += 1 + fraction;
    }
    // Digits on either side of the point will do: "5." and ".5" pass, "." and the empty text do
    // not.
    if (mantissaDigits == 0) return false;
    if (i < body.size() && (body[i] == 'e' || body[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < body.size() && (body[j] == '+' || body[j] == '-')) ++j;
        const std::size_t exponent = digitsAt(body, j);
        if (exponent == 0) return false;
        i = j + exponent;
    }
    // Refuses what strtod would take or silently leave over: "0x10" stops at the 'x', "5 " at the
    // space.
    if (i != body.size()) return false;
    // What is left is the C library's own syntax, which rounds it correctly; out of range is an
    // infinity or a zero that the digits do not say.
    const std::string digits(text);
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise count against this number.
    errno = 0;
    const double v = std::strtod(digits.c_str(), nullptr);
    // ERANGE alone is not enough to refuse: a tiny result that is not zero may set it too, and is
    // kept. "1e400" and "1e-400" fail here, a plain "0" does not.
    if (errno == ERANGE && (std::isinf(v) || v == 0)) return false;
    out = v;
    return true;
}

std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error) {
    Options o;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument whatever it looks like, even one starting with "--", and moves
        // `i` past it so that the loop does not read it as an option.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        // Help and version only set a flag; the walk goes on, so a bad argument after them is
        // still an error. An option given twice keeps its last value.
        if (a == "--help" || a == "-h")
            o.help = true;
        else if (a == "--version")
            o.version = true;
        else if (a == "--headless")
            o.headless = true;
        else if (a == "--fullscreen")
            o.fullscreen = true;
        else if (a == "--kiosk")
            o.kiosk = o.fullscreen = true;
        else if (a == "--fixed-clock")
            o.fixedClock = true;
        else if (a == "--simulator")
            o.simulator = true;
        else if (a == "--trace-files")
            o.traceFiles = true;
        else if (a == "--touch")
            o.touchDevice = true;
        else if (a == "--no-touch")
            o.touchDevice = false;
        else if (a == "--window") {
            if (!value(v)) return std::nullopt;
            if (!parseSize(v, o.windowWidth, o.windowHeight)) {
                error = "--window takes WIDTHxHEIGHT, each from 1 to " + std::to_string(kMaxWindowSide) +
                        ", for example 1136x640";
                return std::nullopt;
            }
        } else if (a == "--duration") {
            double ms = 0;
            if (!value(v)) return std::nullopt;
            // parseDecimal accepts "inf" and "nan", so they have to be refused here.
            if (!parseDecimal(v, ms) || !std::isfinite(ms) || ms < 0) {
                error = "--duration takes milliseconds, a number from 0";
                return std::nullopt;
            }
            o.durationMs = ms;
        } else if (a == "--assets") {
            if (!value(o.assetDir)) return std::nullopt;
            // The error_code form returns false instead of throwing when the path cannot be
            // examined, so that ends in the same message.
            if (std::error_code ec; !std::filesystem::is_directory(o.assetDir, ec)) {
                error = "--assets takes a folder, and " + o.assetDir + " is none";
                return std::nullopt;
            }
        } else if (a == "--kiosk-code-file") {
            if (!value(o.kioskCodeFile)) return std::nullopt;
        } else if (a == "--documents") {
            if (!value(o.documentsDir)) return std::nullopt;
        } else if (a == "--script") {
            if (!value(o.scriptFile)) return std::nullopt;
        } else if (a == "--trace") {
            if (!value(o.traceFile)) return std::nullopt;
        } else if (a == "--screenshot-dir") {
            if (!value(o.screenshotDir)) return std::nullopt;
        } else if (a == "--frame-times") {
            if (!value(o.frameTimesFile)) return std::nullopt;
        } else {
            error = "unknown option " + a;
            return std::nullopt;
        }
    }
    // Checked after the loop so that the two options may come in either order. An empty file name
    // counts as none.
    if (o.kiosk && o.kioskCodeFile.empty()) {
        error = "--kiosk needs --kiosk-code-file FILE, the file of the code that lets an adult leave it";
        return std::nullopt;
    }
    return o;
}

// `appOptions` goes in as it stands after --duration, so it must bring its own indentation and
// line ends. The defaults named here are plain text: changing one in Options means changing it
// here too.
std::string usage(const std::string& program, const std::string& appOptions) {
    return "usage: " + program +
           " [options]\n"
           "  --headless            run without a window on the simulated platform, as fast as possible\n"
           "  --window WxH          window (or simulated screen) size in pixels, default 1136x640\n"
           "  --fullscreen          start in full screen (F11 toggles)\n"
           "  --kiosk               full screen for good: the back key never ends the app, and closing\n"
           "                        the window (or Alt+F4) ends it only when the app agrees\n"
           "  --kiosk-code-file FILE  the kiosk's code (4 to 32 digits) that an adult types to leave it\n"
           "  --fixed-clock         window: the clock moves 1000/60 ms a frame whatever the wall time,\n"
           "                        and sounds and videos end after their files' durations (as headless)\n"
           "  --duration MS         stop after this much time\n" +
           appOptions +
           "  --assets DIR          asset folder (default: the installed pack, else the generated one)\n"
           "  --documents DIR       folder of the settings file (default: the user's data folder)\n"
           "  --script FILE         scripted input ('-' for standard input, line by line)\n"
           "  --trace FILE          write the trace as JSON Lines ('-' for standard output)\n"
           "  --trace-files         the trace also names every file of the pack the app opens\n"
           "  --screenshot-dir DIR  where the script's screenshots go (default: screenshots)\n"
           "  --frame-times FILE    window: a line per presented frame: its number, the monotonic clock\n"
           "                        in ns and the picture quads drawn (for measuring the app)\n"
           "  --simulator           headless: behave as the desktop simulator (one pointer)\n"
           "  --touch, --no-touch   window: report a touch screen, or the desktop simulator (default)\n"
           "  --version             print the version and exit\n"
           "  -h, --help            print this help and exit\n";
}

} // namespace engine
