// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu/home.h"

#include "app/components/stand_in.h"
#include "app/frame/app.h"
#include "app/frame/utilities.h"
#include "app/hud/hud.h"
#include "app/menu/splash.h"
#include "app/services/animation_sets.h"
#include "app/services/datamanager.h"
#include "app/services/soundmanager.h"
#include "app/startup/pelko.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {
// Builds the underwater home screen and keeps its fish moving until a touch leads on to the
// package selection. create stacks the pictures, fish, characters and touch areas from back to
// front and registers the listeners; from then on moveFish runs every frame and owns position and
// scale, while touchFish only changes a pulse factor that moveFish multiplies in. show either sets
// up the idle HUD or starts the splash, in which case splashEnded completes the setup. dispose
// gives back the animation sets, the frame listener and the splash.
constexpr double kCx = kContentCentre.x, kCy = kContentCentre.y;
// These paths serve twice, for loading the animation sets in create and for releasing them in
// dispose, so both places have to use the same constants.
constexpr const char* kFishPath = "images/menu/fish";
constexpr const char* kDolphinPath = "images/menu/home_dolphin";
constexpr const char* kDiraZidarPath = "images/menu/dira_zidar";

void playIfAny(const std::shared_ptr<engine::Sprite>& s, const std::string& sequence) {
    if (!s) return;
    s->setSequence(sequence);
    s->play();
}
} // namespace

Home::Home(App& app) : AppScene(app) {}
// Defined here and not in the header, where Splash is only declared: destroying the unique_ptr
// needs the complete type.
Home::~Home() = default;

// Gives the size of the speed only, at least half a point per frame so that no fish stands still;
// callers add the sign for the direction. A draw of 0.4 gives 0.7.
double Home::swimSpeed() {
    return 0.5 + app().random().unit() * 0.5;
}

// Draws what may change at a turn: the height of the wave, its pace and the size. A frequency of
// 0.001 makes one wave last about 6.3 s, 0.002 half of that. A draw of 1 for the size gives (7 +
// 1) / 10 = 0.8, within a range of 0.5 to 0.9.
void Home::drawLooks(Fish& f) {
    Random& r = app().random();
    f.amplitude = r.between(10, 20);
    f.frequency = (1 + r.unit()) / 1000;
    f.scale = (7 + r.between(-2, 2)) / 10.0;
}

void Home::create(const engine::Json& params) {
    engine::Runtime& rt = app().rt();
    const std::string& lang = app().pelko().LANGUAGE;

    splash_ = std::make_unique<Splash>(app());
    if (params.is_object()) {
        // Only a real boolean true skips the splash. The type is checked before get, which would
        // throw on a string or a number; a missing key counts as false.
        auto it = params.find("skipSplash");
        skipSplash_ = it != params.end() && it->is_boolean() && it->get<bool>();
    }

    fishSet_ = services::requireAnimationSet(app(), kFishPath);
    dolphinSet_ = services::requireAnimationSet(app(), kDolphinPath);
    diraZidarSet_ = services::requireAnimationSet(app(), kDiraZidarPath);

    if (auto back = rt.newImageRect("images/menu/background2.jpg", 700, 380, &view())) {
        back->x = kCx;
        back->y = kCy;
    }

    // Created between the two background pictures. moveFish restacks the fish inside this group,
    // so they stay behind the front picture whatever their order.
    fishLayer_ = rt.newGroup(&view());
    std::vector<std::string> names{"blue", "green1", "green2", "fat"};
    // The fish are added in this order, so the shuffle decides which one starts out in front.
    shuffle(app(), names);
    for (const auto& name : names)
        addFish(name);
    mover_ = listener([this](const engine::FrameEvent& e) { moveFish(e); });
    addEventListener(app(), this, appWide, "enterFrame", mover_);

    if (auto front = rt.newImageRect("images/menu/background1.png", 700, 380, &view())) {
        front->x = kCx;
        front->y = kCy;
    }

    diraZidar_ = diraZidarSet_->newSprite(&view());
    if (diraZidar_) {
        diraZidar_->x = 270;
        diraZidar_->y = 150;
        playIfAny(diraZidar_, "play");
    }
    homeDolphin_ = dolphinSet_->newSprite(&view());
    if (homeDolphin_) {
        homeDolphin_->x = 180;
        homeDolphin_->y = 200;
        playIfAny(homeDolphin_, "play");
    }

    if (auto song =
            rt.newImageRect("images_" + lang + "/menu/menu-song-btn-" + lang + ".png", 144, 49, &view())) {
        song->x = kCx;
        song->y = kCy + 90;
    }

    auto onStart = listener([this](engine::TouchEvent& e) { return start(e); });
    // The areas form an upside-down T: a bar from kCy to kCy + 100, 300 wide, and a column from
    // kCy - 100 to kCy + 100, 100 wide. They overlap, but start returns true, so a touch there is
    // handled once.
    for (auto [y, w, h] : {std::tuple{kCy + 50, 300.0, 100.0}, std::tuple{kCy, 100.0, 200.0}}) {
        auto area = rt.newRect(kCx, y, w, h, &view());
        area->alpha = 0;
        // With an alpha of 0 the area is not drawn; this flag is what keeps it open to touches.
        area->isHitTestable = true;
        area->name = "home_touch_area";
        addEventListener(app(), this, area, "touch", onStart);
    }

    skorvelIcon_ = components::newImageAtOriginalSizeOrStandIn(
        app(), "images_" + lang + "/menu/home-skorvel-icon-" + lang + ".png", view());
    placeSkorvelIcon();
    addEventListener(app(), this, appWide, "resize",
                     listener([this](const engine::Event&) { placeSkorvelIcon(); }));
    addEventListener(app(), this, skorvelIcon_, "tap", listener([this](engine::TapEvent&) {
                         if (app().pelko().datamanager)
                             app().pelko().datamanager->openSkorvelPageInAppStore();
                         return true;
                     }));
}

