// SPDX-License-Identifier: GPL-3.0-or-later
// [SECTION] Shaders
// [SECTION] Textures in the pictures' slots
// [SECTION] Set-up and context loss
// [SECTION] Building the batches
// [SECTION] Running them
// [SECTION] Capture
#include "engine/render/gles_renderer.h"

#include "engine/render/picture_slot.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace engine::render {

struct GlesRenderer::GlVertex {
    float x, y, u, v;
    Color8 color;
    float mask[kMaxMaskDepth][2]; // where the vertex falls in each mask it lies in, 0 .. 1
};

// What a draw call shares: consecutive quads with the same key go in one.
struct GlesRenderer::Key {
    int masks = 0;      // how many masks apply
    bool tinted = true; // false: the texture's colours as they are (white at full alpha)
    unsigned texture = 0;
    unsigned maskTextures[kMaxMaskDepth] = {};
    bool blend = true;
    bool operator==(const Key& o) const {
        return masks == o.masks && tinted == o.tinted && texture == o.texture && blend == o.blend &&
               std::equal(maskTextures, maskTextures + masks, o.maskTextures);
    }
};

struct GlesRenderer::Batch {
    Key key;
    std::size_t first = 0, count = 0; // vertices
};

int GlesRenderer::programOf(int masks, bool tinted) {
    return masks * 2 + int(tinted);
}

// [SECTION] Shaders
//
// One program per number of masks and whether the quads are tinted, so that a frame's usual draws
// (no mask, a picture as it is) pay for nothing they do not use: software GL runs a shader that
// only samples its texture on a much cheaper path of its own. Colours are straight, not
// premultiplied, as the pictures are: the blend is "source alpha, one minus source alpha". A mask's value is 0 outside its rectangle; inside, its nearest pixel, as the hit
// tests read it, so that two masks meeting along a pixel edge (jigsaw pieces) leave no seam.

namespace {

const char* kVertexShader = R"(
uniform vec2 u_screen;
layout(location = 0) in vec2 a_position;
layout(location = 1) in vec2 a_uv;
layout(location = 2) in vec4 a_color;
layout(location = 3) in vec2 a_mask0;
layout(location = 4) in vec2 a_mask1;
layout(location = 5) in vec2 a_mask2;
out vec2 v_uv;
out vec4 v_color;
out vec2 v_mask0;
out vec2 v_mask1;
out vec2 v_mask2;
void main() {
    gl_Position = vec4(a_position.x * u_screen.x - 1.0, 1.0 - a_position.y * u_screen.y, 0.0, 1.0);
    v_uv = a_uv;
    v_color = a_color;
    v_mask0 = a_mask0;
    v_mask1 = a_mask1;
    v_mask2 = a_mask2;
}
)";

const char* kFragmentShader = R"(
precision highp float;
uniform sampler2D u_texture;
uniform sampler2D u_mask0;
uniform sampler2D u_mask1;
uniform sampler2D u_mask2;
in vec2 v_uv;
in vec4 v_color;
in vec2 v_mask0;
in vec2 v_mask1;
in vec2 v_mask2;
out vec4 o_color;
float maskAt(sampler2D mask, vec2 p) {
    return all(greaterThanEqual(p, vec2(0.0))) && all(lessThan(p, vec2(1.0))) ? texture(mask, p).r : 0.0;
}
void main() {
#if TINTED
    vec4 c = texture(u_texture, v_uv) * v_color;
#else
    vec4 c = texture(u_texture, v_uv);
#endif
#if MASKS > 0
    c.a *= maskAt(u_mask0, v_mask0);
#endif
#if MASKS > 1
    c.a *= maskAt(u_mask1, v_mask1);
#endif
#if MASKS > 2
    c.a *= maskAt(u_mask2, v_mask2);
#endif
    o_color = c;
}
)";

