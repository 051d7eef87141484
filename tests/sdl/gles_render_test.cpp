// SPDX-License-Identifier: GPL-3.0-or-later
// What the GL ES runner does that the pixels alone do not show: quads of one texture share a draw
// and a picture of another texture between them splits it without changing the order of what
// overlaps, a picture as it is and a tinted copy keep their own colours, masks nested as deep as
// the shader takes them apply in the same pass, the frame is cleared once, and a lost context's
// objects are made again; a platform's own decoder of hidden pictures is used only where its
// decode has come, and a decode outlives neither its picture nor the context it was for.
#include "sdl_window.h"

#include "engine/display.h"
#include "engine/render/gles_renderer.h"
#include "engine/sdl/gles_window.h"
#include "engine/sim/sim_backend.h"
#include "engine/trace.h"
#include "engine/video.h"

#include <GLES3/gl3.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace engine;
using namespace sdl_testing;

namespace {

const Color kGrey{0.25f, 0.25f, 0.25f, 1};
const Color kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1}, kYellow{1, 1, 0, 1};
const Color kWhite{1, 1, 1, 1}, kBlack{0, 0, 0, 1};

template <class T> std::shared_ptr<T> at(std::shared_ptr<T> o, double x, double y) {
    o->x = x;
    o->y = y;
    return o;
}

// A hidden window of the test's own with a GL ES 3 context on it.
class GlesTestWindow {
public:
    GlesTestWindow() {
        sdl::GlesWindow::requestContext();
        window_ = SDL_CreateWindow("gles", 0, 0, 960, 640, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
        if (window_) gl = sdl::GlesWindow::open(window_, false, why);
        sdl::GlesWindow::reset();
        if (gl) {
            int w = 0, h = 0;
            gl->drawableSize(w, h);
            metrics = ScreenMetrics::fit(w, h, kTestApp.content);
        }
    }
    ~GlesTestWindow() {
        gl.reset();
        if (window_) SDL_DestroyWindow(window_);
    }
    GlesTestWindow(const GlesTestWindow&) = delete;
    GlesTestWindow& operator=(const GlesTestWindow&) = delete;

    Rgb draw(const Group& stage, double x, double y) {
        gl->draw(stage, video, metrics);
        shot = gl->capture(metrics.pixelWidth, metrics.pixelHeight);
        gl->present();
        return pixel(x, y);
    }
    Rgb pixel(double x, double y) const { return pixelAt(*shot, metrics, x, y); }

    std::unique_ptr<sdl::GlesWindow> gl;
    std::string why;
    ScreenMetrics metrics;
    SimBackend sim;
    Assets assets{"."};
    Trace trace;
    VideoView video{sim.videoDevice(), assets, trace};
    std::shared_ptr<Bitmap> shot;

private:
    SDL_Window* window_ = nullptr;
};

#define GLES_WINDOW(var)                                                                                     \
    GlesTestWindow var;                                                                                      \
    SDL_TEST_REQUIRE(var.gl, "no GL ES 3 context could be had (" << var.why << ")")

std::shared_ptr<Group> greyStage() {
    auto stage = Group::create();
    auto ground = at(Rect::create(480, 320), 240, 160);
    ground->fill = kGrey;
    stage->insert(ground);
    return stage;
}

// Two frames of one sheet: red and yellow, each with a transparent corner so that neither is a
// cover that would hide what lies under it.
SheetPtr twoFrames() {
    auto sheet = std::make_shared<ImageSheet>();
    sheet->contentWidth = 64;
    sheet->contentHeight = 32;
    sheet->bitmap = makeBitmap(64, 32, [](int x, int y) {
        if (x % 32 < 2 && y < 2) return Color{0, 0, 0, 0};
        return x < 32 ? kRed : kYellow;
    });
    sheet->frames = {SheetFrame{0, 0, 32, 32}, SheetFrame{32, 0, 32, 32}};
    return sheet;
}

TEST(GlesBatches, QuadsOfOneTextureShareADrawAndAnotherTextureSplitsItInOrder) {
    struct Case {
        const char* what;
        bool blueBetween; // a picture of another texture between the second and the third frame
        int draws;        // the background, then the pictures
        Color overlap;    // where the second frame and the third (and the blue one) overlap
    };
    const Case cases[] = {
        {"one texture", false, 2, kRed},
        {"another texture in the middle", true, 4, kRed},
    };
    GLES_WINDOW(own);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stage = greyStage();
        const SheetPtr sheet = twoFrames();
        stage->insert(at(Image::create(sheet, 1), 100, 160));
        stage->insert(at(Image::create(sheet, 2), 120, 160)); // over the first's right part
        if (c.blueBetween) stage->insert(at(Image::create(solid(8, 8, kBlue), 32, 32), 140, 160));
        stage->insert(at(Image::create(sheet, 1), 150, 160)); // over the second and the blue one
        own.draw(*stage, 0, 0);
        EXPECT_EQ(own.gl->lastFrame().draws, c.draws);
        EXPECT_EQ(own.gl->lastFrame().clears, 1);
        EXPECT_TRUE(near(own.pixel(110, 160), rgb(kYellow))) << "the second frame over the first";
        EXPECT_TRUE(near(own.pixel(140, 160), rgb(c.overlap))) << "the third frame over what lies below";
        if (c.blueBetween) {
            EXPECT_TRUE(near(own.pixel(130, 160), rgb(kBlue))) << "the blue picture over the second frame";
        }
    }
}

