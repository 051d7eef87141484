// SPDX-License-Identifier: GPL-3.0-or-later
// assetgen_icons: the launcher icon at every size of the hicolor theme, for the desktop package.
// Not part of the pack (the app never shows it), so it lives beside the generator's sources and
// leaves the pack's stamp alone.
#include "icons.h"

#include <SDL.h>

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: assetgen_icons DIR NAME\n"
                     "  Makes DIR/<n>x<n>/apps/NAME.png for every size of the hicolor theme.\n";
        return 2;
    }
    // Software surfaces only: no display is needed.
    if (SDL_Init(0) != 0) {
        std::cerr << "assetgen_icons: SDL start-up failed: " << SDL_GetError() << "\n";
        return 2;
    }
    int rc = 0;
    try {
        assetgen::makeIcons(argv[1], argv[2]);
    } catch (const std::exception& e) {
        std::cerr << "assetgen_icons: " << e.what() << "\n";
        rc = 1;
    }
    SDL_Quit();
    return rc;
}
