// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of a window's start on this machine: a bare SDL window and renderer made as the app's
// window makes them, one cleared frame presented, and then the end. `make bench-peer` times it
// from spawn to that present beside the app's start to its first picture.
//
//   start_floor WIDTHxHEIGHT FRAME_FILE
//
// FRAME_FILE gets the line the app's --frame-times writes: "1 MONOTONIC_NS 0".
#include <SDL.h>

#include <cstdio>
#include <ctime>

int main(int argc, char** argv) {
    int width = 0, height = 0;
    if (argc != 3 || std::sscanf(argv[1], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "usage: start_floor WIDTHxHEIGHT FRAME_FILE\n");
        return 2;
    }
    std::FILE* out = std::fopen(argv[2], "w");
    if (!out || SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("Nobbelo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                          height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window
                                 ? SDL_CreateRenderer(window, -1,
                                                      SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC |
                                                          SDL_RENDERER_TARGETTEXTURE)
                                 : nullptr;
    if (!renderer) return 1;
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    std::fprintf(out, "1 %lld 0\n", static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
    std::fclose(out);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
