// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/hud/hud_parental_gate.h"

#include "app/components/stand_in.h"
#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/hud/hud_press.h"
#include "app/services/soundmanager.h"
#include "app/services/touchmanager.h"
#include "app/startup/pelko.h"
#include "engine/easing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace app::hud {

namespace {

constexpr double kMoveFails = 50 * 50; // squared points beyond which a wrong direction fails
constexpr double kMoveSucceeds = 150 * 150;
constexpr double kAngleTolerance = 20; // degrees
constexpr double kPassedMs = 1000;

const char* directionWord(double target) {
    if (target == -90) return "topbottom";
    if (target == 0) return "leftright";
    if (target == 90) return "bottomtop";
    return "rightleft";
}

void setVisible(const std::shared_ptr<engine::Image>& picture, bool visible) {
    if (picture) picture->isVisible = visible;
}

} // namespace

ParentalGate::ParentalGate(App& app, engine::Group& parent) : ParentalGate(app) {
    parent.insert(view_);
}

ParentalGate::ParentalGate(App& app) : HudPiece(app, "parental_gate") {
    // Every finger that goes down on the gate is captured to its group, which lives for the run: the
    // finger's moves and its release come back here, also after the gate has closed under it, and
    // never reach what lies below (home's middle would start the carousel).
    addEventListener(app_, this, view_, "touch",
                     listener([this](engine::TouchEvent& e) { return gesture(e); }));
}

ParentalGate::~ParentalGate() {
    if (open_) discard(*open_); // the run is over: no callback
    open_.reset();
}

double ParentalGate::normalize(double angle) {
    while (angle < -180)
        angle += 360;
    while (angle > 180)
        angle -= 360;
    return angle;
}

double ParentalGate::difference(double a, double b) {
    return std::abs(normalize(a - b));
}

// [SECTION] Opening

void ParentalGate::show(std::function<void()> successCallback, std::function<void()> cancelCallback) {
    LOG_FUNCTION;
    if (open_) close(false);
    open_ = std::make_unique<Opening>();
    Opening& o = *open_;
    o.success = std::move(successCallback);
    o.cancel = std::move(cancelCallback);
    o.passed = false;
    build(o);

    o.target = normalize(app_.random().between(-1, 2) * 90.0);
    PRINT(app_, "correct angle: " + numberText(o.target));
    const std::string& L = app_.pelko().LANGUAGE;
    const std::string directionPath =
        "images_" + L + "/parental_gate/gate-" + L + "-" + directionWord(o.target) + ".png";
    o.direction = app_.rt().newImageRect(directionPath, 360, 62, view_.get());
    if (!o.direction) {
        // The adult must still be told which way to swipe.
        o.direction = components::newArrowStandIn(directionPath, o.target, 48);
        view_->insert(o.direction);
    }
    o.direction->x = o.cover->x;
    o.direction->y = o.cover->y;
    o.back->toFront(); // the direction lies below the back button

    app_.pelko().touchmanager->addEventListener(
        o.back, o.lifetime.guard([this](engine::TouchEvent& e) { return backPressed(e); }));
    addEventListener(app_, &o, appWide, "key", listener([this](const engine::KeyEvent& k) {
                         if (k.keyName != "back" || k.phase != "up") return false;
                         close(false);
                         return true;
                     }));
}

void ParentalGate::build(Opening& o) {
    const ScreenBounds& screen = app_.pelko().SCREEN_BOUNDS;
    const double cx = kContentCentre.x - screen.xMin, cy = kContentCentre.y - screen.yMin;
    const std::string& L = app_.pelko().LANGUAGE;
    engine::Runtime& rt = app_.rt();
    auto picture = [&](const std::string& path, double w, double h, double x, double y, bool visible) {
        auto image = rt.newImageRect(path, w, h, view_.get());
        if (image) {
            image->x = x;
            image->y = y;
            image->isVisible = visible;
        }
        return image;
    };
    // The gate holds every touch on its area, whatever pictures there are: straight on the cover, so
    // that every finger arrives with its own id. Taps stop there too: nothing under the gate (the
    // sister-app icon) may answer one while the gate is open.
    o.cover = components::newModalCover(*view_, cx, cy, 700, 380,
                                        [this](engine::TouchEvent& e) { return gesture(e); });
    o.backdrop = picture("images/parental_gate/fade.png", 700, 380, cx, cy, true);
    if (o.backdrop)
        o.backdrop->alpha = 0.9;
    else { // the cover shows in its place
        o.cover->isVisible = true;
        o.cover->alpha = 0.9;
    }
    o.headline =
        picture("images_" + L + "/parental_gate/gate-headline-" + L + ".png", 235, 27, cx, cy - 60, true);
    o.boxBegin = picture("images/parental_gate/gate-box-begin.png", 360, 61, cx, cy, true);
    o.boxSwipe = picture("images/parental_gate/gate-box-swipe.png", 360, 61, cx, cy, false);
    o.boxComplete = picture("images/parental_gate/gate-box-complete.png", 360, 61, cx, cy, false);
    // The direction picture comes next, once the target is chosen.
    o.back = components::newImageOrStandIn(app_, "images/hud/back-button.png", 41, 42, *view_);
    o.back->x = 41 / 2.0 + 4;
    o.back->y = 42 / 2.0 + 4;
}

