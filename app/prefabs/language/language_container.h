// SPDX-License-Identifier: GPL-3.0-or-later
// LanguageContainer: the whole language screen as one game object. A background, the three
// language bubbles (Danish, Swedish, Norwegian from left to right) and a black overlay on top.
//
// Its sequence, from the moment it is made: the overlay fades out (250 ms after 250 ms); the
// bubbles pop in 0, 150 and 300 ms apart; when the last has appeared (about 1.3 s) they take
// touches. The first touch on a bubble sends "languageSelected" and ends every bubble's touch in
// the same dispatch; the overlay fades back in (250 ms after 500 ms), and then the container
// announces "languageSelectedComplete" with the chosen language and stays black.
#pragma once
#include "app/components/component_object.h"
#include "app/frame/jobs.h"
#include "engine/json.h"

#include <memory>
#include <optional>
#include <string>

namespace app::prefabs {

class LanguageContainer : public components::ComponentObject {
public:
    using ComponentObject::ComponentObject;

    static std::shared_ptr<LanguageContainer> create(App& app, const engine::Json& params = nullptr);

    // The code chosen, once a bubble was touched.
    const std::optional<std::string>& chosenLanguage() const { return chosen_; }
    // The overlay over the whole visible screen again, after the window changed its size.
    void fitOverlayToScreen();

    void reset() override { ComponentObject::reset(); }
    void dispose() override;

private:
    void build();
    void onTransitionComplete(const engine::Event& e);
    void onButtonsShown();
    void onLanguageSelected(const engine::Event& e);

    std::optional<std::string> chosen_;
    Listener onTransition_, onSelected_, onShown_;
};

} // namespace app::prefabs
