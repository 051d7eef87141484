// SPDX-License-Identifier: GPL-3.0-or-later
// [SECTION] index: construction; buttons; characters and gate; bubbles; celebration; scale animator.
#include "app/hud/hud.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/frame/utilities.h"
#include "app/hud/hud_bubbles.h"
#include "app/hud/hud_exit.h"
#include "app/hud/hud_info.h"
#include "app/hud/hud_music.h"
#include "app/services/soundmanager.h"
#include "app/startup/pelko.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app::hud {

// Holds the HUD's pieces in one display layer, passes the scenes' requests on to them, and runs
// the level-complete celebration and the scale animator itself. The layer sits at the visible
// screen's corner and its children are placed relative to that, so a resize moves the layer first
// and then puts the pieces right. The celebration's delayed steps share one record, whose id tells
// a late step whether a newer celebration has taken its place. Scale records wait in a list that
// the frame event steps.
ScaleEasing scaleEasing(engine::Easing easing) {
    return [easing](double t, double d, double b, double c) { return b + c * easing(d > 0 ? t / d : 1); };
}

// [SECTION] Construction

Hud::Hud(App& app) : app_(app), layer_(engine::Group::create()) {
    layer_->name = "hud";
    // The pieces in the order of their making; their drawing order is set below.
    music_ = std::make_unique<MusicButton>(app);
    characters_ = std::make_unique<Characters>(app);
    exit_ = std::make_unique<ExitButton>(app);
    info_ = std::make_unique<InfoButton>(app);
    gate_ = std::make_unique<hud::ParentalGate>(app);
    bubbles_ = std::make_unique<Bubbles>(app);

    const ScreenBounds& screen = app.pelko().SCREEN_BOUNDS;
    app.rt().stage().insert(layer_);
    // With the layer on the visible corner its own coordinates start at 0, so the pieces below are
    // placed from the screen's width and height alone.
    layer_->x = screen.xMin;
    layer_->y = screen.yMin;

    const auto& music = music_->view();
    layer_->insert(music);
    // The position is the button's centre: half its size plus 4 leaves a gap of 4 points to the
    // right edge, and the same to the top.
    music->x = screen.width - music->width() / 2 - 4;
    music->y = music->height() / 2 + 4;
    musicHome_ = {music->x, music->y};

    const auto& exit = exit_->view();
    layer_->insert(exit);
    exit->x = exit->width() / 2 + 4;
    exit->y = exit->height() / 2 + 4;
    // Kept because showExitOnPixels can move the button elsewhere; showMenuHUD brings it back
    // here.
    exitHome_ = {exit->x, exit->y};

    // Each later insert is drawn above the earlier ones, so the gate, inserted last, lies over the
    // other pieces.
    layer_->insert(info_->view());
    layer_->insert(characters_->view());
    hideAndStopCharacters();
    layer_->insert(bubbles_->view());
    layer_->insert(gate_->view());

    // The back key goes to whatever is open on top; the exit button takes it otherwise.
    exit_->setBackKeyTakenAbove([this] { return gate_->isOpen() || info_->isPageOpen(); });

    addEventListener(app, this, appWide, "enterFrame",
                     listener([this](const engine::FrameEvent& e) { animateScales(e); }));
    // followScreen measures the screen's growth against this size, so it must hold the size used
    // for the layout above.
    layerSize_ = {screen.width, screen.height};
    addEventListener(app, this, appWide, "resize",
                     listener([this](const engine::Event&) { followScreen(); }));
}

// Takes both shifts before the layer moves: `grown` is the change in the screen's size, `kept`
// cancels the layer's own move for what must stay still on screen. If xMin goes from 0 to -40 and
// the width from 480 to 560, grown.x is 80 and kept.x is 40.
void Hud::followScreen() {
    const ScreenBounds& screen = app_.pelko().SCREEN_BOUNDS;
    const engine::Point grown{screen.width - layerSize_.x, screen.height - layerSize_.y};
    const engine::Point kept{layer_->x - screen.xMin, layer_->y - screen.yMin};
    layer_->x = screen.xMin;
    layer_->y = screen.yMin;
    layerSize_ = {screen.width, screen.height};

    const auto& music = music_->view();
    // Only a button still at home follows the right edge. Comparing doubles exactly works because
    // the home was copied from the button and both then grow by the same amount. The home itself
    // moves in either case, so that showMenuHUD finds the new corner.
    if (music->x == musicHome_.x && music->y == musicHome_.y) music->x += grown.x;
    musicHome_.x += grown.x;
    info_->followEdges(kept);
    characters_->followEdges(grown);
    gate_->followEdges(kept);
    // These pictures were placed at the middle of the old screen. A reference whose picture has
    // already gone fails to lock and is passed over.
    for (const engine::DisplayRef& ref : {celebration_.badge, celebration_.godray})
        if (auto picture = ref.lock()) {
            picture->x += kept.x;
            picture->y += kept.y;
        }
}

