#include "app/prefabs/language/language_button.h"

#include "app/components/body.h"
#include "app/components/flux_tween.h"
#include "app/frame/app.h"

namespace app::prefabs {

using components::Body;
using components::FluxTween;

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
    body.loadImageSheet("images/language/language");
    body.addSheetImage("btn", bubbleFrameFor(language));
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
