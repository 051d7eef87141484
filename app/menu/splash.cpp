// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu/splash.h"

#include "app/frame/app.h"
#include "app/frame/utilities.h"
#include "app/hud/hud.h"
#include "app/menu/home.h"
#include "app/startup/pelko.h"

namespace app {

namespace {
// Shows the intro picture through a mask that grows, then shrinks it away and tells the home
// scene. show sets up the pictures, the turning rays, the delayed speech and the opening. The end
// of the speech, a touch or a tap leads to startOutro, which acts once and whose transition cleans
// up before calling splashEnded. Timers, transitions and listeners are filed under this object, so
// dispose can end the run at any stage.
constexpr double kClosed = 0.001;
constexpr double kOpen = 11;
} // namespace

Splash::~Splash() {
    dispose();
}

void Splash::show(Home& scene) {
    scene_ = &scene;
    engine::Runtime& rt = app_.rt();
    const double cx = kContentCentre.x, cy = kContentCentre.y;
    engine::Group& view = scene.view();

    cover_ = rt.newImageRect("images/splash/fade.png", 700, 380, &view);
    if (cover_) {
        cover_->x = cx;
        cover_->y = cy;
    }

    // The group sits on the content centre so that the circle's centre (the group's origin) does too.
    masked_ = rt.newGroup(&view);
    masked_->x = cx;
    masked_->y = cy;
    masked_->mask = rt.images().mask("images/promo/mask.png");
    masked_->maskScaleX = kClosed;
    masked_->maskScaleY = kClosed;
    background_ = rt.newImageRect("images/splash/splash-background.jpg", 700, 380, masked_.get());
    rays_ = rt.newImageRect("images/promo/banner-background-rays.png", 653, 648, masked_.get());
    // A LANGUAGE of "dk" gives "images_dk/menu/intro-logo-dk.png".
    const std::string& lang = app_.pelko().LANGUAGE;
    logo_ =
        newImageAtOriginalSize(app_, "images_" + lang + "/menu/intro-logo-" + lang + ".png", masked_.get());

    // The angle is worked out from the frame's time, not added up frame by frame, so the speed
    // does not depend on the frame rate: 800 more in e.time is 10 more in rotation.
    raysTurner_ = listener([this](const engine::FrameEvent& e) {
        if (rays_) rays_->rotation = e.time / 80;
    });
    addEventListener(app_, this, appWide, "enterFrame", raysTurner_);

    if (background_) {
        // The touch and tap listeners share skipped_, so a press that arrives as both starts the
        // outro once. Returning true keeps the event from what lies beneath.
        skipTouch_ = listener([this](engine::TouchEvent&) {
            if (!skipped_) {
                skipped_ = true;
                startOutro();
            }
            return true;
        });
        skipTap_ = listener([this](engine::TapEvent&) {
            if (!skipped_) {
                skipped_ = true;
                startOutro();
            }
            return true;
        });
        addEventListener(app_, this, background_, "touch", skipTouch_);
        addEventListener(app_, this, background_, "tap", skipTap_);
    }

    // The speech waits the same 1000 ms as the opening below, so the two begin together.
    startTimer(
        app_, 1000,
        [this] {
            hud::SpeakOptions options;
            options.characterOnScreen = "none";
            options.onComplete = [this](const std::optional<engine::AudioCompletion>&) { startOutro(); };
            app_.pelko().HUD->playSpeak(hud::SpeakLine{"dolphin_intro", "dolphin", true}, *this, options);
        },
        std::nullopt, this);

    // The handle is kept because startOutro may have to cancel an opening that is still running.
    opening_ = startTransition(app_, masked_,
                               {.to = {{"maskScaleX", kOpen}, {"maskScaleY", kOpen}},
                                .time = 1000,
                                .delay = 1000,
                                .transition = engine::easing::outQuad,
                                .onComplete = {}},
                               this);
}

void Splash::startOutro() {
    // Several paths end here and only the first gets through. masked_ is empty before show and
    // after the pictures are let go.
    if (outroStarted_ || !masked_) return;
    outroStarted_ = true;
    // Both transitions drive the same mask scales, so the opening must stop before the closing
    // begins.
    app_.rt().cancelTransition(opening_);
    // The cover lies under the masked group; with it gone, the home screen appears around the
    // shrinking circle.
    if (cover_) {
        cover_->isVisible = false;
        removeViewFromParent(cover_);
        cover_.reset();
    }
    startTransition(app_, masked_,
                    {.to = {{"maskScaleX", kClosed}, {"maskScaleY", kClosed}},
                     .time = 1000,
                     .delay = 0,
                     .transition = engine::easing::inQuad,
                     .onComplete =
                         [this] {
                             stopRays();
                             // Copied to a local so that the call to splashEnded, the last step,
                             // needs nothing from this object.
                             Home* scene = scene_;
                             if (masked_) {
                                 masked_->isVisible = false;
                                 removeViewFromParent(masked_);
                             }
                             removeEventListenersIn(app_, this);
                             // Its pictures go now, not with home: they are some of the largest.
                             letGoOfPictures();
                             if (scene) scene->splashEnded();
                         }},
                    this);
}

void Splash::stopRays() {
    // The reset lets the end of the outro and dispose both call this.
    if (raysTurner_) removeEventListener(app_, this, appWide, "enterFrame", raysTurner_);
    raysTurner_.reset();
}

// The destructor calls this as well, so it can run twice. Unfinished jobs go before the pictures
// because their callbacks capture this object.
void Splash::dispose() {
    stopRays();
    disposeOfUnfinishedJobsIn(app_, this);
    removeEventListenersIn(app_, this);
    lifetime.end();
    scene_ = nullptr;
    letGoOfPictures();
}

// Drops only this object's references; startOutro takes cover_ and masked_ out of their parent
// separately.
void Splash::letGoOfPictures() {
    cover_.reset();
    background_.reset();
    rays_.reset();
    logo_.reset();
    masked_.reset();
}

} // namespace app
