// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu/carousel.h"

#include "app/components/stand_in.h"
#include "app/frame/app.h"
#include "app/frame/scene.h"
#include "app/frame/utilities.h"
#include "app/hud/hud.h"
#include "app/services/datamanager.h"
#include "app/startup/pelko.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace app {

using namespace package_select;

namespace {
// Lays the packages out as a ring of pages side by side, moves the ring one page per flick and
// reports a tap on the centred page through onSelect_. An invisible area above the pages gets each
// touch first: swipe() turns a long horizontal move into pageStep() and lets a short one fall
// through to touchPage(). While paging_ is set, neither flicks nor taps have an effect. When a
// step is over, a timer clears the flag, wraps the ring and arms the bounce of the centred page's
// star. Jobs and listeners belong to the scene.
struct BounceStep {
    double delay, time, dy, rotation;
    engine::Easing easing;
};
// The star's bounce: each step moves it from where the step begins; it ends where it started.
constexpr std::array<BounceStep, 8> kBounce{{
    {0, 300, -50, -15, engine::easing::outQuart},
    {40, 150, 50, -11, engine::easing::inQuad},
    {0, 100, -30, -8, engine::easing::outQuad},
    {20, 100, 30, -5, engine::easing::inQuad},
    {0, 50, -17, -3, engine::easing::outQuad},
    {10, 50, 17, -2, engine::easing::inQuad},
    {0, 20, -7, -1, engine::easing::outQuad},
    {10, 20, 7, 0, engine::easing::inQuad},
}};
} // namespace

Carousel::Carousel(AppScene& scene, PackageSelectState& state, std::function<void(Page&)> onSelect)
    : scene_(scene), state_(state), onSelect_(std::move(onSelect)) {}

App& Carousel::app() const {
    return scene_.app();
}

void Carousel::build(const engine::Json& rotation) {
    const std::optional<std::string>& current = app().currentPackageId();
    std::vector<std::string> ring(services::DataManager::packages.begin(),
                                  services::DataManager::packages.end());
    // Turns the order so that the current package comes first and is centred: with A B C D and
    // current C the ring becomes C D A B. An id that is not in the list leaves the order as it is.
    if (current) {
        auto it = std::find(ring.begin(), ring.end(), *current);
        if (it != ring.end()) std::rotate(ring.begin(), it, ring.end());
    }
    for (const std::string& id : ring)
        addPage(id, pages_.empty(), rotation);
    // The pages were laid out from the centre to the right only; this moves those too far right
    // round to the left side.
    wrapRing(false);

    // Created after the pages, so it lies above them and swipe() can pass a tap down by returning
    // false. Its size is zero until fitSwipeArea() sets it.
    swipeArea_ = app().rt().newRect(kCx, kCy, 0, 0, &scene_.view());
    swipeArea_->alpha = 0;
    swipeArea_->name = "swipe_area";
    fitSwipeArea();
    addEventListener(app(), &scene_, swipeArea_, "touch",
                     listener([this](engine::TouchEvent& e) { return swipe(e); }));
    addEventListener(app(), &scene_, appWide, "resize",
                     listener([this](const engine::Event&) { fitSwipeArea(); }));
}

// The whole visible screen, centred on the content.
void Carousel::fitSwipeArea() {
    const ScreenBounds& b = app().pelko().SCREEN_BOUNDS;
    swipeArea_->setWidth(b.width);
    swipeArea_->setHeight(b.height);
}

void Carousel::takeTouches() {
    // The area has alpha 0, so hit testing is switched on for it explicitly, as a step separate
    // from build().
    swipeArea_->isHitTestable = true;
}

