// SPDX-License-Identifier: GPL-3.0-or-later
// The busy scene of bench/busy_scene.json as a program in a real window, for `make bench-peer`: the
// window comes from the platform module as the app's does (so the renderer the window chooses is
// the one measured), the pictures are read from files by the engine's loader, and each frame
// waits for the 60 Hz beat as the app's loop does.
//
//   busy_scene SCENE.json PICTURES --presents N [--unmasked] [--window WxH] [--frame-times FILE] ...
//
// It ends after N presents. --unmasked leaves the mask out (the scene check compares the rest of
// the scene's fragments without the two engines' different ways of masking). With --frame-times the window writes a line per present, which the
// outside sampler watches; the peer's bench/peer/main.lua builds the same scene from the same file.
#include "engine/display.h"
#include "engine/image_loader.h"
#include "engine/json.h"
#include "engine/options.h"
#include "engine/platform.h"
#include "engine/trace.h"
#include "engine/video.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The n-th of a series: from + (n x step), taken modulo the modulo where there is one.
double nth(const Json& series, int n) {
    const double from = series.at("from"), step = series.at("step");
    if (!series.contains("modulo")) return from + n * step;
    const int modulo = series.at("modulo");
    const int along = int(std::abs(step)) * n % modulo;
    return from + (step < 0 ? -along : along);
}

struct BusyScene {
    std::shared_ptr<Group> stage = Group::create();
    std::vector<std::shared_ptr<Image>> particles, risers;
    std::vector<std::shared_ptr<Sprite>> sprites;
    std::shared_ptr<Group> masked;
    Json motion;

    BusyScene(const Json& scene, ImageLoader& pictures, bool unmasked) {
        auto picture = [&](const std::string& name) {
            auto bitmap = pictures.plain(name + ".png");
            if (!bitmap) throw std::runtime_error("no picture " + name + ".png");
            return bitmap;
        };
        auto place = [](auto object, double x, double y) {
            object->x = x;
            object->y = y;
            return object;
        };
        const Json& b = scene.at("background");
        stage->insert(place(Image::create(picture(b.at("picture")), b.at("width"), b.at("height")), b.at("x"),
                            b.at("y")));

        const Json& p = scene.at("particles");
        for (int i = 0; i < p.at("count"); ++i) {
            particles.push_back(place(Image::create(picture(p.at("picture")), p.at("size"), p.at("size")),
                                      nth(p.at("x"), i), nth(p.at("y"), i)));
            stage->insert(particles.back());
        }
        const Json& r = scene.at("risers");
        for (int i = 0; i < r.at("count"); ++i) {
            risers.push_back(place(Image::create(picture(r.at("picture")), r.at("size"), r.at("size")),
                                   nth(r.at("x"), i), nth(r.at("y"), i)));
            stage->insert(risers.back());
        }

        const Json& s = scene.at("sprites");
        const Json& f = s.at("frames");
        const int size = f.at("size"), columns = f.at("columns"), count = f.at("count");
        std::vector<SheetFrame> frames;
        for (int i = 0; i < count; ++i)
            frames.push_back(SheetFrame{(i % columns) * size, (i / columns) * size, size, size});
        picture(s.at("sheet"));
        SheetPtr sheet = pictures.sheet(s.at("sheet").get<std::string>() + ".png", frames,
                                        s.at("contentWidth"), s.at("contentHeight"));
        for (const Json& at : s.at("at")) {
            sprites.push_back(place(Sprite::create(sheet, {SpriteSequence{"run", 1, count, 800, 0}}),
                                    at.at("x"), at.at("y")));
            sprites.back()->xScale = at.at("xScale");
            stage->insert(sprites.back());
        }

        const Json& m = scene.at("masked");
        masked = place(Group::create(), m.at("x"), m.at("y"));
        for (const Json& at : m.at("pieces"))
            masked->insert(place(Image::create(picture(m.at("picture")), m.at("size"), m.at("size")),
                                 at.at(0), at.at(1)));
        if (!unmasked) masked->mask = picture(m.at("mask"));
        stage->insert(masked);
        motion = {{"degreesPerFrame", p.at("degreesPerFrame")},
                  {"degreesApart", p.at("degreesApart")},
                  {"rise", r.at("risePerFrame")},
                  {"wrapBelow", r.at("wrapBelow")},
                  {"wrapTo", r.at("wrapTo")},
                  {"framesPerStep", s.at("framesPerStep")},
                  {"frames", count}};
    }

    // The motions the description names, frame by frame.
    void step(int frame) {
        const double degrees = motion["degreesPerFrame"], apart = motion["degreesApart"];
        for (std::size_t i = 0; i < particles.size(); ++i) {
            particles[i]->rotation = frame * degrees + double(i) * apart;
            particles[i]->alpha = 0.5 + 0.5 * std::sin(frame * 0.1 + double(i));
        }
        const double rise = motion["rise"], below = motion["wrapBelow"], to = motion["wrapTo"];
        for (auto& r : risers)
            r->y = r->y < below ? to : r->y - rise;
        const int perStep = motion["framesPerStep"], frames = motion["frames"];
        for (auto& s : sprites)
            s->setFrame(1 + frame / perStep % frames);
        masked->maskScaleX = masked->maskScaleY = 0.8 + 0.3 * std::sin(frame * 0.05);
    }
};

int run(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    long presents = -1;
    for (std::size_t i = 0; i + 1 < args.size(); ++i)
        if (args[i] == "--presents") {
            presents = std::stol(args[i + 1]);
            args.erase(args.begin() + long(i), args.begin() + long(i) + 2);
            break;
        }
    const auto unmaskedAt = std::find(args.begin(), args.end(), "--unmasked");
    const bool unmasked = unmaskedAt != args.end();
    if (unmasked) args.erase(unmaskedAt);
    if (args.size() < 2 || presents < 0) {
        std::fprintf(stderr, "usage: busy_scene SCENE.json PICTURES --presents N [window options]\n");
        return 2;
    }
    std::ifstream in(args[0]);
    const Json scene = Json::parse(in);
    const std::string folder = args[1];
    std::string error;
    const std::optional<Options> options =
        parseOptions(std::vector<std::string>(args.begin() + 2, args.end()), error);
    if (!options) {
        std::fprintf(stderr, "busy_scene: %s\n", error.c_str());
        return 2;
    }
    const AppIdentity identity{"Nobbelo", {scene.at("content").at(0), scene.at("content").at(1)}};
    auto backend = createBackend(*options, identity, error);
    if (!backend) {
        std::fprintf(stderr, "busy_scene: %s\n", error.c_str());
        return 1;
    }
    Assets assets{folder};
    Trace trace;
    ImageLoader pictures(assets, trace);
    BusyScene busy(scene, pictures, unmasked);
    VideoView video(backend->videoDevice(), assets, trace);
    std::vector<InputEvent> ignored;
    for (int frame = 0; frame < presents; ++frame) {
        backend->waitForNextFrame();
        backend->pollInput(ignored);
        ignored.clear();
        busy.step(frame);
        backend->present(*busy.stage, video);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "busy_scene: %s\n", e.what());
        return 1;
    }
}
