// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the pack: checks what is missing or out of date and makes it on a pool of threads.
#pragma once

#include "manifest.h"

#include <string>

namespace assetgen {

struct Options {
    std::string manifest;
    std::string outDir;
    unsigned jobs = 0; // 0: one per hardware thread
    bool force = false;
    std::string only; // make only entries whose path contains this
    bool quiet = false;
};

// A hash of the entry and the generator's sources: a change to either remakes the entry.
std::string entryHash(const Entry& e);

// Makes one entry into outDir (all its variants and modules); throws on failure.
void makeEntry(const Entry& e, const Manifest& m, const std::string& outDir);

// Returns the process exit code.
int generatePack(const Options& opt);

} // namespace assetgen