// A picture as it is is drawn by a program that leaves out the tint: beside a tinted or faded copy
// of the same texture, each keeps its own colours, in one draw all the same.
TEST(GlesBatches, APictureAsItIsAndATintedCopyEachKeepTheirColours) {
    struct Case {
        const char* what;
        Color tint;
        double alpha;
        Color second; // the copy over the grey ground
    };
    const Color kHalfYellow{0.5f, 0.5f, 0, 1};
    const Case cases[] = {
        {"as it is twice", kWhite, 1, kYellow},
        {"tinted", Color{0.5f, 0.5f, 0.5f, 1}, 1, kHalfYellow},
        {"faded", kWhite, 0.5, Color{0.625f, 0.625f, 0.125f, 1}},
    };
    GLES_WINDOW(own);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto stage = greyStage();
        const SheetPtr sheet = twoFrames();
        stage->insert(at(Image::create(sheet, 2), 100, 160));
        auto copy = at(Image::create(sheet, 2), 200, 160);
        copy->tint = c.tint;
        copy->alpha = c.alpha;
        stage->insert(copy);
        stage->insert(at(Image::create(sheet, 2), 300, 160));
        own.draw(*stage, 0, 0);
        EXPECT_EQ(own.gl->lastFrame().draws, 2) << "the background, then the three";
        EXPECT_TRUE(near(own.pixel(100, 160), rgb(kYellow))) << "the first, as it is";
        EXPECT_TRUE(near(own.pixel(200, 160), rgb(c.second))) << "the copy";
        EXPECT_TRUE(near(own.pixel(300, 160), rgb(kYellow))) << "the last, as it is";
    }
}