Hud::~Hud() {
    // The listeners and jobs hold `this`, so they are ended before the members they use are
    // destroyed.
    removeEventListenersIn(app_, this);
    disposeOfUnfinishedJobsIn(app_, this);
    lifetime.end();
    layer_->removeSelf();
}

// [SECTION] Buttons

void Hud::showExitButton() {
    exit_->show();
}
void Hud::hideExitButton() {
    exit_->hide();
}
void Hud::showMusicButton() {
    music_->show();
}
void Hud::hideMusicButton() {
    music_->hide();
}
void Hud::showInfoButton(const std::string& position) {
    info_->show(position);
}
void Hud::hideInfoButton(bool immediately) {
    info_->hide(immediately);
}

void Hud::showMenuHUD() {
    exit_->view()->x = exitHome_.x;
    exit_->view()->y = exitHome_.y;
    music_->view()->x = musicHome_.x;
    music_->view()->y = musicHome_.y;
    showMusicButton();
}

void Hud::hideAllButtons() {
    hideMusicButton();
    hideExitButton();
    hideInfoButton();
}

void Hud::showExitOnPixels(double x, double y) {
    // The values go in unchanged as layer coordinates, counted from the visible screen's corner.
    // The home place is not touched.
    exit_->view()->x = x;
    exit_->view()->y = y;
    showExitButton();
}

// [SECTION] Characters and gate

void Hud::stopCharacters(bool suppress) {
    characters_->stopSpeak(suppress);
}

void Hud::hideAndStopCharacters(bool suppress) {
    // `suppress` only reaches the stopping of the speech; the characters are hidden whatever it
    // is.
    stopCharacters(suppress);
    characters_->hide();
}

void Hud::playSpeak(std::vector<SpeakLine> lines, const JobContext& caller, SpeakOptions options) {
    characters_->speak(std::move(lines), caller, std::move(options));
}
void Hud::playSpeak(SpeakLine line, const JobContext& caller, SpeakOptions options) {
    characters_->speak(std::move(line), caller, std::move(options));
}
void Hud::playSpeak(const engine::SoundHandle& sound, const JobContext& caller, SpeakOptions options) {
    characters_->speak(sound, caller, std::move(options));
}
std::optional<SpeakSound> Hud::getCurrentSpeakSound() const {
    return characters_->getCurrentSpeakSound();
}
void Hud::setCharacterTouchCallback(const std::string& character, CharacterTouchCallback callback,
                                    const JobContext& context) {
    characters_->setCharacterTouchCallback(character, std::move(callback), context);
}

void Hud::celebrate() {
    characters_->celebrate();
}

void Hud::stopCelebration() {
    characters_->stopCelebration();
}

void Hud::ignoreCharacterTouches(bool flag) {
    characters_->ignoreCharacterTouches(flag);
}

void Hud::showParentalGate(std::function<void()> successCallback, std::function<void()> cancelCallback) {
    gate_->show(std::move(successCallback), std::move(cancelCallback));
    hideAndStopCharacters();
}

// [SECTION] Bubbles

void Hud::showBubbles() {
    bubbles_->show();
}
void Hud::hideBubbles() {
    bubbles_->hide();
}
void Hud::spawnBubble(double x, double y) {
    bubbles_->spawnBubble(x, y);
}
void Hud::setBubblesCornersOnly(bool flag) {
    bubbles_->setBubblesCornersOnly(flag);
}

// [SECTION] Celebration

namespace {

// A missing picture still takes its place (an empty group), so that every step, and the
// callback at the end, runs as if it were there.
engine::DisplayPtr pictureOrPlace(App& app, const std::string& path, engine::Group& parent) {
    if (auto image = newImageAtOriginalSize(app, path, &parent)) return image;
    auto place = engine::Group::create();
    place->name = path;
    parent.insert(place);
    return place;
}

} // namespace