GLuint compile(GLenum kind, const std::string& source) {
    const GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        std::fprintf(stderr, "gles: shader refused: %s\n", log);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint link(int masks, bool tinted) {
    const std::string head = "#version 300 es\n#define MASKS " + std::to_string(masks) + "\n#define TINTED " +
                             std::to_string(int(tinted)) + "\n";
    const GLuint vs = compile(GL_VERTEX_SHADER, head + kVertexShader);
    const GLuint fs = compile(GL_FRAGMENT_SHADER, head + kFragmentShader);
    GLuint program = 0;
    if (vs && fs) {
        program = glCreateProgram();
        glAttachShader(program, vs);
        glAttachShader(program, fs);
        glLinkProgram(program);
        GLint ok = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetProgramInfoLog(program, sizeof log, nullptr, log);
            std::fprintf(stderr, "gles: program refused: %s\n", log);
            glDeleteProgram(program);
            program = 0;
        }
    }
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    if (!program) return 0;
    glUseProgram(program);
    const char* samplers[] = {"u_texture", "u_mask0", "u_mask1", "u_mask2"};
    for (int unit = 0; unit < 4; ++unit)
        glUniform1i(glGetUniformLocation(program, samplers[unit]), unit);
    return program;
}

// A texture with no pixels yet, bound.
GLuint newTexture(GLint filter) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    return t;
}

GLuint makeTexture(GLint format, GLenum from, int w, int h, const std::uint8_t* pixels, GLint filter) {
    const GLuint t = newTexture(filter);
    glTexImage2D(GL_TEXTURE_2D, 0, format, w, h, 0, from, GL_UNSIGNED_BYTE, pixels);
    return t;
}

} // namespace

void VideoTexture::upload(int width, int height, const std::uint8_t* rgba) {
    if (!name_ || width <= 0 || height <= 0) return;
    glBindTexture(GL_TEXTURE_2D, name_);
    if (width == width_ && height == height_)
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    else
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    setSize(width, height);
}

// [SECTION] Textures in the pictures' slots

// A picture's textures, deleted with the picture while their context is still this renderer's.
class GlesRenderer::Textures : public RunnerTextures {
public:
    explicit Textures(const std::shared_ptr<int>& owner) : owner_(owner) {}
    ~Textures() override {
        if (owner_.expired()) return;
        if (color) glDeleteTextures(1, &color);
        if (mask) glDeleteTextures(1, &mask);
    }
    GLuint color = 0, mask = 0;
    int width = 0, height = 0;             // of the colour texture
    std::unique_ptr<TextureDecode> decode; // of the colour texture, not uploaded yet

private:
    std::weak_ptr<int> owner_;
};

GlesRenderer::Textures& GlesRenderer::texturesOf(const Bitmap& bitmap) {
    return claimTextures<Textures>(pictureSlot(bitmap), token_);
}

unsigned GlesRenderer::colorTexture(const Bitmap& bitmap, bool& opaque) {
    Textures& tex = texturesOf(bitmap);
    PictureSlot& slot = pictureSlot(bitmap);
    opaque = slot.opaque;
    if (slot.failed) return 0;
    if (tex.color && slot.colorOnGpu == bitmap.generation) return tex.color;
    // A decode that has come spares the decode here; one still on its way is too late for this frame.
    if (tex.decode && !bitmap.hasPixels() && tex.decode->state() == TextureDecode::State::Ready &&
        uploadDecoded(bitmap)) {
        opaque = slot.opaque;
        return tex.color;
    }
    tex.decode.reset();
    if (bitmap.width() <= 0 || bitmap.height() <= 0 ||
        std::max(bitmap.width(), bitmap.height()) > maxTexture_) {
        std::fprintf(stderr, "gles: picture of %d x %d cannot be a texture (limit %d)\n", bitmap.width(),
                     bitmap.height(), maxTexture_);
        slot.failed = true;
        return 0;
    }
    // A picture of one colour (a fade's overlay) needs a texture of one pixel: filtering stretches
    // it to exactly that colour everywhere.
    slot.uniform = isUniform(bitmap);
    const int w = slot.uniform ? 1 : bitmap.width(), h = slot.uniform ? 1 : bitmap.height();
    if (tex.color && w == tex.width && h == tex.height) {
        glBindTexture(GL_TEXTURE_2D, tex.color);
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bitmap.pixels());
    } else {
        if (tex.color) glDeleteTextures(1, &tex.color);
        tex.color = makeTexture(GL_RGBA8, GL_RGBA, w, h, bitmap.pixels(), GL_LINEAR);
        tex.width = w;
        tex.height = h;
    }
    ++stats_.uploads;
    slot.colorOnGpu = bitmap.generation;
    notePixelsAtHand(slot, bitmap);
    opaque = slot.opaque;
    bitmap.releasePixels(); // a file's pixels now live in the texture; a hit test decodes them again
    return tex.color;
}