// Software GL gets a rasteriser thread per half a million pixels of the screen, two at least,
// and keeps its own thread per core where that would be as many or fewer.
TEST(GlesWindowThreads, SoftwareGlGetsAThreadPerHalfAMillionPixels) {
    struct Case {
        long pixels;
        unsigned cores;
        int threads; // 0: software GL's own choice
    };
    const Case cases[] = {
        {1920L * 1080, 15, 4}, {3840L * 2160, 32, 16}, {480L * 320, 15, 2},
        {1920L * 1080, 4, 0},  {1136L * 640, 2, 0},    {3840L * 2160, 8, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sdl::GlesWindow::softwareThreads(c.pixels, c.cores), c.threads)
            << c.pixels << " on " << c.cores;
}

// Masks nested three deep, each showing one part of its box, over one picture: it shows only
// where every mask shows, and everything is drawn straight to the screen, one draw per mask state.
TEST(GlesMasks, ThreeNestedMasksApplyInOnePass) {
    GLES_WINDOW(own);
    auto stage = greyStage();
    auto outer = at(Group::create(), 240, 160);
    outer->mask = makeBitmap(80, 80, [](int x, int) { return x < 40 ? kWhite : kBlack; }); // left half
    auto middle = Group::create();
    middle->mask = makeBitmap(80, 80, [](int, int y) { return y < 40 ? kWhite : kBlack; }); // top half
    auto picture = Image::create(solid(80, 80, kGreen), 80, 80);
    // The top-left quarter of the picture but one 10-point strip at its left.
    picture->mask = makeBitmap(80, 80, [](int x, int) { return x >= 10 ? kWhite : kBlack; });
    middle->insert(picture);
    outer->insert(middle);
    stage->insert(outer);
    own.draw(*stage, 0, 0);
    struct Probe {
        const char* what;
        double x, y;
        Color color;
    };
    const Probe probes[] = {
        {"all three show", 225, 145, kGreen},      {"the innermost hides", 205, 145, kGrey},
        {"the middle one hides", 225, 175, kGrey}, {"the outer one hides", 255, 145, kGrey},
        {"outside every mask", 300, 160, kGrey},
    };
    for (const Probe& p : probes)
        EXPECT_TRUE(near(own.pixel(p.x, p.y), rgb(p.color))) << p.what;
    EXPECT_EQ(own.gl->lastFrame().draws, 2) << "the background, then the masked picture";
}

// A lost context takes every GL object with it (a browser tab in the background, a GPU reset): after
// contextLost() the renderer makes its programs, buffers and the pictures' textures again in the
// new context, and the frame looks as before. The pictures' old textures are never used there.
TEST(GlesContext, AfterALossEveryPictureIsMadeAgain) {
    sdl::GlesWindow::requestContext();
    SDL_Window* window = SDL_CreateWindow("lost", 0, 0, 480, 320, SDL_WINDOW_HIDDEN | SDL_WINDOW_OPENGL);
    SDL_GLContext context = window ? SDL_GL_CreateContext(window) : nullptr;
    sdl::GlesWindow::reset();
    if (!context && window) SDL_DestroyWindow(window);
    SDL_TEST_REQUIRE(context, "no GL ES 3 context could be had (" << SDL_GetError() << ")");
    const ScreenMetrics metrics = ScreenMetrics::fit(480, 320, kTestApp.content);
    SimBackend sim;
    Assets assets{"."};
    Trace trace;
    VideoView video{sim.videoDevice(), assets, trace};
    auto stage = greyStage();
    stage->insert(at(Image::create(solid(8, 8, kRed), 100, 100), 100, 160));
    auto masked =
        at(Image::create(makeBitmap(8, 8, [](int x, int) { return x < 4 ? kBlue : kYellow; }), 100, 100), 300,
           160);
    // The top half of the picture: a mask's pixel is a point.
    masked->mask = makeBitmap(100, 100, [](int, int y) { return y < 50 ? kWhite : kBlack; });
    stage->insert(masked);
    {
        render::GlesRenderer renderer(false);
        for (const bool lost : {false, true}) {
            SCOPED_TRACE(lost ? "in the new context" : "before the loss");
            if (lost) {
                SDL_GL_DeleteContext(context);
                sdl::GlesWindow::requestContext();
                context = SDL_GL_CreateContext(window);
                sdl::GlesWindow::reset();
                ASSERT_TRUE(context) << SDL_GetError();
                renderer.contextLost();
            }
            renderer.draw(*stage, video, metrics);
            const std::shared_ptr<Bitmap> shot = renderer.capture(480, 320);
            EXPECT_TRUE(near(pixelAt(*shot, metrics, 100, 160), rgb(kRed)));
            EXPECT_TRUE(near(pixelAt(*shot, metrics, 280, 140), rgb(kBlue))) << "the masked picture's left";
            EXPECT_TRUE(near(pixelAt(*shot, metrics, 320, 140), rgb(kYellow)))
                << "the masked picture's right";
            EXPECT_TRUE(near(pixelAt(*shot, metrics, 300, 180), rgb(kGrey))) << "under its mask's black";
        }
    }
    SDL_GL_DeleteContext(context);
    SDL_DestroyWindow(window);
}

// A platform's decoder as the test drives it: each decode's state is the test's to set, and an
// upload fills the texture with a colour of the decoder's own, so that a frame shows which
// decoder gave its pixels.
struct Decodes {
    render::TextureDecode::State state = render::TextureDecode::State::Decoding;
    int begun = 0, uploaded = 0, dropped = 0;
};

class TestDecode final : public render::TextureDecode {
public:
    TestDecode(std::shared_ptr<Decodes> decodes, int width, int height)
        : decodes_(std::move(decodes)), width_(width), height_(height) {}
    ~TestDecode() override {
        if (!done_) ++decodes_->dropped;
    }
    State state() const override { return decodes_->state; }
    bool upload(unsigned texture, bool& opaque) override {
        const std::shared_ptr<Bitmap> green = solid(width_, height_, kGreen);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width_, height_, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     green->pixels());
        opaque = true;
        done_ = true;
        ++decodes_->uploaded;
        return true;
    }

private:
    std::shared_ptr<Decodes> decodes_;
    int width_, height_;
    bool done_ = false;
};

class TestDecoder final : public render::TextureDecoder {
public:
    explicit TestDecoder(std::shared_ptr<Decodes> decodes) : decodes_(std::move(decodes)) {}
    std::unique_ptr<render::TextureDecode> begin(const Bitmap& picture) override {
        ++decodes_->begun;
        return std::make_unique<TestDecode>(decodes_, picture.width(), picture.height());
    }

private:
    std::shared_ptr<Decodes> decodes_;
};

// A red picture whose pixels are decoded when first wanted, counting its decodes.
class RedSource final : public PixelSource {
public:
    explicit RedSource(std::shared_ptr<int> decoded) : decoded_(std::move(decoded)) {}
    PixelBuffer decode(int width, int height) override {
        ++*decoded_;
        const std::shared_ptr<Bitmap> red = solid(width, height, kRed);
        return PixelBuffer(
            std::vector<std::uint8_t>(red->pixels(), red->pixels() + std::size_t(width) * height * 4));
    }

private:
    std::shared_ptr<int> decoded_;
};

