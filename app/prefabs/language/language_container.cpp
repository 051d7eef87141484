// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/prefabs/language/language_container.h"

#include "app/components/body.h"
#include "app/components/flux_tween.h"
#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "app/frame/run_constants.h"
#include "app/prefabs/language/language_button.h"

namespace app::prefabs {

using components::Body;
using components::FluxTween;

namespace {

// Builds the language screen and moves it along by events, each step starting the next. The end of
// the first fade shows the bubbles, the last bubble's "showComplete" turns touch on, and
// "languageSelected" turns it off and starts the second fade, whose end announces the choice. The
// tags "overlayIn" and "overlayOut" tell the two fades apart. Children are looked up by name, so
// these names must match the ones build gives them.
constexpr const char* kButtons[] = {"daBtn", "seBtn", "noBtn"};

} // namespace

std::shared_ptr<LanguageContainer> LanguageContainer::create(App& app, const engine::Json&) {
    auto container = std::make_shared<LanguageContainer>(app);
    container->build();
    return container;
}

void LanguageContainer::build() {
    Body& body = *Body::create(*this);
    FluxTween& tween = *FluxTween::create(*this);
    const ScreenBounds& screen = app().constants().SCREEN_BOUNDS;

    body.addImage("bg", "images/language/song-select-background.jpg", 709, 386);
    // The x values count from the container's origin, which the scene puts in the middle of the
    // screen.
    const struct {
        const char* name;
        const char* language;
        double x;
    } buttons[] = {{"daBtn", "dk", -120}, {"seBtn", "se", 0}, {"noBtn", "no", 120}};
    for (const auto& b : buttons) {
        auto button = body.addPrefab<LanguageButton>(
            b.name, {{"language", b.language}, {"position", {{"x", b.x}, {"y", 0}}}});
        // Hidden until its own show call; otherwise the bubble would be seen at full size while
        // the overlay fades, and then vanish to pop in.
        button->alpha = 0;
    }
    // Added last so that it covers the background and the bubbles.
    auto overlay = body.addRectangle("overlay", 0, 0, screen.width, screen.height, {.color = "black"});

    onTransition_ = listener([this](const engine::Event& e) { onTransitionComplete(e); });
    onSelected_ = listener([this](const engine::Event& e) { onLanguageSelected(e); });
    onShown_ = listener([this](const engine::Event&) { onButtonsShown(); });
    tween.addEventListener("transitionToComplete", onTransition_);
    app::addEventListener(app(), this, appWide, "languageSelected", onSelected_);
    // Listening to this one bubble is enough, because it has the longest delay and so finishes
    // last.
    app::addEventListener(app(), this, body.getChild("noBtn"), "showComplete", onShown_);

    tween.to(overlay, "overlayIn", 250,
             {.to = {{"alpha", 0}}, .easing = "linear", .delay = 250, .group = "g"});
    reset();
}

void LanguageContainer::fitOverlayToScreen() {
    const ScreenBounds& screen = app().constants().SCREEN_BOUNDS;
    if (auto overlay = body()->getChild("overlay")) {
        overlay->setWidth(screen.width);
        overlay->setHeight(screen.height);
    }
}

void LanguageContainer::onTransitionComplete(const engine::Event& e) {
    const std::string tag = e.fields.value("tag", "");
    if (tag == "overlayIn") {
        // Each delay goes with the name at the same index. A pop-in takes 500 ms, so they end
        // after 500, 650 and 800 ms.
        const double delays[] = {0, 150, 300};
        for (int i = 0; i < 3; ++i)
            if (auto b = body()->getChildAs<LanguageButton>(kButtons[i])) b->show(delays[i]);
    } else if (tag == "overlayOut") {
        // chosen_ is set before this fade is started, so the empty fallback is not what a normal
        // choice sends.
        app().rt().dispatchEvent({"languageSelectedComplete", {{"language", chosen_.value_or("")}}});
    }
}

void LanguageContainer::onButtonsShown() {
    LOG_FUNCTION;
    PRINT(app(), "onButtonsShown");
    // enableTouch does nothing on a bubble that already listens, so a repeated event adds no
    // second listener.
    for (const char* name : kButtons)
        if (auto b = body()->getChildAs<LanguageButton>(name)) b->enableTouch();
}

void LanguageContainer::onLanguageSelected(const engine::Event& e) {
    chosen_ = e.fields.value("language", "");
    // Only one choice: every bubble loses its touch in the dispatch that reports the first.
    for (const char* name : kButtons)
        if (auto b = body()->getChildAs<LanguageButton>(name)) b->disableTouch();
    // The wait is as long as the bubble's 500 ms press animation, which can play out before the
    // screen darkens. The announcement follows about 750 ms after the touch.
    fluxTween()->to(body()->getChild("overlay"), "overlayOut", 250,
                    {.to = {{"alpha", 1}}, .easing = "linear", .delay = 500, .group = "g"});
}

void LanguageContainer::dispose() {
    LOG_FUNCTION;
    if (isDisposed) return;
    // The tween, the body and the child are each tested, so a container that lacks them can still
    // be disposed of.
    if (auto tween = fluxTween()) tween->removeEventListener("transitionToComplete", onTransition_);
    app::removeEventListener(app(), this, appWide, "languageSelected", onSelected_);
    if (auto no = body() ? body()->getChild("noBtn") : nullptr)
        app::removeEventListener(app(), this, no, "showComplete", onShown_);
    // Fetched before the base class disposes of the object, because the log line after it still
    // needs the app.
    App& a = app();
    ComponentObject::dispose();
    PRINT(a, "language disposed");
}

} // namespace app::prefabs