bool GlesRenderer::uploadDecoded(const Bitmap& bitmap) {
    Textures& tex = texturesOf(bitmap);
    PictureSlot& slot = pictureSlot(bitmap);
    if (tex.color) glDeleteTextures(1, &tex.color);
    tex.color = newTexture(GL_LINEAR);
    bool opaque = false;
    const bool uploaded = tex.decode->upload(tex.color, opaque);
    tex.decode.reset();
    if (!uploaded) {
        glDeleteTextures(1, &tex.color);
        tex.color = 0;
        return false;
    }
    tex.width = bitmap.width();
    tex.height = bitmap.height();
    ++stats_.uploads;
    slot.colorOnGpu = bitmap.generation;
    slot.uniform = false;
    // Known by the file's kind, not its pixels: a PNG with an alpha channel counts as not opaque
    // (it is blended, and covers nothing), and its quads stay whole, since no outline is found
    // without its pixels.
    slot.opaque = opaque;
    slot.opaqueKnown = bitmap.generation;
    return true;
}

// The pictures that the last frame left hidden go to the platform's decoder, a few at a time,
// and one that has come goes into its texture.
void GlesRenderer::decodeHidden() {
    if (!decoder_) return;
    std::erase_if(decoding_, [this](const std::weak_ptr<const Bitmap>& weak) {
        const std::shared_ptr<const Bitmap> picture = weak.lock();
        if (!picture) return true;
        const PictureSlot& slot = pictureSlot(*picture);
        auto* tex = slot.owner.lock() == token_ ? dynamic_cast<Textures*>(slot.textures.get()) : nullptr;
        return !tex || !tex->decode || tex->decode->state() == TextureDecode::State::Failed;
    });
    for (auto it = decoding_.begin(); it != decoding_.end(); ++it) {
        const std::shared_ptr<const Bitmap> picture = it->lock();
        if (texturesOf(*picture).decode->state() != TextureDecode::State::Ready) continue;
        uploadDecoded(*picture);
        decoding_.erase(it);
        break;
    }
    for (const DrawList::Undecoded& hidden : list_.undecoded()) {
        if (decoding_.size() >= kDecodesAtOnce) break;
        const std::shared_ptr<const Bitmap> picture = hidden.bitmap.lock();
        if (!picture || hidden.mask || picture->hasPixels() || onGpu(*picture, token_, false)) continue;
        Textures& tex = texturesOf(*picture);
        if (tex.decode || pictureSlot(*picture).failed) continue;
        if ((tex.decode = decoder_->begin(*picture))) decoding_.push_back(picture);
    }
}

unsigned GlesRenderer::maskTexture(const Bitmap& bitmap) {
    Textures& tex = texturesOf(bitmap);
    PictureSlot& slot = pictureSlot(bitmap);
    if (tex.mask && slot.maskOnGpu == bitmap.generation) return tex.mask;
    if (tex.mask) glDeleteTextures(1, &tex.mask);
    tex.mask = 0;
    if (bitmap.width() <= 0 || bitmap.height() <= 0 ||
        std::max(bitmap.width(), bitmap.height()) > maxTexture_)
        return 0;
    const std::vector<std::uint8_t> values = maskValues(bitmap);
    tex.mask = makeTexture(GL_R8, GL_RED, bitmap.width(), bitmap.height(), values.data(), GL_NEAREST);
    ++stats_.uploads;
    slot.maskOnGpu = bitmap.generation;
    wholeMaskOutline(slot, bitmap);
    bitmap.releasePixels();
    return tex.mask;
}

unsigned GlesRenderer::gradientTexture(const RadialGradient& g, double width, double height) {
    if (width <= 0 || height <= 0) return 0;
    const GradientKey key = gradientKey(g, width, height);
    if (auto it = gradients_.find(key); it != gradients_.end()) return it->second;
    if (gradients_.size() >= 64) {
        for (auto& [k, t] : gradients_)
            glDeleteTextures(1, &t);
        gradients_.clear();
    }
    const GradientPixels px = gradientPixels(g, width, height);
    const GLuint t = makeTexture(GL_RGBA8, GL_RGBA, px.width, px.height, px.rgba.data(), GL_LINEAR);
    ++stats_.uploads;
    gradients_[key] = t;
    return t;
}

