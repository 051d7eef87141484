// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the display tree with an SDL_Renderer: every object as an affine quad (SDL_RenderGeometry),
// so rotation, mirroring and the shear of rotated, unevenly scaled parents come out right.
//   [X] Images, sheet frames with trim offsets, sprites, tint, alpha down the tree, visibility.
//   [X] Rectangles with a fill colour or a radial gradient (cached gradient textures).
//   [X] Masks on images and groups, nested: the subtree goes to an offscreen layer only as large
//       as the mask's box on the target, is multiplied by the mask and copied back inside the
//       mask's rectangle only. On renderers without custom blend modes (the software one) the
//       multiply is done on the CPU.
//   [X] Capture of the last presented frame, without drawing every frame twice.
//   [X] Textures live in Bitmap::gpu: one per picture, made on first use, freed with the picture;
//       a picture read from a file then lets its pixels go (a hit test decodes them again).
//   [X] What lies wholly outside the screen (or a mask's layer box) is not drawn.
//   [X] What a later opaque picture (or the video) hides wholly is left out of the list, masked
//       layers with all they hold, and so is a masked layer whose mask covers no pixel's centre (a
//       mask scaled to a dot); its picture is neither decoded nor uploaded, and the screen is not
//       cleared under a cover that holds all of it. Hidden pictures are decoded ahead, on one
//       thread, from the next frame on, and uploaded one a frame once decoded, so that the frame
//       that uncovers them has nothing left to do.
//
// Call flow: draw() walks the tree into a list of commands (record()) and runs it on the screen;
// present() shows it. capture() runs the same list again into a texture and reads that back, so
// the copy is the frame that was shown even when the tree has changed since. Between the walk and
// the run, leaveOutHidden() goes through the list from the top down and takes out what is hidden.
// The list keeps the pictures it names alive until the next walk. Without a screen (a software renderer on a
// surface), record() alone every frame and capture() when a picture is wanted.
#pragma once
#include "engine/backend.h"
#include "engine/decode_ahead.h"
#include "engine/display.h"
#include "engine/geometry.h"
#include "engine/video.h"

#include <SDL.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <tuple>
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
    struct Hidden {
        std::size_t quads = 0;     // quads under a cover, those of hidden masked layers too
        bool screenCleared = true; // false when a cover holds the whole screen
    };
    const Hidden& hidden() const { return hidden_; }
    // The picture quads the last walk left in the list: what the frame draws of pictures.
    std::size_t pictureQuads() const;
    // Waits for the pictures handed to the decoder ahead (benchmarks).
    void finishDecodingAhead() { ahead_.finish(); }