void Carousel::addPage(const std::string& packageId, bool first, const engine::Json& rotation) {
    engine::Runtime& rt = app().rt();
    const std::string& lang = app().pelko().LANGUAGE;
    const std::optional<std::string>& current = app().currentPackageId();

    Page page;
    page.packageId = packageId;
    page.soundName = "dolphin_song_select_" + packageId;
    page.group = rt.newGroup(&scene_.view());
    page.group->name = "page_" + packageId;
    page.frame = components::newImageAtOriginalSizeOrStandIn(
        app(), "images_" + lang + "/menu/" + packageId + "-page-" + lang + ".png", *page.group);
    // A numeric rotation handed to build() is used for the first page only; the others, or the
    // first without such a number, get a random tilt from -5 to 5 degrees.
    page.frame->rotation =
        first && rotation.is_number() ? rotation.get<double>() : app().random().between(-5, 5);
    page.group->x = kCx + static_cast<double>(pages_.size()) * kPageStep;
    page.group->y = kCy - 20;
    // With a current package, its page is there at once and the others fade in around it.
    if (current && *current != packageId) {
        page.group->alpha = 0.01;
        startTransition(app(), page.group, {.to = {{"alpha", 1}}, .time = 300}, &scene_);
    }
    page.availableLabel =
        newImageAtOriginalSize(app(), "images/menu/purchase-song-star-button.png", page.group.get());
    if (page.availableLabel) page.availableLabel->y = kStarY;

    // The handler keeps the index, not a pointer, because push_back may move the pages in memory.
    // The order of pages_ must therefore not change after building.
    const std::size_t index = pages_.size();
    addEventListener(app(), &scene_, page.group, "touch",
                     listener([this, index](engine::TouchEvent& e) { return touchPage(index, e); }));
    pages_.push_back(std::move(page));
}

// [SECTION] The ring

void Carousel::wrapRing(bool reverse) {
    const ScreenBounds& b = app().pelko().SCREEN_BOUNDS;
    const double ringLength = kPageStep * static_cast<double>(pages_.size());
    auto moveBy = [](Page& p, double dx) {
        p.group->x += dx;
        // pageStep() computes its targets from xStart, so the recorded start has to move along
        // with the page.
        if (p.xStart) *p.xStart += dx;
    };
    auto leftPass = [&] {
        for (Page& p : pages_)
            if (p.group->x < b.xMin - kPageWidth) moveBy(p, ringLength);
    };
    auto rightPass = [&] {
        for (Page& p : pages_)
            if (p.group->x > b.xMax + kPageWidth) moveBy(p, -ringLength);
    };
    // On a short ring, a page moved by one pass can land beyond the opposite edge, and the other
    // pass then moves it back. The last pass thus decides where spare pages wait: on the right
    // with reverse, on the left without.
    if (reverse) {
        rightPass();
        leftPass();
    } else {
        leftPass();
        rightPass();
    }
}

std::size_t Carousel::centredIndex() const {
    auto nearer = [](const Page& a, const Page& c) {
        return std::abs(a.group->x - kCx) < std::abs(c.group->x - kCx);
    };
    // The first of equals.
    return static_cast<std::size_t>(std::min_element(pages_.begin(), pages_.end(), nearer) - pages_.begin());
}

void Carousel::speakCentredName(const Page& page) {
    app().pelko().HUD->playSpeak(hud::SpeakLine{page.soundName, "dolphin", true}, scene_);
}

// [SECTION] Flicks and taps

bool Carousel::swipe(engine::TouchEvent& e) {
    using engine::TouchPhase;
    // Any touch event cancels the waiting timer; a bounce already in motion runs on.
    cancelStarBounce();
    const bool released = e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled;
    // Every finger is forgotten when it lifts, whatever the ring is doing then.
    const bool sawStart = released && flickTouches_.erase(e.id) > 0;
    if (paging_ || state_.isGoingToNextScreen || state_.mode != PackageSelectState::Mode::Carousel)
        return false;
    switch (e.phase) {
    case TouchPhase::Began:
        // All pages are recorded, since a flick moves the whole ring from these positions.
        for (Page& p : pages_)
            p.xStart = p.group->x;
        flickTouches_.insert(e.id);
        return true;
    case TouchPhase::Moved:
        return true;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled: {
        const double dx = e.x - e.xStart;
        if (std::abs(dx) <= kFlickDistance) return false; // a tap, for the page below
        // A flick whose start the ring did not see (it began while the ring was paging, or
        // before the step of another finger) would step from the positions of an earlier touch.
        if (sawStart) pageStep(dx < 0 ? -1 : 1);
        return true;
    }
    }
    return false;
}

