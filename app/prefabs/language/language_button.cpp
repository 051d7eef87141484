// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/prefabs/language/language_button.h"

#include "app/components/body.h"
#include "app/components/flux_tween.h"
#include "app/components/stand_in.h"
#include "app/frame/app.h"
#include "app/services/sheets.h"

namespace app::prefabs {

using components::Body;
using components::FluxTween;

namespace {

constexpr const char* kSheet = "images/language/language";
// The bubbles' size on the screen, which their frames have at base resolution.
constexpr double kBubbleWidth = 89, kBubbleHeight = 90;

// A bubble whose sheet picture cannot be had: a stand-in of its frame's size when the sheet's
// frames could be read, else of the size the screen lays the bubbles out at.
std::shared_ptr<engine::Image> bubbleStandIn(App& app, const std::string& frameName) {
    double width = kBubbleWidth, height = kBubbleHeight;
    if (auto module = services::loadSheetModule(app, kSheet))
        if (auto n = module->getFrameIndex(frameName)) {
            const engine::SheetFrame& f = module->getSheet().frames.at(static_cast<std::size_t>(*n - 1));
            width = f.pointWidth();
            height = f.pointHeight();
        }
    return components::newStandIn(std::string(kSheet) + ".png", width, height);
}

} // namespace

std::string bubbleFrameFor(const std::string& language) {
    return "bubble-" + (language == "dk" ? std::string("da") : language);
}

std::shared_ptr<LanguageButton> LanguageButton::create(App& app, const engine::Json& params) {
    auto button = std::make_shared<LanguageButton>(app);
    const std::string language =
        params.is_object() && params.contains("language") ? params["language"].get<std::string>() : "";
    button->build(language);
    return button;
}

void LanguageButton::build(const std::string& language) {
    language_ = language;
    Body& body = *Body::create(*this);
    FluxTween& tween = *FluxTween::create(*this);
    body.loadImageSheet(kSheet);
    const std::string frame = bubbleFrameFor(language);
    if (!body.addSheetImage("btn", frame))
        body.addChild("btn", bubbleStandIn(app(), frame), components::ChildKind::Image);
    onTransition_ = listener([this](const engine::Event& e) { onTransitionComplete(e); });
    tween.addEventListener("transitionToComplete", onTransition_);
    reset();
}

void LanguageButton::show(double delayMs) {
    xScale = yScale = 0.5;
    alpha = 0;
    fluxTween()->to(shared_from_this(), "showComplete", 500,
                    {.to = {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}},
                     .easing = "backout",
                     .delay = delayMs,
                     .group = "g"});
}

void LanguageButton::enableTouch() {
    if (touchListener_) return;
    // The touch manager is not used here: the button listens to the platform's touches itself.
    touchListener_ = addTouchListener([this](engine::TouchEvent& e) {
        onTouch(e);
        return false; // the touch goes on to what lies beneath
    });
}

void LanguageButton::disableTouch() {
    if (!touchListener_) return;
    removeTouchListener(*touchListener_);
    touchListener_.reset();
}

void LanguageButton::onTouch(const engine::TouchEvent& e) {
    if (e.phase != engine::TouchPhase::Began) return;
    const engine::DisplayPtr keep = shared_from_this(); // the announcement may end the screen
    fluxTween()->cancelAll();
    app().rt().dispatchEvent({"languageSelected", {{"language", language_}}});
    if (isDisposed) return;
    xScale = yScale = 0.75;
    fluxTween()->to(keep, "touchAnimation", 500,
                    {.to = {{"xScale", 1}, {"yScale", 1}}, .easing = "backout", .group = "g"});
}

void LanguageButton::onTransitionComplete(const engine::Event& e) {
    if (e.fields.value("tag", "") == "showComplete") dispatchEvent({"showComplete", engine::Json::object()});
}

void LanguageButton::dispose() {
    if (isDisposed) return;
    disableTouch();
    if (auto tween = fluxTween()) tween->removeEventListener("transitionToComplete", onTransition_);
    ComponentObject::dispose();
}

} // namespace app::prefabs