// Runs two chains side by side. The god-ray appears after 300 ms, then shrinks, turns and fades
// for 2000 ms. The badge wobbles for 1200 ms, waits 1000, turns for 300 and vanishes in 500, and
// the callback hangs on its last step, 3000 ms in all. The jobs belong to the HUD and not to the
// caller, so the pictures finish even when the scene leaves.
void Hud::showLevelComplete(std::function<void()> callback, const JobContext& caller) {
    // One set of state: each celebration's steps know whether they are still the current one.
    const unsigned id = celebration_.id + 1;
    // A celebration still under way loses its pending callback here. Its pictures carry on, since
    // its steps hold references of their own.
    celebration_ = Celebration{};
    celebration_.id = id;
    // An empty callback is left unwrapped, so that the test at the end of the badge's chain still
    // sees that there is nothing to call.
    if (callback) celebration_.callback = caller.lifetime.guard(std::move(callback));
    celebrate();
    app_.pelko().soundmanager->loadPlayDispose("sfx_level_complete");

    const ScreenBounds& screen = app_.pelko().SCREEN_BOUNDS;
    const double cx = screen.width / 2, cy = screen.height / 2;

    const engine::DisplayPtr badge = pictureOrPlace(app_, "images/hud/level-complete-badge.png", *layer_);
    badge->x = cx;
    badge->y = cy;
    badge->xScale = badge->yScale = 1.4 * 1.3;
    badge->alpha = 0.01;
    celebration_.badge = badge;

    const engine::DisplayPtr godray = pictureOrPlace(app_, "images/hud/level-complete-godray.png", *layer_);
    godray->x = cx;
    godray->y = cy;
    godray->xScale = godray->yScale = 1.6;
    godray->isVisible = false;
    celebration_.godray = godray;

    // The steps hold weak references, so they do not keep a removed picture alive and can tell
    // that it has gone.
    const engine::DisplayRef badgeRef = badge, godrayRef = godray;
    startTimer(
        app_, 300,
        [this, id, godrayRef] {
            auto g = godrayRef.lock();
            if (!g) return;
            // hideLevelComplete hides the god-ray for good, also before it first appears.
            if (!(celebration_.id == id && celebration_.hidden)) g->isVisible = true;
            // The scaling ends after 1200 ms but the turn and fade take 2000, so the removal hangs
            // on the longer transition.
            startTransition(app_, g, {.to = {{"xScale", 1.1}, {"yScale", 1.1}}, .time = 1200}, this);
            startTransition(app_, g,
                            {.to = {{"rotation", 30}, {"alpha", 0.01}},
                             .time = 2000,
                             .onComplete =
                                 [godrayRef] {
                                     if (auto g = godrayRef.lock()) {
                                         g->isVisible = false;
                                         g->removeSelf();
                                     }
                                 }},
                            this);
        },
        1, this);

    // Runs when the wobble is over. If the badge has gone before either of the two transitions
    // starts, the chain stops there and the callback is not called.
    auto leave = [this, id, badgeRef] {
        auto b = badgeRef.lock();
        if (!b) return;
        startTransition(
            app_, b,
            {.to = {{"xScale", 1.1}, {"yScale", 1.1}, {"rotation", -20}},
             .time = 300,
             .delay = 1000,
             .transition = engine::easing::inOutCubic,
             .onComplete =
                 [this, id, badgeRef] {
                     auto b = badgeRef.lock();
                     if (!b) return;
                     startTransition(
                         app_, b,
                         {.to = {{"xScale", 0.01}, {"yScale", 0.01}, {"rotation", 20}, {"alpha", 0.01}},
                          .time = 500,
                          .transition = engine::easing::inCubic,
                          .onComplete =
                              [this, id, badgeRef] {
                                  if (auto b = badgeRef.lock()) {
                                      b->isVisible = false;
                                      b->removeSelf();
                                  }
                                  // The id differs once a newer celebration has begun, whose
                                  // callback must wait for its own badge. The callback is empty if
                                  // none was given or hideLevelComplete came first.
                                  if (celebration_.id != id || !celebration_.callback) return;
                                  // Moved out and cleared before the call, because the callback
                                  // may start another celebration, which overwrites the record
                                  // while the function is still running.
                                  auto callback = std::move(celebration_.callback);
                                  celebration_.callback = nullptr;
                                  callback();
                              }},
                         this);
                 }},
            this);
    };
    startSequence(app_, 1200,
                  {.onUpdate =
                       [badgeRef](const SequenceStep& step) {
                           auto b = badgeRef.lock();
                           if (!b) return;
                           const double p = step.percent;
                           // `a` falls from 0.9 to about -0.009 while the cosine swings twice, so
                           // the wobble dies away: the scale is 1.9 at p = 0, about 0.81 at p =
                           // 0.25, 1.07 at p = 0.5 and 0.99 at p = 1.
                           const double a = 1 / (10 * p + 1) - 0.1;
                           b->xScale = b->yScale = 1 + a * std::cos(4 * std::numbers::pi * p);
                           // The badge is fully opaque after a tenth of the sequence.
                           b->alpha = std::min(1.0, 10 * p);
                       },
                   .onComplete = leave},
                  this);

    for (int i = 0; i < 30; ++i)
        startParticle(cx, cy);
    // The particles went into the layer after the badge and would otherwise be drawn over it.
    badge->toFront();
}