void Carousel::pageStep(int direction) {
    paging_ = true;
    flickTouches_.clear(); // the fingers still down began before this step
    // Wrapped before the slide, so that a page is waiting on the side from which the ring moves
    // in.
    wrapRing(direction < 0);
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        Page& p = pages_[i];
        // With direction -1 the centred page goes from kCx to kCx - kPageStep, and its right-hand
        // neighbour arrives at kCx.
        const double to = p.xStart.value_or(p.group->x) + kPageStep * direction;
        startTransition(app(), p.group,
                        {.to = {{"x", to}},
                         .time = 300,
                         .transition = kEaseInOut,
                         .onComplete =
                             [this, i] {
                                 // Each page's slide ends with this check, but only the page now
                                 // in the centre has its name spoken.
                                 if (centredIndex() == i) speakCentredName(pages_[i]);
                             }},
                        &scene_);
    }
    // wrapRing() sets x directly, so this wait has to cover the 300 ms slide; otherwise a running
    // transition would work against it.
    startTimer(
        app(), kPagingMs,
        [this] {
            paging_ = false;
            wrapRing(false);
            armStarBounce();
        },
        std::nullopt, &scene_);
}

bool Carousel::touchPage(std::size_t index, engine::TouchEvent& e) {
    Page& page = pages_[index];
    if (centredIndex() != index) return false;
    // The centred page consumes the earlier phases too, and acts only on the release.
    if (e.phase != engine::TouchPhase::Ended) return true;
    if (state_.isGoingToNextScreen || paging_ || state_.mode != PackageSelectState::Mode::Carousel)
        return true;
    app().pelko().soundmanager->loadPlayDispose("sfx_tap_poster");
    onSelect_(page);
    return true;
}

// [SECTION] The star

void Carousel::armStarBounce() {
    app().rt().cancelTimer(bounceTimer_);
    bounceTimer_ = startTimer(
        app(), kBounceEveryMs,
        [this] {
            // The star is chosen when the timer fires, so it belongs to the page centred at that
            // moment. A page without a star gives null, and bounceStep() returns at once.
            bouncingStar_ = pages_[centredIndex()].availableLabel;
            bounceStep(0);
            // The timer runs once, so it is armed anew here to repeat the bounce until a touch
            // cancels it.
            armStarBounce();
        },
        std::nullopt, &scene_);
}

void Carousel::cancelStarBounce() {
    app().rt().cancelTimer(bounceTimer_);
    bounceTimer_ = {};
}

void Carousel::stopStarBounce() {
    // Ends the step in motion, whereas cancelStarBounce() only stops the next bounce from
    // starting.
    app().rt().cancelTransition(bounceTween_);
}

bool Carousel::bounceArmed() const {
    return app().rt().timers().pending(bounceTimer_);
}

void Carousel::bounceStep(std::size_t step) {
    auto star = std::dynamic_pointer_cast<engine::Image>(bouncingStar_.lock());
    if (!star || step >= kBounce.size()) return;
    const BounceStep& s = kBounce[step];
    // dy is relative to the star's present y, while rotation is an absolute angle. The eight steps
    // take 870 ms together, 80 of them delays.
    bounceTween_ = startTransition(app(), star,
                                   {.to = {{"y", star->y + s.dy}, {"rotation", s.rotation}},
                                    .time = s.time,
                                    .delay = s.delay,
                                    .transition = s.easing,
                                    .onComplete = [this, step] { bounceStep(step + 1); }},
                                   &scene_);
}

} // namespace app
