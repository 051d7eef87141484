// SPDX-License-Identifier: GPL-3.0-or-later
// One frame of the display tree as a list of draws, in screen pixels, for a runner to put on a
// screen: the SDL_Renderer runner (engine/sdl/sdl_renderer.h) and the GL ES 3 runner
// (engine/render/gles_renderer.h) run the same list.
//   [X] Images, sheet frames with trim offsets, sprites, tint, alpha down the tree, visibility:
//       every object an affine quad, so rotation, mirroring and the shear of rotated, unevenly
//       scaled parents come out right; a picture's quad cut to the outline of what it does not
//       leave transparent where that takes off a good share of its pixels (software GL pays for
//       every pixel a quad covers, and for every corner).
//   [X] Rectangles with a fill colour or a radial gradient.
//   [X] Masks on images and groups, nested: what a mask holds lies between a MaskBegin, which
//       names the mask, where its pixels fall on the screen and the box of pixels it may show,
//       and its MaskEnd. Each runner applies it its own way.
//   [X] What lies wholly outside the screen (or a mask's box) is not recorded.
//   [X] What a later opaque picture (or the video) hides wholly is left out, masked parts with all
//       they hold, and so is a mask that covers no pixel's centre (a mask scaled to a dot); the
//       screen is not cleared under a cover that holds all of it. Hidden pictures are decoded
//       ahead, on one thread, from the next frame on, and handed to the runner to upload one a
//       frame once decoded, so that the frame that uncovers them has nothing left to do.
//   [X] The list keeps the pictures it names alive until the next walk, so a runner can run it
//       again for a capture after the tree has changed.
#pragma once
#include "engine/backend.h"
#include "engine/decode_ahead.h"
#include "engine/display.h"
#include "engine/geometry.h"
#include "engine/render/textured_polygon.h"
#include "engine/video.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine::render {

struct Color8 {
    std::uint8_t r, g, b, a;
};

struct Vertex {
    float x, y; // screen pixels
    float u, v; // texture coordinates, 0 .. 1
    Color8 color;
};

enum class Op : std::uint8_t { Quad, MaskBegin, MaskEnd, Video };
enum class Fill : std::uint8_t { Color, Picture, Gradient };

struct Command {
    Op op;
    Fill fill = Fill::Color;
    std::size_t vertex = 0;         // Quad, MaskBegin: the first corner
    std::uint8_t corners = 4;       // Quad, MaskBegin: a convex polygon, fanned from the first corner
    bool turned = false;            // Quad: not upright on screen
    bool cover = false;             // Quad: an upright picture at full alpha, opaque if its picture is
    const Bitmap* bitmap = nullptr; // Picture; MaskBegin: the mask
    std::size_t kept = 0;           // with a bitmap: its place in the list's kept pictures
    RadialGradient gradient{};      // Gradient, with the box size below in points
    double width = 0, height = 0;
    // MaskBegin: its nesting (1 for a mask in no other), the box of screen pixels it may show
    // (inside the box of the mask it lies in), and its pixels' place on the screen. Its polygon is
    // the mask's rectangle cut to what the mask shows and to the box, its texture coordinates
    // those of the mask.
    std::size_t depth = 0;
    PixelBox box{};
    Affine maskToPixels{};
    bool showsNoPixel = false; // the mask covers no pixel's centre
    std::size_t opens = 0;     // MaskEnd: its MaskBegin
    Bounds videoBox{};         // Video: screen pixels
};

class DrawList {
public:
    struct Options {
        // Cut pictures' quads to what they show; off for a runner that wants its quads whole.
        bool cutToOutlines = true;
        int maxTexture = 0; // the runner's largest texture side: a larger picture is never drawn
        // Decode hidden pictures ahead on a thread of their own (not where there are no threads).
        bool decodeAhead = true;
    };
    DrawList(Options options, std::shared_ptr<int> owner);
    DrawList(const DrawList&) = delete;
    DrawList& operator=(const DrawList&) = delete;

    // Whose textures count as on the GPU (a runner's token, made anew when its device was lost).
    void setOwner(std::shared_ptr<int> owner) { owner_ = std::move(owner); }

    // Walks the tree and the video view (above everything) into the list. `decodeCovers`: every
    // recorded picture is drawn at once, so a cover's pixels may be decoded to know it is opaque; a
    // list recorded for a capture that may never come decodes nothing for it.
    void record(const Group& stage, const VideoView& video, const ScreenMetrics& metrics, bool decodeCovers);
    // Before a frame is recorded: one picture the last frame left out whose pixels are in memory
    // goes to `upload`, and when none waits, the decoder ahead is given the next one.
    void readyHiddenPictures(const std::function<void(const Bitmap&)>& upload);

    bool recorded() const { return recorded_; }
    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<Command>& commands() const { return commands_; }
    const std::vector<Vertex>& vertices() const { return vertices_; }

    // What the last walk left out.
    struct Hidden {
        std::size_t quads = 0;     // quads under a cover, those of hidden masks too
        bool screenCleared = true; // false when a cover holds the whole screen
    };
    const Hidden& hidden() const { return hidden_; }
    // The picture quads the last walk left in the list: what the frame draws of pictures.
    std::size_t pictureQuads() const;
    // The pictures the last walk left out that are neither on the GPU nor in memory, in order.
    struct Undecoded {
        std::weak_ptr<const Bitmap> bitmap;
        bool mask = false; // it is wanted as a mask, whose texture is made of its pixels
    };
    const std::vector<Undecoded>& undecoded() const { return undecoded_; }
    // Waits for the pictures handed to the decoder ahead (benchmarks, tests).
    void finishDecodingAhead() { ahead_.finish(); }

private:
    class Covers;
    void drawNode(const DisplayObject& object, const Affine& parent, double parentAlpha, std::size_t depth);
    void drawContent(const DisplayObject& object, const Affine& transform, double alpha, std::size_t depth);
    void drawMasked(const DisplayObject& object, const Affine& transform, double alpha, std::size_t depth);
    void drawImage(const Image& image, const Affine& transform, double alpha, const PixelBox& clip);
    void drawRect(const Rect& rect, const Affine& transform, double alpha, const PixelBox& clip);
    std::size_t addQuad(const Affine& transform, const Bounds& box, const Bounds& uv, Color8 color);
    void keep(Command& c, const std::shared_ptr<const Bitmap>& bitmap);

    void leaveOutHidden(bool decodeCovers);
    void hideCovered(std::size_t begin, std::size_t end, const PixelBox& clip, Covers& covers,
                     bool decodeCovers);
    void hide(std::size_t first, std::size_t last);
    bool opaquePicture(const Bitmap& bitmap, bool decode);

    Options options_;
    std::shared_ptr<int> owner_;
    int width_ = 0, height_ = 0;
    bool recorded_ = false;
    std::vector<Command> commands_;
    std::vector<Vertex> vertices_;
    std::vector<std::shared_ptr<const Bitmap>> kept_;
    std::vector<PixelBox> clips_;         // while building: the pixels each mask depth may show
    std::vector<bool> left_;              // while leaving out: commands hidden
    std::vector<Undecoded> undecoded_;    // hidden pictures that will want pixels
    std::vector<const Bitmap*> toUpload_; // hidden ones with pixels, no texture yet
    Hidden hidden_;
    DecodeAhead ahead_; // last: its thread ends before the rest goes
};

} // namespace engine::render