// Sends one picture outward from a ring around the centre, along a random ray, shrinking and
// turning as it goes.
void Hud::startParticle(double cx, double cy) {
    Random& random = app_.random();
    static constexpr const char* kinds[] = {"star", "flower", "bubble"};
    const std::string kind = kinds[random.between(1, 3) - 1];
    // Whole numbers from 1 to 1000, wrapped at a full turn, give angles in radians: 7 becomes
    // about 0.72.
    const double angle = std::fmod(random.between(1, 1000), 2 * std::numbers::pi);
    // The end radius lies between 301.5 and 450 and the start radius between 50.25 and 75, so a
    // particle moves outward whatever is drawn.
    const double R = 300 * (1 + 0.5 * random.between(1, 100) / 100);
    const double r = 50 * (1 + 0.5 * random.between(1, 100) / 100);
    const double delay = 2000.0 * random.between(1, 100) / 100;
    // 10 ms for each point travelled, from 2265 to 3997.5 ms, so a longer path does not mean a
    // faster particle. It also keeps the fade's T - 500 well above zero.
    const double T = (R - r) * 10;
    const int rotation = random.between(-360, 360);

    auto particle = newImageAtOriginalSize(app_, "images/hud/level-complete-" + kind + ".png", layer_.get());
    if (!particle) return;
    particle->x = cx + r * std::cos(angle);
    particle->y = cy + r * std::sin(angle);
    startTransition(app_, particle,
                    {.to = {{"x", cx + R * std::cos(angle)},
                            {"y", cy + R * std::sin(angle)},
                            {"xScale", 0.01},
                            {"yScale", 0.01},
                            {"rotation", rotation}},
                     .time = T,
                     .delay = delay},
                    this);
    const engine::DisplayRef ref = particle;
    // Starts 500 ms after the flight and lasts 500 ms less, so both end at delay + T and the
    // removal does not cut the flight short.
    startTransition(app_, particle,
                    {.to = {{"alpha", 0.01}},
                     .time = T - 500,
                     .delay = delay + 500,
                     .onComplete =
                         [ref] {
                             if (auto p = ref.lock()) p->removeSelf();
                         }},
                    this);
}

// Only hides the pictures: their transitions run on and remove them at the end. Clearing the
// callback cancels it for good, and `hidden` remains for the god-ray's timer, which may not have
// fired yet.
void Hud::hideLevelComplete() {
    LOG_FUNCTION;
    PRINT(app_, "hideLevelComplete");
    if (auto b = celebration_.badge.lock()) b->isVisible = false;
    if (auto g = celebration_.godray.lock()) g->isVisible = false;
    celebration_.callback = nullptr;
    celebration_.hidden = true;
}

// [SECTION] Scale animator

void Hud::scaleTransitionTo(ScaleAnimation record, const JobContext& caller) {
    // Wrapped once here, so that animateScales can call it without knowing the caller.
    if (record.onComplete) record.onComplete = caller.lifetime.guard(std::move(record.onComplete));
    scales_.push_back(std::move(record));
}

void Hud::animateScales(const engine::FrameEvent& e) {
    // Real frame times, unlike the frame sequences.
    const double elapsed = lastFrameTime_ ? e.time - *lastFrameTime_ : 0;
    // Going from the last record to the first, an erase shifts only records already visited, and
    // what a callback appends lands behind the index.
    for (std::size_t i = scales_.size(); i-- > 0;) {
        ScaleAnimation& record = scales_[i];
        record.currentTime += elapsed;
        const engine::DisplayPtr object = record.bubble.lock();
        if (!object) { // its object is gone: the work is dropped
            scales_.erase(scales_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        // The easing is used up to and including the full time. A frame that oversteps it sets the
        // final scale outright: with a time of 100 and steps of 16 ms, 96 is still eased and 112
        // ends the record.
        if (record.currentTime <= record.time) {
            object->xScale = object->yScale =
                record.transition(record.currentTime, record.time, record.initialScale,
                                  record.finalScale - record.initialScale);
            continue;
        }
        object->xScale = object->yScale = record.finalScale;
        // Taken out before the erase destroys the record, and called after it, since a callback
        // that adds records can move the vector's storage and leave `record` dangling.
        auto onComplete = std::move(record.onComplete);
        scales_.erase(scales_.begin() + static_cast<std::ptrdiff_t>(i));
        if (onComplete) onComplete(); // it may add records; they are stepped from the next frame
    }
    // Noted on every frame, even with no records waiting, so that one added after a quiet spell is
    // stepped by a single frame's time and not by the whole pause.
    lastFrameTime_ = e.time;
}

} // namespace app::hud
