// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the frame's draw list (engine/render/draw_list.h) with OpenGL ES 3.0: the desktop window's
// renderer (an SDL GL ES context) and the browser's (WebGL 2), the same code. The platform makes
// the context current before each call and shows the frame itself (a buffer swap; the browser
// shows what was drawn when its frame callback returns).
//   [X] Pictures, sheet frames, rectangles, tint, alpha, gradients, the video's box.
//   [X] Masks in the same pass: each vertex carries where it falls in the masks it lies in, and the
//       fragment shader multiplies by their values, up to kMaxMaskDepth nested; no offscreen layer.
//   [X] Batching: consecutive quads of one texture, blend state and masks are one draw; one vertex
//       buffer upload a frame; opaque pictures at full alpha drawn without blending; a program
//       per mask count and tint, so that a run of pictures as they are pays for no tint.
//   [X] One clear a frame, and none under a cover that holds the whole screen; no flush or finish.
//   [X] Capture of the last drawn frame: the list run again into a framebuffer and read back.
//   [X] Context loss: contextLost() forgets every GL object, which is made again on next use.
//   [X] Letterboxing and the device pixel ratio: the platform's ScreenMetrics, in drawable pixels.
//   [X] A platform's own picture decoder (the browser's), for pictures that are hidden now: their
//       files go straight into textures, no pixels of theirs in memory here.
#pragma once
#include "engine/backend.h"
#include "engine/display.h"
#include "engine/render/draw_list.h"
#include "engine/render/gradient.h"
#include "engine/video.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace engine::render {

// The renderer's texture for the video's pictures. The platform puts a picture in: natively with
// upload() (decoded RGBA), in the browser by binding name() and uploading a <video> element, then
// telling its size with setSize().
class VideoTexture {
public:
    unsigned name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    void upload(int width, int height, const std::uint8_t* rgba);
    void setSize(int width, int height) {
        width_ = width;
        height_ = height;
    }

private:
    friend class GlesRenderer;
    unsigned name_ = 0;
    int width_ = 0, height_ = 0;
};

// One picture file decoded by the platform on its own (the browser's decoder, off the page's main
// thread), held in the picture's slot: it goes with the picture, or with the textures of a lost
// context, and a decode that is still running then is abandoned, its result dropped when it comes.
class TextureDecode {
public:
    enum class State { Decoding, Ready, Failed };
    virtual ~TextureDecode() = default;
    virtual State state() const = 0;
    // Ready only: the picture, at its declared size, into the texture; false when it cannot be.
    // `opaque`: every pixel opaque by the file's kind (a JPEG, a PNG without alpha).
    virtual bool upload(unsigned texture, bool& opaque) = 0;
};

// Begins decodes; null where it takes no such picture.
class TextureDecoder {
public:
    virtual ~TextureDecoder() = default;
    virtual std::unique_ptr<TextureDecode> begin(const Bitmap& picture) = 0;
};

struct DrawStats {
    int draws = 0;   // draw calls
    int clears = 0;  // whole-screen clears
    int uploads = 0; // textures made or refilled
};

class GlesRenderer {
public:
    // Nested masks applied in one pass; a mask deeper than this is left out (said once).
    static constexpr int kMaxMaskDepth = 3;

    // With the context current. `decodeAhead`: hidden pictures are decoded on a thread of their own.
    explicit GlesRenderer(bool decodeAhead = true);
    ~GlesRenderer();
    GlesRenderer(const GlesRenderer&) = delete;
    GlesRenderer& operator=(const GlesRenderer&) = delete;

    // Fills the video's texture with its current picture (`advance`: the next one; else the same
    // again, for a capture) and says whether it holds one to show; without one the box is black.
    using VideoPainter = std::function<bool(VideoTexture& texture, bool advance)>;
    void setVideoPainter(VideoPainter painter) { videoPainter_ = std::move(painter); }
    // Where there is no thread to decode ahead: the pictures the last frame left hidden (at most
    // kDecodesAtOnce at a time) are decoded by `decoder`, and one that has come is uploaded each
    // frame. A picture that must be drawn before its decode has come is decoded here as it would
    // be without one: the frame shows it whole, as a native frame does whose decode ahead is late.
    static constexpr std::size_t kDecodesAtOnce = 6;
    void setTextureDecoder(std::unique_ptr<TextureDecoder> decoder) { decoder_ = std::move(decoder); }

    // Draws the tree and then the video view into the default framebuffer.
    void draw(const Group& stage, const VideoView& video, const ScreenMetrics& metrics);
    // The last drawn frame, RGBA, rows from the top; black when nothing was drawn yet.
    std::shared_ptr<Bitmap> capture(int width, int height);

    // The context was lost: every GL object is gone, and is made again on next use.
    void contextLost();

    const DrawList::Hidden& hidden() const { return list_.hidden(); }
    const DrawStats& lastFrame() const { return stats_; }
    std::size_t pictureQuads() const { return list_.pictureQuads(); }
    void finishDecodingAhead() { list_.finishDecodingAhead(); }

private:
    class Textures;
    struct Batch;
    struct Key;
    bool ready();
    void run(unsigned framebuffer, bool advanceVideo);
    void build(bool advanceVideo);
    void emit(const Key& key, std::size_t vertex, int corners, const Affine* masks, int maskCount);
    void emitBox(const Key& key, const Bounds& box, const float (&uv)[4], Color8 color);
    void batch(const Key& key, std::size_t first);
    unsigned colorTexture(const Bitmap& bitmap, bool& opaque);
    void decodeHidden();
    bool uploadDecoded(const Bitmap& bitmap);
    unsigned maskTexture(const Bitmap& bitmap);
    unsigned gradientTexture(const RadialGradient& gradient, double width, double height);
    Textures& texturesOf(const Bitmap& bitmap);
    void forgetObjects();

    std::shared_ptr<int> token_; // the GL objects of this context; made anew when it is lost
    DrawList list_;
    int maxTexture_ = 0;
    struct Program {
        unsigned name = 0;
        int screen = -1;      // its u_screen
        bool refused = false; // the driver would not link it
    };
    static int programOf(int masks, bool tinted);
    bool useProgram(int index);
    Program programs_[(kMaxMaskDepth + 1) * 2];
    unsigned vertexArray_ = 0, vertexBuffer_ = 0, white_ = 0;
    std::size_t bufferBytes_ = 0;
    VideoTexture video_;
    std::map<GradientKey, unsigned> gradients_;
    bool tooDeepSaid_ = false;

    struct GlVertex;
    std::vector<GlVertex> vertices_;
    std::vector<Batch> batches_;
    DrawStats stats_;
    VideoPainter videoPainter_;
    std::unique_ptr<TextureDecoder> decoder_;
    std::vector<std::weak_ptr<const Bitmap>> decoding_; // whose slots hold a decode begun
};

} // namespace engine::render