private:
    enum class Op : std::uint8_t { Bind, Clear, Quad, Composite, MaskOnCpu, Staged, Video };
    enum class Tex : std::uint8_t { None, Picture, Mask, Gradient };
    struct Command {
        Op op;
        Tex tex = Tex::None;
        std::size_t depth = 0;     // Bind, Composite (the layer), MaskOnCpu
        SDL_Rect box{};            // Bind: the clip; MaskOnCpu: the layer's pixels; Composite, Staged:
                                   // where the layer goes on the target below
        std::size_t vertex = 0;    // Quad, Composite: the first corner
        std::uint8_t corners = 4;  // Quad, Composite: a convex polygon, fanned from the first corner
        bool turned = false;       // Quad: not upright on screen
        bool cover = false;        // Quad: an upright picture at full alpha, opaque if its picture is
        std::size_t opens = 0;     // Composite, Staged: the Bind that opens the layer
        bool showsNoPixel = false; // Composite, Staged: the mask covers no pixel's centre
        std::size_t kept = 0;      // with a bitmap: its place in kept_
        const Bitmap* bitmap = nullptr;
        RadialGradient gradient{}; // Tex::Gradient, with the box size below
        double width = 0, height = 0;
        Affine maskToPixels{}; // MaskOnCpu
        SDL_FRect videoBox{};
    };
    struct GradientKey {
        std::uint32_t color1, color2;
        int cx, cy, radius, aspect;
        auto tie() const { return std::tie(color1, color2, cx, cy, radius, aspect); }
        bool operator<(const GradientKey& o) const { return tie() < o.tie(); }
    };

    // Building the list.
    void drawNode(const DisplayObject& object, const Affine& parent, double parentAlpha, std::size_t depth);
    void drawContent(const DisplayObject& object, const Affine& transform, double alpha, std::size_t depth);
    void drawMasked(const DisplayObject& object, const Affine& transform, double alpha, std::size_t depth);
    // `clip`: the pixels the current target may show; a quad wholly outside them is left out.
    void drawImage(const Image& image, const Affine& transform, double alpha, const SDL_Rect& clip);
    void drawRect(const Rect& rect, const Affine& transform, double alpha, const SDL_Rect& clip);
    std::size_t addQuad(const Affine& transform, const Bounds& box, const Bounds& uv, SDL_Color color);
    void keep(Command& c, const std::shared_ptr<const Bitmap>& bitmap);

    // Leaving out what is hidden.
    class Covers;
    void leaveOutHidden(bool decodeCovers);
    void readyHiddenPictures();
    void hideCovered(std::size_t begin, std::size_t end, const SDL_Rect& clip, Covers& covers,
                     bool decodeCovers);
    void hide(std::size_t first, std::size_t last);
    bool opaquePicture(const Bitmap& bitmap, bool decode);
    void record(const Group& stage, const VideoView& video, const ScreenMetrics& metrics, bool decodeCovers);

    // Running it.
    void run(SDL_Texture* screen, bool advanceVideo);
    void sizeLayers();
    SDL_Texture* layer(std::size_t depth) const;
    void bind(std::size_t depth, const SDL_Rect* clip);
    void composite(const Command& c);
    void geometry(SDL_Texture* texture, std::size_t vertex, int corners, bool turned);
    int softwareQuad(SDL_Texture* texture, const SDL_Vertex* corners);
    void maskOnCpu(const Command& c);

    SDL_Texture* colorTexture(const Bitmap& bitmap, bool& opaque);
    SDL_Texture* maskTexture(const Bitmap& bitmap);
    SDL_Texture* gradientTexture(const RadialGradient& gradient, double width, double height);

    SDL_Renderer* renderer_;
    // Textures in Bitmap::gpu belong to the renderer that holds this token; a reset or another
    // renderer makes them stale.
    std::shared_ptr<int> token_;
    bool masksOnGpu_ = false;
    bool splitTurnedQuads_ = false;
    SDL_BlendMode multiplyByMask_ = SDL_BLENDMODE_INVALID;
    SDL_BlendMode premultipliedOver_ = SDL_BLENDMODE_INVALID;
    int maxTexture_ = 0;
    int width_ = 0, height_ = 0;

    std::vector<Command> commands_;
    std::vector<SDL_Vertex> vertices_;
    std::vector<std::shared_ptr<const Bitmap>> kept_;
    // While building: the pixels each depth's target may touch, in its own pixels (a layer's
    // (0, 0) is the top-left corner of its mask's box on the target below), and the largest box
    // each layer depth holds this frame.
    std::vector<SDL_Rect> clips_;
    std::vector<SDL_Point> layerSizes_;
    bool drawn_ = false;
    std::vector<bool> left_;                             // while leaving out: commands hidden
    std::vector<std::weak_ptr<const Bitmap>> undecoded_; // hidden pictures that will want pixels
    std::vector<const Bitmap*> toUpload_;                // hidden ones with pixels, no texture yet
    Hidden hidden_;
    bool geometryRefused_ = false; // reported once

    struct Layer {
        SDL_Texture* texture = nullptr;
        SDL_Point size{0, 0};
    };
    SDL_Texture* screen_ = nullptr;  // where depth 0 goes while running (null: the back buffer)
    std::vector<Layer> layers_;      // [d] for mask depth d >= 1, as large as its boxes; [0] unused
    SDL_Texture* staging_ = nullptr; // CPU mask results on their way back to the GPU
    std::vector<std::uint8_t> scratch_;
    std::map<GradientKey, SDL_Texture*> gradients_;
    VideoPainter videoPainter_;
    DecodeAhead ahead_; // last: its thread ends before the rest goes
};

} // namespace engine::sdl