void ParentalGate::followEdges(engine::Point kept) {
    if (!open_) return;
    Opening& o = *open_;
    using Object = engine::DisplayObject*;
    for (Object picture :
         {Object(o.cover.get()), Object(o.backdrop.get()), Object(o.headline.get()), Object(o.boxBegin.get()),
          Object(o.boxSwipe.get()), Object(o.boxComplete.get()), Object(o.direction.get())})
        if (picture) {
            picture->x += kept.x;
            picture->y += kept.y;
        }
}

// [SECTION] The gesture

bool ParentalGate::gesture(engine::TouchEvent& e) {
    if (e.phase == engine::TouchPhase::Began) app_.rt().touches().setFocus(view_, e.id);
    if (!open_) return true;
    Opening& o = *open_;
    if (o.passed) return true;
    switch (e.phase) {
    case engine::TouchPhase::Began:
        o.touches[e.id] = Finger{e.x, e.y, e.xStart, e.yStart, e.phase, Status::undetermined};
        o.active.push_back(e.id);
        break;
    case engine::TouchPhase::Moved: {
        auto it = o.touches.find(e.id);
        if (it == o.touches.end()) return true;
        Finger& f = it->second;
        f.x = e.x;
        f.y = e.y;
        f.xStart = e.xStart;
        f.yStart = e.yStart;
        f.phase = e.phase;
        break;
    }
    case engine::TouchPhase::Ended:
        if (o.active.size() == 1) {
            setVisible(o.boxBegin, true);
            setVisible(o.boxSwipe, false);
        }
        o.touches.erase(e.id);
        std::erase(o.active, e.id);
        break;
    case engine::TouchPhase::Cancelled: // keeps its record until everything is reset
        break;
    }
    evaluate(o);
    return true;
}

void ParentalGate::evaluate(Opening& o) {
    for (engine::TouchId id : o.active)
        if (auto it = o.touches.find(id);
            it != o.touches.end() && it->second.phase == engine::TouchPhase::Began) {
            setVisible(o.boxBegin, false);
            setVisible(o.boxSwipe, true);
        }

    const std::size_t required = app_.rt().isSimulator() ? 1 : 2;
    if (o.active.size() == required) {
        bool everyOne = true;
        for (engine::TouchId id : o.active) {
            auto it = o.touches.find(id);
            if (it == o.touches.end()) {
                everyOne = false;
                continue;
            }
            Finger& f = it->second;
            const double dx = f.x - f.xStart, dy = f.y - f.yStart;
            const double d2 = dx * dx + dy * dy;
            // Minus: screen y grows downwards, angles go up.
            const double angle = normalize(-std::atan2(dy, dx) * 180 / std::numbers::pi);
            const double diff = difference(angle, o.target);
            if (d2 > kMoveFails && diff > kAngleTolerance) f.status = Status::failed; // until lifted
            if (d2 > kMoveSucceeds && diff < kAngleTolerance && f.status != Status::failed)
                f.status = Status::successful;
            everyOne = everyOne && f.status == Status::successful;
        }
        if (everyOne) {
            setVisible(o.boxBegin, false);
            setVisible(o.boxSwipe, false);
            setVisible(o.direction, false);
            setVisible(o.boxComplete, true);
            o.passed = true;
            startTimer(
                app_, kPassedMs,
                [this] {
                    if (open_) forgetTouches(*open_);
                    close(true);
                },
                1, &o);
        }
    }

    if (o.active.size() > 2) {
        forgetTouches(o);
        setVisible(o.boxBegin, true);
        setVisible(o.boxSwipe, false);
    }
}

void ParentalGate::forgetTouches(Opening& o) {
    o.touches.clear();
    o.active.clear();
}

// [SECTION] Back button and closing

bool ParentalGate::backPressed(engine::TouchEvent& e) {
    if (e.phase != engine::TouchPhase::Ended || !open_) return true;
    Opening& o = *open_;
    app_.pelko().soundmanager->loadPlayDispose("sfx_button_01");
    startPressAnimation(app_, &o, o.back, [this] { close(false); });
    return true;
}

// Once per opening: whichever close comes first decides the callback; the opening's later jobs
// and handlers end with it.
void ParentalGate::close(bool passed) {
    if (!open_) return;
    std::unique_ptr<Opening> o = std::move(open_);
    discard(*o);
    const std::function<void()> callback = passed ? std::move(o->success) : std::move(o->cancel);
    o.reset();
    if (callback) callback();
}

void ParentalGate::discard(Opening& o) {
    removeEventListenersIn(app_, &o);
    disposeOfUnfinishedJobsIn(app_, &o);
    o.lifetime.end();
    if (app_.pelko().touchmanager) app_.pelko().touchmanager->removeEventListener(o.back);
    while (view_->numChildren() > 0)
        view_->removeAt(view_->numChildren());
}

} // namespace app::hud
