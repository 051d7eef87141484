// Command-line options of the app binary.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct Options {
    bool headless = false;
    int windowWidth = 1136, windowHeight = 640;
    bool fullscreen = false;
    bool simulator = false;           // headless: report the desktop simulator
    std::optional<bool> touchDevice;  // window: --touch / --no-touch override the desktop default
    std::optional<double> durationMs; // stop after this much clock time
    std::optional<unsigned> seed;
    std::optional<std::string> language;
    std::string assetDir;
    std::string documentsDir;
    std::string scriptFile;
    std::string traceFile;
    std::string screenshotDir = "screenshots";
    bool help = false;
};

// Parses argv; on an error returns nullopt and puts a message in `error`.
std::optional<Options> parseOptions(const std::vector<std::string>& args, std::string& error);
std::string usage(const std::string& program);

} // namespace engine
