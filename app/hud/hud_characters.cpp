// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hud/hud_characters.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/services/animation_sets.h"
#include "app/services/math.h"
#include "app/services/soundmanager.h"
#include "app/services/touchmanager.h"
#include "app/startup/pelko.h"

#include <algorithm>

namespace app::hud {

namespace {

constexpr double kMoveMs = 500;

std::string soundText(const SpeakSound& sound) {
    if (const auto* name = std::get_if<std::string>(&sound)) return *name;
    const auto& handle = std::get<engine::SoundHandle>(sound);
    return handle ? handle->path : std::string();
}

} // namespace

// [SECTION] Construction

Characters::Characters(App& app, engine::Group& parent) : Characters(app) {
    parent.insert(view_);
}

Characters::Characters(App& app) : HudPiece(app, "characters") {
    const ScreenBounds& screen = app_.pelko().SCREEN_BOUNDS;
    const double W = screen.width, H = screen.height;
    characters_[kDolphin] = Character{.name = "dolphin",
                                      .set = services::requireAnimationSet(app_, "images/hud/dolphin"),
                                      .idleAnims = {"blink", "swim"},
                                      .neutralFrameAnim = "swim",
                                      .in = {0, H},
                                      .out = {-100, H + 150}};
    characters_[kDira] = Character{.name = "dira",
                                   .set = services::requireAnimationSet(app_, "images/hud/dira"),
                                   .idleAnims = {"idle"},
                                   .neutralFrameAnim = "idle",
                                   .in = {W, H},
                                   .out = {W + 100, H + 150}};

    // The dolphin first, so that Dira is drawn above it.
    for (std::size_t who : {kDolphin, kDira}) {
        Character& c = characters_[who];
        c.sprite = c.set->newSprite(view_.get());
        c.view =
            c.sprite ? engine::DisplayPtr(c.sprite) : engine::DisplayPtr(app_.rt().newGroup(view_.get()));
        c.view->name = c.name;
        c.view->anchorX = who == kDolphin ? 0 : 1; // bottom-left and bottom-right corners
        c.view->anchorY = 1;
        if (who == kDira) c.view->xScale = c.view->yScale = 1.05;
        c.view->x = c.out.x;
        c.view->y = c.out.y;
        c.view->isVisible = false;
        if (c.sprite) c.sprite->isHitTestAlpha = true; // the character, not the air around it
        handleTouches(c.view, [this, who](engine::TouchEvent& e) { return touched(who, e); });
    }
    // The scene left is gone by the time a change is announced.
    sceneChangeHook_ = app_.sceneChanges().add([this](const std::string&) {
        endSpeaksOfGoneCallers();
        return false;
    });
}

Characters::~Characters() {
    app_.sceneChanges().remove(sceneChangeHook_);
}

// [SECTION] One character

void Characters::cancelTransition(std::size_t who) {
    Character& c = characters_[who];
    app_.rt().cancelTransition(std::exchange(c.currentTrans, {}));
}

void Characters::transition(std::size_t who, bool in) {
    Character& c = characters_[who];
    cancelTransition(who);
    if (in) c.view->isVisible = true; // going out it stays visible, off screen
    const engine::Point target = in ? c.in : c.out;
    c.goingIn = in;
    idle(who);
    Transition move;
    move.to = {{"x", target.x}, {"y", target.y}};
    move.time = kMoveMs;
    move.transition = in ? engine::easing::outCubic : engine::easing::inCubic;
    move.onComplete = [this, who, in] {
        characters_[who].currentTrans = {};
        if (in) entranceEnded(who);
    };
    c.currentTrans = startTransition(app_, c.view, std::move(move), this);
}

void Characters::followEdges(engine::Point grown) {
    for (std::size_t who : {kDolphin, kDira}) {
        Character& c = characters_[who];
        const engine::Point by{who == kDira ? grown.x : 0, grown.y};
        for (engine::Point* p : {&c.in, &c.out})
            *p = {p->x + by.x, p->y + by.y};
        c.view->x += by.x;
        c.view->y += by.y;
        if (c.currentTrans) transition(who, c.goingIn);
    }
}

void Characters::entranceEnded(std::size_t who) {
    if (!active_ || !active_->waitingForEntrance) return;
    const std::string& on = active_->options.characterOnScreen;
    const bool mine = who == kDolphin ? (on == "dolphin" || on == "dolphin_dira") : on == "dira";
    if (!mine) return;
    active_->waitingForEntrance = false;
    playLine(active_, 0);
}

void Characters::cancelIdleTimer(std::size_t who) {
    app_.rt().cancelTimer(std::exchange(characters_[who].idleTimer, {}));
}

void Characters::switchTo(std::size_t who, const std::string& sequence) {
    Character& c = characters_[who];
    if (!c.sprite || c.sprite->sequence() == sequence) return;
    cancelIdleTimer(who);
    c.sprite->setSequence(sequence);
    c.sprite->play();
}

void Characters::talk(std::size_t who) {
    switchTo(who, "talk");
}

void Characters::smile(std::size_t who) {
    switchTo(who, "smile");
}

void Characters::idle(std::size_t who) {
    Character& c = characters_[who];
    cancelIdleTimer(who);
    if (!c.sprite) return;
    if (std::find(c.idleAnims.begin(), c.idleAnims.end(), c.sprite->sequence()) == c.idleAnims.end()) {
        c.sprite->setSequence(c.neutralFrameAnim);
        c.sprite->pause();
        c.sprite->setFrame(1);
    }
    const int delay = app_.random().between(3000, 5000);
    c.idleTimer = startTimer(
        app_, delay,
        [this, who] {
            Character& me = characters_[who];
            me.idleTimer = {};
            const int pick = app_.random().between(1, static_cast<int>(me.idleAnims.size()));
            me.sprite->setSequence(me.idleAnims[static_cast<std::size_t>(pick - 1)]);
            me.sprite->play();
            idle(who);
        },
        1, this);
}

// [SECTION] Speech

void Characters::speak(std::vector<SpeakLine> lines, const JobContext& caller, SpeakOptions options) {
    // The caller's callback is bound to the caller's lifetime now, while the caller is surely there.
    if (options.onComplete) options.onComplete = caller.lifetime.guard(std::move(options.onComplete));
    auto speak = std::make_shared<Speak>(
        Speak{.caller = caller.lifetime.watch(), .lines = std::move(lines), .options = std::move(options)});
    if (active_) {
        // The active speak ends through its stopped line; the new one waits for that, replacing
        // any speak that was waiting before.
        active_->forceStopped = true;
        stopLineChannel();
        if (pending_) endUnheard(std::exchange(pending_, nullptr));
        pending_ = std::move(speak);
        return;
    }
    startSpeak(std::move(speak));
}

void Characters::speak(SpeakLine line, const JobContext& caller, SpeakOptions options) {
    std::vector<SpeakLine> lines;
    lines.push_back(std::move(line));
    speak(std::move(lines), caller, std::move(options));
}

void Characters::speak(const engine::SoundHandle& sound, const JobContext& caller, SpeakOptions options) {
    speak(SpeakLine{sound, {}, true}, caller, std::move(options));
}

void Characters::startSpeak(SpeakPtr speak) {
    active_ = speak;
    recentKeepOnScreen_ = speak->options.keepOnScreen;
    pending_ = nullptr;
    const std::string& on = speak->options.characterOnScreen;
    if (on == "dolphin" || on == "dira" || on == "dolphin_dira") {
        speak->waitingForEntrance = true;
        transition(kDolphin, on != "dira");
        transition(kDira, on != "dolphin");
        return;
    }
    transition(kDolphin, false);
    transition(kDira, false);
    playLine(speak, 0);
}

void Characters::playLine(const SpeakPtr& speak, std::size_t index) {
    LOG_FUNCTION;
    if (index >= speak->lines.size()) { // a speak without lines has nothing to wait for
        endSpeak(std::nullopt);
        return;
    }
    speak->nextSpeak = index;
    const SpeakLine& line = speak->lines[index];
    PRINT(app_, soundText(line.sound));
    currentSound_ = line.sound;

    services::PlayOptions options;
    options.onComplete = {lifetime,
                          [this, speak](const engine::AudioCompletion& e) { lineCompleted(speak, e); }};
    services::SoundManager& sounds = *app_.pelko().soundmanager;
    const services::PlayAndForget played =
        std::holds_alternative<std::string>(line.sound)
            ? sounds.loadPlayDispose(std::get<std::string>(line.sound), std::move(options))
            : sounds.loadPlayDispose(std::get<engine::SoundHandle>(line.sound), std::move(options));
    if (played.channel != 0) {
        channel_ = played.channel;
    } else {
        // Nothing plays (a missing or broken file), so no completion will come: the line ends as
        // one that did not complete. On the next timer pass rather than here, so that a caller's
        // onComplete never runs inside its own speak() and a chain of such lines cannot recurse.
        channel_.reset();
        startTimer(
            app_, 0,
            [this, speak] {
                lineCompleted(speak, engine::AudioCompletion{0, false});
            },
            1, this);
    }

    const std::size_t speaker = line.speaker == "dira" ? kDira : kDolphin;
    talk(speaker);
    idle(speaker == kDira ? kDolphin : kDira);
}

void Characters::lineCompleted(const SpeakPtr& speak, const engine::AudioCompletion& event) {
    if (speak != active_) return;
    currentSound_.reset();
    const std::size_t next = speak->nextSpeak.value_or(0) + 1;
    speak->nextSpeak = next;
    if (!speak->forceStopped && next < speak->lines.size()) {
        playLine(speak, next);
        return;
    }
    endSpeak(event);
}

void Characters::endSpeak(const std::optional<engine::AudioCompletion>& event) {
    LOG_FUNCTION;
    PRINT(app_, "all speeks ended");
    const SpeakPtr ended = std::move(active_);
    active_ = nullptr;
    channel_.reset();
    currentSound_.reset();
    if (pending_) {
        startSpeak(pending_);
    } else if (ended->options.keepOnScreen) {
        idle(kDolphin);
        idle(kDira);
    } else {
        transition(kDolphin, false);
        transition(kDira, false);
    }
    // The pending speak has already started when the old callback runs.
    if (!ended->suppressSpeakEndedCallback && ended->options.onComplete) {
        const auto onComplete = ended->options.onComplete;
        onComplete(event);
    }
}

void Characters::endUnheard(const SpeakPtr& speak) {
    const auto onComplete = speak->options.onComplete;
    if (!onComplete) return;
    // Whoever waits for this speak's end (to go on with its game) hears of it as of a line that
    // was stopped: not completed. On the next timer pass, so never inside the caller's speak().
    startTimer(
        app_, 0,
        [onComplete] {
            onComplete(engine::AudioCompletion{0, false});
        },
        1, this);
}

void Characters::stopLineChannel() {
    if (channel_) app_.rt().audio().stop(*channel_);
    channel_.reset();
}

void Characters::endSpeaksOfGoneCallers() {
    // A waiting speak of a gone caller never starts; whatever waits behind nothing stays so.
    if (pending_ && pending_->caller.expired()) pending_ = nullptr;
    if (!active_ || !active_->caller.expired()) return;
    active_->forceStopped = true;
    stopLineChannel();
    // Its entrance would end it by playing its first line.
    if (active_->waitingForEntrance) endSpeak(std::nullopt);
}

void Characters::stopSpeak(bool suppress) {
    LOG_FUNCTION;
    cancelTransition(kDolphin);
    cancelTransition(kDira);
    if (!active_) {
        if (!recentKeepOnScreen_) {
            transition(kDolphin, false);
            transition(kDira, false);
        }
        return;
    }
    active_->forceStopped = true;
    active_->suppressSpeakEndedCallback = suppress;
    stopLineChannel();
    PRINT(app_, "STOOOP");
    // Its entrance was just cancelled, so nothing else would end it.
    if (active_->waitingForEntrance) endSpeak(std::nullopt);
}

void Characters::hide() {
    // A speak still waiting for an entrance (the pending speak that a stop just started) would
    // wait for ever once the entrance is called off, and every later speak behind it: it is heard
    // off screen instead, as with "none".
    const SpeakPtr waiting = active_ && active_->waitingForEntrance ? active_ : nullptr;
    transition(kDolphin, false);
    transition(kDira, false);
    if (waiting && waiting == active_ && waiting->waitingForEntrance) {
        waiting->waitingForEntrance = false;
        playLine(waiting, 0);
    }
}

void Characters::celebrate() {
    smile(kDolphin);
    smile(kDira);
}

void Characters::stopCelebration() {
    idle(kDolphin);
    idle(kDira);
}

std::optional<SpeakSound> Characters::getCurrentSpeakSound() const {
    return currentSound_;
}

// [SECTION] Touches

void Characters::setCharacterTouchCallback(const std::string& character, CharacterTouchCallback callback,
                                           const JobContext& context) {
    if (callback) callback = context.lifetime.guard(std::move(callback));
    if (character == "dolphin")
        characters_[kDolphin].touchCallback = std::move(callback);
    else if (character == "dira")
        characters_[kDira].touchCallback = std::move(callback);
}

bool Characters::touched(std::size_t who, engine::TouchEvent& e) {
    Character& c = characters_[who];
    services::TouchManager& touches = *app_.pelko().touchmanager;
    if (e.phase == engine::TouchPhase::Began) {
        if (ignoreTouches_ || screenElementBeneath(c, {e.x, e.y})) return false;
        touches.setFocus(c.view);
        return true;
    }
    // A touch the character did not take the press of is another's, whatever it passes over.
    if (!e.isFocused || ignoreTouches_) return false;
    if (e.phase == engine::TouchPhase::Ended) {
        touches.removeFocus(c.view);
        if (active_ && active_->nextSpeak && *active_->nextSpeak < active_->lines.size() &&
            active_->lines[*active_->nextSpeak].skippable &&
            services::Math::hitTestPoint(*c.view, e.x, e.y)) {
            // The whole speak ends through this line's completion, with its onComplete.
            active_->forceStopped = true;
            stopLineChannel();
        }
        // Copied: the callback may replace itself.
        if (const CharacterTouchCallback callback = c.touchCallback) callback(app_);
    }
    return true;
}

// The characters stand over the screen's corners; where a card, a piece or a button of the screen
// lies under the finger, the screen's element wins. A backdrop across the whole visible screen (a
// swipe area, a modal cover) is no element.
bool Characters::screenElementBeneath(const Character& c, engine::Point p) const {
    using engine::TouchDispatcher;
    const auto under = TouchDispatcher::hitObjects(app_.rt().stage(), p, TouchDispatcher::Listening::Either);
    const auto self = std::find(under.begin(), under.end(), c.view);
    if (self == under.end()) return false;
    const ScreenBounds& screen = app_.pelko().SCREEN_BOUNDS;
    constexpr double kSlack = 0.5;
    return std::any_of(self + 1, under.end(), [&screen](const engine::DisplayPtr& o) {
        const engine::Bounds b = o->contentBounds();
        const bool backdrop = b.xMin <= screen.xMin + kSlack && b.yMin <= screen.yMin + kSlack &&
                              b.xMax >= screen.xMax - kSlack && b.yMax >= screen.yMax - kSlack;
        return !backdrop;
    });
}

} // namespace app::hud
