// SPDX-License-Identifier: GPL-3.0-or-later
// assetgen: generates Nobbelo's placeholder asset pack from tools/assetgen/manifest.json.
#include "generate.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <iostream>

namespace {
// Turns the command line into Options, starts SDL and its font and image libraries, runs
// generatePack between start-up and shut-down, and hands its result back as the exit code. Bad
// arguments and a failed SDL or font start-up end the program with code 2 before any entry is
// made.
void usage() {
    std::cerr << "usage: assetgen --manifest FILE --out DIR [--jobs N] [--force] [--only TEXT] [--quiet]\n"
                 "  Makes every entry of the manifest that is missing or out of date in DIR.\n";
}
} // namespace

int main(int argc, char** argv) {
    assetgen::Options opt;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the argument after the current flag and moves i past it, so the loop doesn't read
        // the value as a flag.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--manifest")
            opt.manifest = value();
        else if (a == "--out")
            opt.outDir = value();
        else if (a == "--jobs")
            opt.jobs = static_cast<unsigned>(std::stoul(value()));
        else if (a == "--force")
            opt.force = true;
        else if (a == "--only")
            opt.only = value();
        else if (a == "--quiet")
            opt.quiet = true;
        else {
            usage();
            // Asking for help is a success; any other unknown argument is a usage error.
            return a == "--help" || a == "-h" ? 0 : 2;
        }
    }
    // Checked after the loop, so flags may come in any order.
    if (opt.manifest.empty() || opt.outDir.empty()) {
        usage();
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN); // a tool that quits early must not take the generator with it
    // Software surfaces only: no video subsystem, so no display is needed.
    if (SDL_Init(0) != 0 || TTF_Init() != 0) {
        std::cerr << "assetgen: SDL start-up failed: " << SDL_GetError() << "\n";
        return 2;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    int rc = assetgen::generatePack(opt);
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    return rc;
}
