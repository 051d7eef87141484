// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the frame's draw list (engine/render/draw_list.h) with an SDL_Renderer: every quad through
// SDL_RenderGeometry. The fallback where no GL ES 3 context can be had, and the headless painter's
// runner on SDL's software renderer.
//   [X] Masks, nested: the masked content goes to an offscreen layer only as large as the mask's
//       box, is multiplied by the mask and copied back inside the mask's polygon only. On
//       renderers without custom blend modes (the software one) the multiply is done on the CPU.
//   [X] Capture of the last presented frame, without drawing every frame twice.
//   [X] Textures live in the picture's slot: one per picture, made on first use, freed with the
//       picture; a picture read from a file then lets its pixels go (a hit test decodes them again).
//   [X] Gradients: one cached texture per look.
//
// Call flow: draw() walks the tree into the list and runs it on the screen; present() shows it.
// capture() runs the same list again into a texture and reads that back, so the copy is the frame
// that was shown even when the tree has changed since. Without a screen (a software renderer on a
// surface), record() alone every frame and capture() when a picture is wanted.
#pragma once
#include "engine/backend.h"
#include "engine/display.h"
#include "engine/render/draw_list.h"
#include "engine/render/gradient.h"
#include "engine/video.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace engine::sdl {

class TreeRenderer {
public:
    explicit TreeRenderer(SDL_Renderer* renderer);
    ~TreeRenderer();
    TreeRenderer(const TreeRenderer&) = delete;
    TreeRenderer& operator=(const TreeRenderer&) = delete;

    // Draws the current video picture into a pixel rectangle of the target; `advance` is false
    // when the frame is drawn again for a capture (the same picture, not the next). Without a
    // painter, a visible video view is a black box.
    using VideoPainter = std::function<void(SDL_Renderer*, const SDL_FRect& box, bool advance)>;
    void setVideoPainter(VideoPainter painter) { videoPainter_ = std::move(painter); }

    // Draws the tree and then the video view on the screen's back buffer.
    void draw(const Group& stage, const VideoView& video, const ScreenMetrics& metrics);
    // Walks the tree and the video view into the list that capture() runs, drawing nothing.
    void record(const Group& stage, const VideoView& video, const ScreenMetrics& metrics);
    void present() { SDL_RenderPresent(renderer_); }
    // The last drawn frame, RGBA; black when nothing was drawn yet.
    std::shared_ptr<Bitmap> capture(int width, int height);

    // After SDL_RENDER_DEVICE_RESET: every texture is gone and is made again on next use.
    void deviceReset();

    bool masksOnGpu() const { return masksOnGpu_; }

    // What the last walk left out.
    using Hidden = render::DrawList::Hidden;
    const Hidden& hidden() const { return list_.hidden(); }
    // Waits for the pictures handed to the decoder ahead (benchmarks).
    void finishDecodingAhead() { list_.finishDecodingAhead(); }

private:
    class Textures;
    Textures& texturesOf(const Bitmap& bitmap);
    void run(SDL_Texture* screen, bool advanceVideo);
    void sizeLayers();
    SDL_Texture* layer(std::size_t depth) const;
    void bind(std::size_t depth);
    void endMask(const render::Command& opening);
    // Draws vertices of the list moved by `origin` (the corner of the target's box on the screen).
    void geometry(SDL_Texture* texture, std::size_t vertex, int corners, bool turned, SDL_Point origin);
    void geometry(SDL_Texture* texture, const SDL_Vertex* v, int corners, bool turned);
    int softwareQuad(SDL_Texture* texture, const SDL_Vertex* corners);
    void maskOnCpu(const render::Command& opening);

    SDL_Texture* colorTexture(const Bitmap& bitmap, bool& opaque);
    SDL_Texture* maskTexture(const Bitmap& bitmap);
    SDL_Texture* gradientTexture(const RadialGradient& gradient, double width, double height);

    SDL_Renderer* renderer_;
    // Textures in the pictures' slots belong to the renderer that holds this token; a reset or
    // another renderer makes them stale.
    std::shared_ptr<int> token_;
    bool masksOnGpu_ = false;
    bool splitTurnedQuads_ = false;
    SDL_BlendMode multiplyByMask_ = SDL_BLENDMODE_INVALID;
    SDL_BlendMode premultipliedOver_ = SDL_BLENDMODE_INVALID;
    int maxTexture_ = 0;
    bool geometryRefused_ = false; // reported once

    struct Layer {
        SDL_Texture* texture = nullptr;
        SDL_Point size{0, 0};
    };
    struct Target {
        render::PixelBox box; // on the screen; a layer's pixel (0, 0) is its corner
    };
    SDL_Texture* screen_ = nullptr;     // where depth 0 goes while running (null: the back buffer)
    std::vector<Layer> layers_;         // [d] for mask depth d >= 1, as large as its boxes; [0] unused
    std::vector<SDL_Point> layerSizes_; // the largest box each depth holds this frame
    std::vector<Target> targets_;       // while running: each depth's box
    std::size_t depth_ = 0;             // while running: the current target
    std::vector<SDL_Vertex> scratch_;
    SDL_Texture* staging_ = nullptr; // CPU mask results on their way back to the GPU
    int stagingWidth_ = 0, stagingHeight_ = 0;
    std::vector<std::uint8_t> readBack_;
    std::map<render::GradientKey, SDL_Texture*> gradients_;
    VideoPainter videoPainter_;
    render::DrawList list_; // last: its decoder's thread ends before the textures go
};

} // namespace engine::sdl