// In the bottom-right corner of the visible screen, a little over its edges.
void Home::placeSkorvelIcon() {
    // Read anew on each call, since a resize changes the bounds. With xMax 480 and an icon 60
    // wide, x is 480 - 30 + 8 = 458, which puts its right edge at 488, 8 points outside.
    const ScreenBounds& b = app().pelko().SCREEN_BOUNDS;
    skorvelIcon_->x = b.xMax - skorvelIcon_->width() / 2 + 8;
    skorvelIcon_->y = b.yMax - skorvelIcon_->height() / 2 + 8;
}

void Home::addFish(const std::string& sequence) {
    const ScreenBounds& b = app().pelko().SCREEN_BOUNDS;
    Random& r = app().random();
    Fish f;
    f.speed = swimSpeed();
    if (r.unit() > 0.5) f.speed = -f.speed;
    f.oscilationY = kCy - 70;
    drawLooks(f);
    f.sprite = fishSet_->newSprite(fishLayer_.get());
    // Leaving before the push keeps fish_ free of entries without a sprite, which moveFish
    // dereferences unchecked.
    if (!f.sprite) return;
    playIfAny(f.sprite, sequence);
    f.sprite->x = r.between(static_cast<int>(std::trunc(b.xMin)), static_cast<int>(std::trunc(b.xMax)));
    f.sprite->y = f.oscilationY;
    f.sprite->name = "fish_" + sequence;
    // Taken before the push, so it is the place this fish is about to get. An index survives the
    // growth of fish_, a reference might not.
    const std::size_t index = fish_.size();
    addEventListener(app(), this, f.sprite, "touch",
                     listener([this, index](engine::TouchEvent& e) { return touchFish(index, e); }));
    fish_.push_back(std::move(f));
}

void Home::moveFish(const engine::FrameEvent& e) {
    const ScreenBounds& b = app().pelko().SCREEN_BOUNDS;
    bool restack = false;
    for (Fish& f : fish_) {
        engine::Sprite& s = *f.sprite;
        s.x += f.speed;
        // The wave depends on the clock and not on the previous y, so it cannot drift away from
        // its middle line.
        s.y = f.oscilationY + std::sin(f.frequency * e.time) * f.amplitude;
        bool turned = false;
        // Fish turn 30 points beyond the edge. One that is still outside after its next step, say
        // at -30.9 + 0.5 = -30.4 from the edge, is turned and drawn anew until it is back inside.
        if (s.x < b.xMin - 30) {
            f.speed = swimSpeed();
            turned = true;
        } else if (s.x > b.xMax + 30) {
            f.speed = -swimSpeed();
            turned = true;
        }
        // The picture faces left, so a fish swimming right is mirrored by a negative xScale. With
        // scale 0.7 and pulse 1.3 that is -0.91 across and 0.91 down.
        s.xScale = (f.speed > 0 ? -f.scale : f.scale) * f.pulse;
        s.yScale = f.scale * f.pulse;
        if (turned) {
            // A pulse still running would go on writing to f.pulse, so it is stopped and its
            // fields are put back by hand. Otherwise isAnimating could stay set and the fish would
            // ignore touches.
            stopSequence(app(), f.currentTransition, true);
            f.currentTransition.reset();
            f.isAnimating = false;
            f.pulse = 1;
            drawLooks(f);
            restack = true;
        }
    }
    if (!restack) return;
    std::vector<const Fish*> order;
    for (const Fish& f : fish_)
        order.push_back(&f);
    // Sorting pointers leaves fish_ itself in order, which the indices held by the touch listeners
    // depend on. Inserting from small to large then leaves the largest fish in front.
    std::stable_sort(order.begin(), order.end(),
                     [](const Fish* a, const Fish* c) { return a->scale < c->scale; });
    for (const Fish* f : order)
        fishLayer_->insert(f->sprite);
}