// A picture under a cover is handed to the decoder in the frame after the one that hid it; what
// happens to it next decides which pixels the frame that uncovers it shows.
TEST(GlesDecoder, AHiddenPictureTakesItsDecodeOnlyOnceItHasCome) {
    using State = render::TextureDecode::State;
    enum class Then { Comes, UncoveredFirst, PictureGoes, ContextLost };
    struct Case {
        const char* what;
        Then then;
        Rgb shown;          // where the picture was, once uncovered
        int decodedHere;    // the picture's own decodes
        Decodes afterwards; // (state unused)
    };
    const Case cases[] = {
        {"its decode comes while it is hidden", Then::Comes, rgb(kGreen), 0, {State::Ready, 1, 1, 0}},
        {"it is uncovered first: decoded here, as without a decoder",
         Then::UncoveredFirst,
         rgb(kRed),
         1,
         {State::Decoding, 1, 0, 1}},
        {"it goes while decoding: the decode goes with it",
         Then::PictureGoes,
         rgb(kGrey),
         0,
         {State::Decoding, 1, 0, 1}},
        {"the context is lost while decoding: decoded again for the new one",
         Then::ContextLost,
         rgb(kGreen),
         0,
         {State::Ready, 2, 1, 1}},
    };
    GLES_WINDOW(own);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ScreenMetrics metrics = ScreenMetrics::fit(480, 320, kTestApp.content);
        auto decodes = std::make_shared<Decodes>();
        auto decoded = std::make_shared<int>(0);
        render::GlesRenderer renderer(false);
        renderer.setTextureDecoder(std::make_unique<TestDecoder>(decodes));
        auto stage = greyStage();
        auto picture =
            at(Image::create(std::make_shared<Bitmap>(std::make_unique<RedSource>(decoded), 8, 8), 100, 100),
               100, 160);
        stage->insert(picture);
        auto cover = at(Image::create(solid(8, 8, kBlue), 480, 320), 240, 160);
        stage->insert(cover);
        renderer.draw(*stage, own.video, metrics); // hides it
        renderer.draw(*stage, own.video, metrics); // begins its decode
        ASSERT_EQ(decodes->begun, 1);
        switch (c.then) {
        case Then::Comes:
            decodes->state = State::Ready;
            renderer.draw(*stage, own.video, metrics); // uploads it, still hidden
            break;
        case Then::UncoveredFirst:
            break;
        case Then::PictureGoes:
            picture->removeSelf();
            picture.reset();
            renderer.draw(*stage, own.video, metrics); // the list lets go of it
            break;
        case Then::ContextLost:
            renderer.contextLost();
            renderer.draw(*stage, own.video, metrics); // begins anew for the new context
            decodes->state = State::Ready;
            renderer.draw(*stage, own.video, metrics);
            break;
        }
        cover->removeSelf();
        renderer.draw(*stage, own.video, metrics);
        const std::shared_ptr<Bitmap> shot = renderer.capture(480, 320);
        EXPECT_TRUE(near(pixelAt(*shot, metrics, 100, 160), c.shown));
        EXPECT_EQ(*decoded, c.decodedHere);
        EXPECT_EQ(decodes->begun, c.afterwards.begun);
        EXPECT_EQ(decodes->uploaded, c.afterwards.uploaded);
        EXPECT_EQ(decodes->dropped, c.afterwards.dropped);
    }
}

// A mask's texture is made of its pixels, which the platform's decoder does not give: a hidden
// mask is left to be decoded when it is drawn.
TEST(GlesDecoder, AHiddenMaskIsNotHandedToIt) {
    GLES_WINDOW(own);
    const ScreenMetrics metrics = ScreenMetrics::fit(480, 320, kTestApp.content);
    auto decodes = std::make_shared<Decodes>();
    render::GlesRenderer renderer(false);
    renderer.setTextureDecoder(std::make_unique<TestDecoder>(decodes));
    auto stage = greyStage();
    auto masked = at(Image::create(solid(8, 8, kYellow), 100, 100), 100, 160);
    masked->mask = std::make_shared<Bitmap>(std::make_unique<RedSource>(std::make_shared<int>(0)), 100, 100);
    stage->insert(masked);
    stage->insert(at(Image::create(solid(8, 8, kBlue), 480, 320), 240, 160));
    for (int frame = 0; frame < 3; ++frame)
        renderer.draw(*stage, own.video, metrics);
    EXPECT_EQ(decodes->begun, 0);
}

} // namespace
