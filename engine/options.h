// SPDX-License-Identifier: GPL-3.0-or-later
// The platform's command-line options: the window, the run's limits, its files. An app adds its
// own options and takes them out before these are parsed.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The largest window side, in pixels, SDL opens; a headless screen keeps to it too.
inline constexpr int kMaxWindowSide = 16384;

struct Options {
    bool headless = false;
    int windowWidth = 1136, windowHeight = 640;
    bool fullscreen = false;
    bool kiosk = false;               // full screen for good; see RuntimeConfig::kiosk
    std::string kioskCodeFile;        // the kiosk's way out: a file holding the administrator's code
    bool fixedClock = false;          // window: the clock moves 1000/60 ms a frame, as headless
    bool simulator = false;           // headless: report the desktop simulator
    std::optional<bool> touchDevice;  // window: --touch / --no-touch override the desktop default
    std::optional<double> durationMs; // stop after this much clock time
    std::string assetDir;
    std::string documentsDir;
    std::string scriptFile;
    std::string traceFile;
    bool traceFiles = false; // the trace also names every file of the pack the app opens
    std::string screenshotDir = "screenshots";
    std::string frameTimesFile; // window: one line per presented frame, for outside measurements
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program's name; on an error returns nullopt and puts a message
// in `error`. An --assets that names no folder is an error here, before anything starts.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
// A whole text as a number, read as std::from_chars reads one (an optional '-', digits with an
// optional point and exponent, or inf, infinity, nan; no '+', no spaces, nothing beyond). Not every
// standard library has from_chars for floating point; this one reads the same on each. False for
// anything else, and for a number beyond the range of a double.
bool parseDecimal(std::string_view text, double& out);
// The usage line and one line per option; `appOptions` (the app's own lines) go among them.
std::string usage(const std::string& program, const std::string& appOptions = "");

} // namespace engine
