// Draws the display tree with an SDL_Renderer: every object as an affine quad (SDL_RenderGeometry),
// so rotation, mirroring and the shear of rotated, unevenly scaled parents come out right.
//   [X] Images, sheet frames with trim offsets, sprites, tint, alpha down the tree, visibility.
//   [X] Rectangles with a fill colour or a radial gradient (cached gradient textures).
//   [X] Masks on images and groups, nested: the subtree goes to an offscreen layer, is multiplied
//       by the mask and copied back inside the mask's rectangle only. On renderers without custom
//       blend modes (the software one) the multiply is done on the CPU.
//   [X] The frame is drawn into a texture first, so the last presented frame can be read back.
//   [X] Textures live in Bitmap::gpu: one per picture, made on first use, freed with the picture.
#pragma once
#include "engine/backend.h"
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

    // Something that draws the current video picture into a pixel rectangle of the frame;
    // without one, a visible video view is a black box.
    using VideoPainter = std::function<void(SDL_Renderer*, const SDL_FRect&)>;
    void setVideoPainter(VideoPainter painter) { videoPainter_ = std::move(painter); }

    // Draws the tree and the video view into the frame texture (not yet on screen).
    void draw(const Group& stage, const VideoView& video, const ScreenMetrics& metrics);
    // Puts the drawn frame on screen.
    void present();
    // The last drawn frame, RGBA; black when nothing was drawn yet.
    std::shared_ptr<Bitmap> capture(int width, int height);

    // After SDL_RENDER_DEVICE_RESET: every texture is gone and is made again on next use.
    void deviceReset();

    bool masksOnGpu() const { return masksOnGpu_; }

private:
    struct Target {
        SDL_Texture* texture = nullptr;
        SDL_Rect clip{};
    };
    struct GradientKey {
        std::uint32_t color1, color2;
        int cx, cy, radius, aspect;
        auto tie() const { return std::tie(color1, color2, cx, cy, radius, aspect); }
        bool operator<(const GradientKey& o) const { return tie() < o.tie(); }
    };

    void ensureTargets(int width, int height);
    void releaseTargets();
    void bind(std::size_t depth);
    void drawNode(const DisplayObject& object, const Affine& parent, double parentAlpha, std::size_t depth);
    void drawContent(const DisplayObject& object, const Affine& transform, double alpha, std::size_t depth);
    void drawMasked(const DisplayObject& object, const Affine& transform, double alpha, std::size_t depth);
    void maskOnCpu(const Bitmap& mask, const Affine& maskToPixels, const SDL_Rect& box, std::size_t depth);
    void drawImage(const Image& image, const Affine& transform, double alpha);
    void drawRect(const Rect& rect, const Affine& transform, double alpha);
    void quad(SDL_Texture* texture, const Affine& transform, const Bounds& box, const Bounds& uv,
              SDL_Color color);

    SDL_Texture* colorTexture(const Bitmap& bitmap);
    SDL_Texture* maskTexture(const Bitmap& bitmap);
    SDL_Texture* gradientTexture(const RadialGradient& gradient, double width, double height);

    SDL_Renderer* renderer_;
    // Textures in Bitmap::gpu belong to the renderer that holds this token; a reset or another
    // renderer makes them stale.
    std::shared_ptr<int> token_;
    bool masksOnGpu_ = false;
    SDL_BlendMode multiplyByMask_ = SDL_BLENDMODE_INVALID;
    SDL_BlendMode premultipliedOver_ = SDL_BLENDMODE_INVALID;
    int maxTexture_ = 0;
    bool splitTurnedQuads_ = false;
    int width_ = 0, height_ = 0;
    bool drawn_ = false;
    std::vector<Target> targets_; // [0] the frame, then one layer per mask depth
    SDL_Texture* staging_ = nullptr; // CPU mask results on their way back to the GPU
    std::vector<std::uint8_t> scratch_;
    std::map<GradientKey, SDL_Texture*> gradients_;
    VideoPainter videoPainter_;
};

} // namespace engine::sdl