// [SECTION] Set-up and context loss

namespace {

DrawList::Options listOptions(bool decodeAhead) {
    DrawList::Options o;
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    o.maxTexture = max;
    o.decodeAhead = decodeAhead;
    return o;
}

} // namespace

GlesRenderer::GlesRenderer(bool decodeAhead)
    : token_(std::make_shared<int>(0)), list_(listOptions(decodeAhead), token_) {
    GLint max = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &max);
    maxTexture_ = max;
}

GlesRenderer::~GlesRenderer() {
    // Textures still in pictures are left to the context, which goes next: a picture that goes
    // later must not delete a name of another context.
    token_.reset();
    for (const Program& p : programs_)
        if (p.name) glDeleteProgram(p.name);
    if (vertexBuffer_) glDeleteBuffers(1, &vertexBuffer_);
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    GLuint textures[] = {white_, video_.name_};
    glDeleteTextures(2, textures);
    for (auto& [k, t] : gradients_)
        glDeleteTextures(1, &t);
}

void GlesRenderer::contextLost() {
    // The old objects went with the context: forget them without deleting them.
    token_ = std::make_shared<int>(0);
    list_.setOwner(token_);
    decoding_.clear(); // their decodes go with the textures they were for
    forgetObjects();
}

void GlesRenderer::forgetObjects() {
    std::fill(std::begin(programs_), std::end(programs_), Program{});
    vertexArray_ = vertexBuffer_ = white_ = 0;
    bufferBytes_ = 0;
    video_ = VideoTexture{};
    gradients_.clear();
}

// The context's objects, made on first use (and again after a loss).
bool GlesRenderer::ready() {
    if (vertexArray_) return true;
    // The program every frame begins with; the others are linked when a draw first needs them.
    if (!useProgram(programOf(0, false))) return false;
    glGenVertexArrays(1, &vertexArray_);
    glBindVertexArray(vertexArray_);
    glGenBuffers(1, &vertexBuffer_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    const GLsizei stride = sizeof(GlVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GlVertex, x)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GlVertex, u)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          reinterpret_cast<void*>(offsetof(GlVertex, color)));
    for (int m = 0; m < kMaxMaskDepth; ++m) {
        glEnableVertexAttribArray(3 + m);
        glVertexAttribPointer(3 + m, 2, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(GlVertex, mask) + m * 2 * sizeof(float)));
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    const std::uint8_t white[4] = {255, 255, 255, 255};
    white_ = makeTexture(GL_RGBA8, GL_RGBA, 1, 1, white, GL_NEAREST);
    video_.name_ = makeTexture(GL_RGBA8, GL_RGBA, 1, 1, white, GL_LINEAR);
    video_.setSize(0, 0);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDisable(GL_SCISSOR_TEST);
    return true;
}

// Links the program on its first use; false when it cannot be had (said once, on the log).
bool GlesRenderer::useProgram(int index) {
    Program& p = programs_[index];
    if (!p.name && !p.refused) {
        p.name = link(index / 2, index % 2);
        p.refused = !p.name;
        if (p.name) p.screen = glGetUniformLocation(p.name, "u_screen");
    }
    if (!p.name) return false;
    glUseProgram(p.name);
    return true;
}

// [SECTION] Building the batches
//
// The list is walked once into one array of triangles (a polygon fanned from its first corner)
// and the runs of quads that can share a draw. Each vertex takes its place in the masks around it
// from their transforms, screen pixels to the mask's 0 .. 1.

void GlesRenderer::emit(const Key& key, std::size_t vertex, int corners, const Affine* masks, int maskCount) {
    const Vertex* v = list_.vertices().data() + vertex;
    const std::size_t first = vertices_.size();
    auto add = [&](const Vertex& in) {
        GlVertex out{in.x, in.y, in.u, in.v, in.color, {}};
        for (int m = 0; m < maskCount; ++m) {
            const Point p = masks[m].apply(Point{in.x, in.y});
            out.mask[m][0] = float(p.x);
            out.mask[m][1] = float(p.y);
        }
        vertices_.push_back(out);
    };
    for (int i = 1; i + 1 < corners; ++i) {
        add(v[0]);
        add(v[i]);
        add(v[i + 1]);
    }
    batch(key, first);
}

