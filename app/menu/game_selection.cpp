// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/menu/game_selection.h"

#include "app/components/stand_in.h"
#include "app/frame/app.h"
#include "app/frame/navigation.h"
#include "app/frame/scene.h"
#include "app/frame/utilities.h"
#include "app/hud/hud.h"
#include "app/startup/pelko.h"

#include <algorithm>
#include <array>

namespace app {

using namespace package_select;

// Zooms a package's poster until it nearly fills the height, surrounds it with game buttons, and
// undoes this on the way back. The posters belong to the carousel; this code animates them through
// references and owns just the buttons. build must run first, since the later steps walk its
// button list. From there select leads through the poster's transition into popButtons, which ends
// by calling onZoomed_, while arrangeZoomedPage reaches the same picture without animation.
// returnToCarousel reverses either one. The shared isGoingToNextScreen flag makes the buttons deaf
// while a change is under way.
GameSelection::GameSelection(AppScene& scene, PackageSelectState& state, Carousel& carousel,
                             std::function<void(const std::string&)> onZoomed)
    : scene_(scene), state_(state), carousel_(carousel), onZoomed_(std::move(onZoomed)) {}

App& GameSelection::app() const {
    return scene_.app();
}

// Measured on the first poster and applied to whichever is zoomed. A frame 250 points high gives
// 300 / 250 = 1.2. With no pages, or a frame without height, the result is 1, which avoids a
// division by zero.
double GameSelection::zoomScale() const {
    const auto& pages = carousel_.pages();
    const double h = pages.empty() ? 0 : pages.front().frame->height();
    return h > 0 ? (320 - 20) / h : 1;
}

void GameSelection::build() {
    std::vector<const GameEntry*> byPop;
    for (const GameEntry& game : kGames)
        byPop.push_back(&game);
    // Creation order is stacking order, so sorting by delay puts later buttons above earlier ones.
    // It also leaves the longest delay at the back of buttons_, which popButtons relies on to know
    // when the popping is over. Equal delays keep their catalogue order.
    std::stable_sort(byPop.begin(), byPop.end(),
                     [](const GameEntry* a, const GameEntry* b) { return a->popDelay < b->popDelay; });
    for (const GameEntry* game : byPop) {
        Button button{game, components::newImageAtOriginalSizeOrStandIn(app(), std::string(game->buttonImage),
                                                                        scene_.view())};
        button.image->x = game->buttonX;
        button.image->y = game->buttonY;
        button.image->isVisible = false;
        button.image->name = "button_" + std::string(game->button);
        // The listener holds an index, not a reference to the button, because buttons_ may move
        // its elements as it grows. The index stays right as long as buttons_ is neither reordered
        // nor shortened.
        const std::size_t index = buttons_.size();
        addEventListener(app(), &scene_, button.image, "touch",
                         listener([this, index](engine::TouchEvent& e) { return touchButton(index, e); }));
        buttons_.push_back(std::move(button));
    }
}

// [SECTION] The zoom into a package

void GameSelection::select(Carousel::Page& page) {
    // Raised before the buttons become visible, so touchButton turns away touches while they are
    // still growing.
    state_.isGoingToNextScreen = true;
    for (Carousel::Page& p : carousel_.pages())
        if (&p != &page) startTransition(app(), p.group, {.to = {{"alpha", 0.01}}, .time = 500}, &scene_);
    // Has to come before the star's own transition below, or the bounce and the slide would both
    // be driving the same star.
    carousel_.stopStarBounce();
    startTransition(app(), page.frame, {.to = {{"rotation", 0}}, .time = 150, .transition = kEaseOut},
                    &scene_);
    startTransition(app(), page.group, {.to = {{"y", kCy}}, .time = 150, .transition = kEaseOut}, &scene_);
    if (page.availableLabel)
        startTransition(app(), page.availableLabel,
                        {.to = {{"y", kStarHiddenY}}, .time = 400, .transition = engine::easing::inQuad},
                        &scene_);
    for (Button& b : buttons_) {
        b.image->isVisible = true;
        b.image->xScale = b.image->yScale = 0.01;
    }
    app().pelko().HUD->hideInfoButton();
    // The poster overshoots by 0.2 and popButtons then brings it back: with a zoomScale of 1.2 it
    // grows to 1.4 and settles at 1.2. The buttons start only when this overshoot is complete.
    const double s = zoomScale() + 0.2;
    startTransition(app(), page.frame,
                    {.to = {{"xScale", s}, {"yScale", s}},
                     .time = 150,
                     .transition = kEaseInOut,
                     .onComplete = [this, id = page.packageId,
                                    frame = engine::DisplayRef(page.frame)] { popButtons(id, frame); }},
                    &scene_);
}

// Every button grows to 1.2 and then settles at 1, 150 ms for each part. Counted from the tap, a
// button with a delay of 100 is ready after 150 + 100 + 150 + 150 = 550 ms. The grow helper is
// copied into the callbacks because they run after this method has returned.
void GameSelection::popButtons(std::string packageId, engine::DisplayRef frame) {
    auto grow = [](double to, double delay, std::function<void()> then) {
        return Transition{.to = {{"xScale", to}, {"yScale", to}},
                          .time = 150,
                          .delay = delay,
                          .transition = kEaseInOut,
                          .onComplete = std::move(then)};
    };
    for (Button& b : buttons_) {
        // Compares addresses, so exactly one button counts as last. This is the one with the
        // longest delay only because build sorted the list.
        const bool last = &b == &buttons_.back(); // the last to pop up
        auto image = b.image;
        startTransition(app(), image,
                        grow(1.2, b.game->popDelay,
                             [this, grow, image, last, packageId] {
                                 startTransition(app(), image,
                                                 grow(1, 0,
                                                      [this, last, packageId] {
                                                          if (!last) return;
                                                          // Set before the callback, so that whatever
                                                          // onZoomed_ starts already finds the new package as
                                                          // the current one.
                                                          app().currentPackageId() = packageId;
                                                          onZoomed_(packageId);
                                                      }),
                                                 &scene_);
                             }),
                        &scene_);
    }
    // The reference does not keep the poster alive; if it has gone by now, the settling is simply
    // left out.
    if (auto f = frame.lock()) startTransition(app(), f, grow(zoomScale(), 0, {}), &scene_);
}

// [SECTION] The games' buttons

bool GameSelection::touchButton(std::size_t index, engine::TouchEvent& e) {
    using engine::TouchPhase;
    // Covers the zoom as well as a game already chosen: once one button has been released, the
    // flag set below makes the others ignore their touches, so two fingers cannot start two games.
    if (state_.isGoingToNextScreen) return false;
    Button& b = buttons_[index];
    if (e.phase == TouchPhase::Began) {
        app().pelko().HUD->hideInfoButton();
        b.image->xScale = b.image->yScale = 0.85;
        app().pelko().soundmanager->loadPlayDispose("sfx_tap_bubble");
    } else if (e.phase == TouchPhase::Ended || e.phase == TouchPhase::Cancelled) {
        state_.isGoingToNextScreen = true;
        // The parameters are fixed at the release, while the scene changes 300 ms later, when the
        // button has grown back from 0.85 to full size. The callback works on its own copies of
        // both values.
        const engine::Json params = b.game->startParams(app());
        startTransition(app(), b.image,
                        {.to = {{"xScale", 1}, {"yScale", 1}},
                         .time = 300,
                         .transition = engine::easing::outCubic,
                         .onComplete =
                             [this, scene = std::string(b.game->scene), params] {
                                 engine::SceneOptions options;
                                 options.params = params;
                                 gotoScene(app(), scene, options);
                             }},
                        &scene_);
    }
    return false; // the swipe area below sees it too, and ignores it in this mode
}

// [SECTION] Coming back and going back

void GameSelection::arrangeZoomedPage() {
    // Needs a built carousel with at least one page, as front() on an empty list is undefined. The
    // end state of select is set directly here, but neither the mode nor the isGoingToNextScreen
    // flag is touched.
    std::vector<Carousel::Page>& pages = carousel_.pages();
    Carousel::Page& page = pages.front();
    for (Carousel::Page& p : pages)
        p.group->isVisible = &p == &page;
    page.frame->rotation = 0;
    page.frame->xScale = page.frame->yScale = zoomScale();
    page.group->y = kCy;
    if (page.availableLabel) page.availableLabel->y = kStarHiddenY;
    for (Button& b : buttons_)
        b.image->isVisible = true;
}

void GameSelection::returnToCarousel() {
    Carousel::Page& page = carousel_.centredPage();
    if (page.availableLabel) {
        // Put at the hidden position first, so the slide back starts from the same place whether
        // the page was zoomed by select or by arrangeZoomedPage.
        page.availableLabel->y = kStarHiddenY;
        startTransition(app(), page.availableLabel,
                        {.to = {{"y", kStarY}}, .time = 400, .transition = engine::easing::outQuad}, &scene_);
    }
    for (Button& b : buttons_) {
        // The jump to 1.3 gives a short swell before the shrinking. That ends after 50 + 300 = 350
        // ms, so the buttons are hidden before the carousel mode is switched on at 450 ms.
        b.image->xScale = b.image->yScale = 1.3;
        // Shrunk away, the buttons are hidden again, as the carousel made them: a button left on
        // screen at a hundredth of its size would still start its game from the carousel.
        startTransition(app(), b.image,
                        {.to = {{"xScale", 0.01}, {"yScale", 0.01}},
                         .time = 300,
                         .delay = 50,
                         .transition = kEaseInOut,
                         .onComplete = [image = b.image] { image->isVisible = false; }},
                        &scene_);
    }
    startTransition(app(), page.frame,
                    {.to = {{"xScale", 1}, {"yScale", 1}, {"rotation", app().random().between(-5, 5)}},
                     .time = 450,
                     .transition = engine::easing::inOutQuad},
                    &scene_);
    // This transition carries the change of mode: only when the poster is back at its resting
    // height do the HUD buttons return, the mode become Carousel and the flag drop. The neighbours
    // are then still fading in, as they need 200 + 300 = 500 ms.
    startTransition(app(), page.group,
                    {.to = {{"y", kCy - 20}},
                     .time = 450,
                     .transition = engine::easing::inOutQuad,
                     .onComplete =
                         [this] {
                             hud::Hud& hud = *app().pelko().HUD;
                             hud.showExitButton();
                             hud.showInfoButton("top");
                             state_.mode = PackageSelectState::Mode::Carousel;
                             state_.isGoingToNextScreen = false;
                             app().pelko().soundmanager->playBackgroundMusic(kThemeMusic, atHalfVolume());
                         }},
                    &scene_);
    // The neighbours may be hidden at full alpha, after arrangeZoomedPage, or visible at 0.01,
    // after select. Setting both values first gives the fade one starting point.
    for (Carousel::Page& p : carousel_.pages()) {
        p.group->isVisible = true;
        if (&p == &page) continue;
        p.group->alpha = 0.01;
        startTransition(app(), p.group, {.to = {{"alpha", 1}}, .time = 300, .delay = 200}, &scene_);
    }
    app().pelko().HUD->hideAndStopCharacters(true);
}

} // namespace app