bool Home::touchFish(std::size_t index, engine::TouchEvent& e) {
    if (index >= fish_.size()) return true;
    Fish& f = fish_[index];
    // One pulse at a time: further touches are swallowed until it has ended or the fish has
    // turned.
    if (e.phase != engine::TouchPhase::Began || f.isAnimating) return true;
    app().pelko().soundmanager->loadPlayDispose("sfx_bubble_burst1");
    f.isAnimating = true;
    const double w = f.sprite->width();
    // The sprite is centred on its position, so the bubble rises from the end the fish swims towards.
    app().pelko().HUD->spawnBubble(f.sprite->x + sign(f.speed) * w / 2, f.sprite->y);
    // The mover sets the scale every frame, so the pulse is a factor on top of it rather than a
    // tween of the scale itself.
    f.pulse = 1.3;
    // The factor falls in a straight line from 1.3 to 1, passing 1.15 halfway. The callbacks look
    // the fish up by index at every step.
    f.currentTransition = startSequence(
        app(), 300,
        {.onUpdate = [this,
                      index](const SequenceStep& step) { fish_[index].pulse = 1.3 - 0.3 * step.percent; },
         .onComplete =
             [this, index] {
                 Fish& g = fish_[index];
                 g.pulse = 1;
                 g.isAnimating = false;
                 g.currentTransition.reset();
             }},
        this);
    return true;
}

bool Home::start(engine::TouchEvent& e) {
    // Pressing only plays the sound; the scene changes on release, and a cancelled touch does
    // nothing.
    if (e.phase == engine::TouchPhase::Began) {
        app().pelko().soundmanager->loadPlayDispose("sfx_tap_home_characters");
    } else if (e.phase == engine::TouchPhase::Ended) {
        gotoScene(app(), "package_select");
    }
    return true;
}

void Home::show(engine::Phase phase) {
    if (phase != engine::Phase::Did) return;
    hud::Hud& hud = *app().pelko().HUD;
    // Without the splash the HUD is set up at once. With it, the dolphin talks and the info button
    // stays hidden until splashEnded, which also starts the music and the welcome line.
    if (!skipSplash_) {
        playIfAny(homeDolphin_, "talk");
        splash_->show(*this);
        hud.hideInfoButton(true);
    } else {
        hud.showBubbles();
        hud.setBubblesCornersOnly(false);
        hud.showMenuHUD();
        hud.showInfoButton("bottom");
        hud.hideExitButton();
    }
}

void Home::splashEnded() {
    hud::Hud& hud = *app().pelko().HUD;
    hud.showMenuHUD();
    hud.showInfoButton("bottom");
    hud.hideExitButton();
    services::PlayOptions music;
    music.volume = 0.5;
    app().pelko().soundmanager->playBackgroundMusic("sfx_music_theme_track02", music);
    hud::SpeakOptions options;
    options.characterOnScreen = "none";
    // Ends the "talk" sequence that show began, so the dolphin keeps moving its mouth through the
    // splash and the whole welcome line.
    options.onComplete = [this](const std::optional<engine::AudioCompletion>&) {
        playIfAny(homeDolphin_, "play");
    };
    hud.playSpeak(hud::SpeakLine{"dolphin_home_welcome", "dolphin", true}, *this, options);
    hud.showBubbles();
    hud.setBubblesCornersOnly(false);
}

void Home::hide(engine::Phase phase) {
    // Acts on the first phase, so that a welcome line still being spoken stops as the screen
    // begins to leave.
    if (phase == engine::Phase::Will) app().pelko().HUD->stopCharacters(true);
}

void Home::dispose() {
    // Each set may be null if create never got as far as loading it, hence the check before
    // disposing.
    for (auto* set : {&fishSet_, &dolphinSet_, &diraZidarSet_}) {
        if (*set) (*set)->dispose();
        set->reset();
    }
    for (const char* path : {kFishPath, kDolphinPath, kDiraZidarPath})
        unrequire(app(), path);
    if (mover_) removeEventListener(app(), this, appWide, "enterFrame", mover_);
    mover_.reset();
    if (splash_) splash_->dispose();
    splash_.reset();
}

} // namespace app