// The vertices from `first` on join the last draw when they share its key. The tinted program
// draws a picture as it is the same (times white), so a run is tinted when any of its quads is:
// a tint that comes and goes (a fade reaching full alpha) splits no draw.
void GlesRenderer::batch(const Key& key, std::size_t first) {
    const std::size_t count = vertices_.size() - first;
    if (!batches_.empty()) {
        Batch& last = batches_.back();
        Key joined = key;
        joined.tinted = last.key.tinted;
        if (last.key == joined) {
            last.key.tinted = last.key.tinted || key.tinted;
            last.count += count;
            return;
        }
    }
    batches_.push_back(Batch{key, first, count});
}

void GlesRenderer::emitBox(const Key& key, const Bounds& box, const float (&uv)[4], Color8 color) {
    const std::size_t first = vertices_.size();
    const GlVertex corners[4] = {{float(box.xMin), float(box.yMin), uv[0], uv[1], color, {}},
                                 {float(box.xMax), float(box.yMin), uv[2], uv[1], color, {}},
                                 {float(box.xMax), float(box.yMax), uv[2], uv[3], color, {}},
                                 {float(box.xMin), float(box.yMax), uv[0], uv[3], color, {}}};
    for (int i : {0, 1, 2, 0, 2, 3})
        vertices_.push_back(corners[i]);
    batch(key, first);
}

void GlesRenderer::build(bool advanceVideo) {
    vertices_.clear();
    batches_.clear();
    struct Mask {
        Affine toMask; // screen pixels -> 0 .. 1 of the mask
        unsigned texture;
    };
    std::vector<Mask> masks;
    std::size_t depth = 0; // of the masks around, those too deep too
    Affine transforms[kMaxMaskDepth];
    const std::vector<Command>& commands = list_.commands();
    for (const Command& c : commands) {
        switch (c.op) {
        case Op::MaskBegin: {
            ++depth;
            if (depth > std::size_t(kMaxMaskDepth)) {
                if (!tooDeepSaid_)
                    std::fprintf(stderr, "gles: masks nested deeper than %d: the deeper ones are left out\n",
                                 kMaxMaskDepth);
                tooDeepSaid_ = true;
                break;
            }
            const unsigned t = maskTexture(*c.bitmap);
            masks.push_back(Mask{Affine::scale(1.0 / c.bitmap->width(), 1.0 / c.bitmap->height()) *
                                     c.maskToPixels.inverse(),
                                 t ? t : white_});
            break;
        }
        case Op::MaskEnd:
            if (depth <= std::size_t(kMaxMaskDepth)) masks.pop_back();
            --depth;
            break;
        case Op::Quad: {
            Key key;
            key.masks = int(masks.size());
            for (std::size_t m = 0; m < masks.size(); ++m) {
                key.maskTextures[m] = masks[m].texture;
                transforms[m] = masks[m].toMask;
            }
            const Color8 color = list_.vertices()[c.vertex].color;
            key.tinted = !(color.r == 255 && color.g == 255 && color.b == 255 && color.a == 255);
            switch (c.fill) {
            case Fill::Color:
                key.texture = white_;
                key.blend = color.a < 255 || !masks.empty();
                break;
            case Fill::Picture: {
                bool opaque = false;
                key.texture = colorTexture(*c.bitmap, opaque);
                // Opaque pictures at full alpha need no blending: no read of the target.
                key.blend = !(opaque && color.a == 255) || !masks.empty();
                break;
            }
            case Fill::Gradient:
                key.texture = gradientTexture(c.gradient, c.width, c.height);
                break;
            }
            if (key.texture) emit(key, c.vertex, c.corners, transforms, key.masks);
            break;
        }
        case Op::Video: {
            // Black bars where the picture's proportions differ from the box's; drawn opaque.
            Key key;
            key.texture = white_;
            key.blend = false;
            const float whole[4] = {0, 0, 1, 1};
            emitBox(key, c.videoBox, whole, Color8{0, 0, 0, 255});
            if (!videoPainter_ || !videoPainter_(video_, advanceVideo)) break;
            if (video_.width() <= 0 || video_.height() <= 0) break;
            const Bounds& box = c.videoBox;
            const double s = std::min(box.width() / video_.width(), box.height() / video_.height());
            const double w = video_.width() * s, h = video_.height() * s;
            const double x = box.xMin + (box.width() - w) / 2, y = box.yMin + (box.height() - h) / 2;
            key.texture = video_.name();
            key.tinted = false;
            emitBox(key, Bounds{x, y, x + w, y + h}, whole, Color8{255, 255, 255, 255});
            break;
        }
        }
    }
}

