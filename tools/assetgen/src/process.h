// SPDX-License-Identifier: GPL-3.0-or-later
// Running the external tools (ffmpeg, espeak-ng) without a shell, safely from worker threads.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace assetgen {

// Full path of a program on PATH, or empty.
std::string findProgram(const std::string& name);

// Throws naming the Debian package when the program is missing.
void requireProgram(const std::string& name, const std::string& debianPackage);

// Runs argv; feed (if given) writes the child's standard input through the callback.
// Throws with the tool's error output when it fails.
using Feeder = std::function<void(const std::function<void(const void*, size_t)>& write)>;
void runProgram(const std::vector<std::string>& argv, const Feeder& feed = {});

// Runs argv and returns what it wrote to its standard output.
std::string captureProgram(const std::vector<std::string>& argv);

} // namespace assetgen
