// SPDX-License-Identifier: GPL-3.0-or-later
// LanguageButton: one speech bubble of the language screen, the flag picture of its language from
// the language sheet. It pops in on show(), and a touch on it (once enableTouch() has been called)
// announces the app-wide "languageSelected" with its language and plays a small press animation.
// When its pop-in has finished it sends "showComplete" on itself.
#pragma once
#include "app/components/component_object.h"
#include "engine/input.h"
#include "engine/json.h"
#include "engine/listeners.h"

#include <memory>
#include <optional>
#include <string>

namespace app::prefabs {

class LanguageButton : public components::ComponentObject {
public:
    using ComponentObject::ComponentObject;

    // params: {"language": "dk" | "se" | "no"}.
    static std::shared_ptr<LanguageButton> create(App& app, const engine::Json& params);

    const std::string& language() const { return language_; }
    // From half size and transparent to full size and opaque over 500 ms after the delay.
    void show(double delayMs);
    void enableTouch();
    void disableTouch();
    bool touchEnabled() const { return touchListener_.has_value(); }

    void reset() override { ComponentObject::reset(); }
    void dispose() override;

private:
    void build(const std::string& language);
    void onTouch(const engine::TouchEvent& e);
    void onTransitionComplete(const engine::Event& e);

    std::string language_;
    Listener onTransition_;
    std::optional<engine::ListenerId> touchListener_;
};

// The sheet frame of a language: "bubble-da" for "dk", "bubble-se", "bubble-no".
std::string bubbleFrameFor(const std::string& language);

} // namespace app::prefabs