// [SECTION] Running them

void GlesRenderer::run(unsigned framebuffer, bool advanceVideo) {
    stats_ = DrawStats{};
    build(advanceVideo);
    const int w = list_.width(), h = list_.height();
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, w, h);
    if (list_.hidden().screenCleared) {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        ++stats_.clears;
    }
    if (batches_.empty()) return;
    glBindVertexArray(vertexArray_);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    const std::size_t bytes = vertices_.size() * sizeof(GlVertex);
    if (bytes > bufferBytes_) {
        bufferBytes_ = std::max(bytes, bufferBytes_ * 2);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bufferBytes_), nullptr, GL_STREAM_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), vertices_.data());

    int program = -1;
    bool usable = false; // whether that program could be had
    unsigned bound[1 + kMaxMaskDepth] = {};
    int blend = -1;
    for (const Batch& b : batches_) {
        if (const int index = programOf(b.key.masks, b.key.tinted); index != program) {
            program = index;
            usable = useProgram(program);
            if (usable) glUniform2f(programs_[program].screen, 2.0f / float(w), 2.0f / float(h));
        }
        if (!usable) continue;
        const unsigned wanted[1 + kMaxMaskDepth] = {b.key.texture, b.key.maskTextures[0],
                                                    b.key.maskTextures[1], b.key.maskTextures[2]};
        for (int unit = 0; unit <= b.key.masks; ++unit) {
            if (bound[unit] == wanted[unit]) continue;
            glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, wanted[unit]);
            bound[unit] = wanted[unit];
        }
        if (int(b.key.blend) != blend) {
            blend = b.key.blend;
            if (blend)
                glEnable(GL_BLEND);
            else
                glDisable(GL_BLEND);
        }
        glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
        ++stats_.draws;
    }
    glActiveTexture(GL_TEXTURE0);
}

void GlesRenderer::draw(const Group& stage, const VideoView& video, const ScreenMetrics& m) {
    if (!ready()) return;
    list_.readyHiddenPictures([this](const Bitmap& bitmap) {
        bool opaque = false;
        colorTexture(bitmap, opaque);
    });
    decodeHidden();
    list_.record(stage, video, m, true);
    run(0, true);
}

// [SECTION] Capture

std::shared_ptr<Bitmap> GlesRenderer::capture(int width, int height) {
    const int w = list_.width(), h = list_.height();
    if (!list_.recorded() || w <= 0 || h <= 0 || !ready()) {
        std::vector<std::uint8_t> black(std::size_t(std::max(width, 1)) * std::max(height, 1) * 4, 0);
        for (std::size_t i = 3; i < black.size(); i += 4)
            black[i] = 255;
        return std::make_shared<Bitmap>(std::max(width, 1), std::max(height, 1), std::move(black));
    }
    // The list again, into a framebuffer of its own: the frame that was shown, whatever the back
    // buffer holds after the swap.
    GLuint framebuffer = 0, color = 0;
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    const DrawStats shown = stats_;
    run(framebuffer, false);
    stats_ = shown;
    std::vector<std::uint8_t> rows(std::size_t(w) * h * 4);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &color);
    // GL's rows go up from the bottom.
    std::vector<std::uint8_t> px(rows.size());
    const std::size_t stride = std::size_t(w) * 4;
    for (int y = 0; y < h; ++y)
        std::memcpy(&px[std::size_t(y) * stride], &rows[std::size_t(h - 1 - y) * stride], stride);
    for (std::size_t i = 3; i < px.size(); i += 4)
        px[i] = 255; // the screen is opaque
    return std::make_shared<Bitmap>(w, h, std::move(px));
}

} // namespace engine::render
