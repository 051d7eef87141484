// SPDX-License-Identifier: GPL-3.0-or-later
// The component "fluxTween": tweens on a game object and its children, known by a tag that the
// caller chooses, run in the tween manager's groups. It counts every tween it starts into the
// manager's active count and out again, chains a request behind a running tween of the same tag,
// and tells its listeners "transitionToComplete" (field `tag`) when a tagged tween has finished.
//
//   fluxTween->to(btn, "showComplete", 500,
//                 {.to = {{"alpha", 1}, {"xScale", 1}, {"yScale", 1}}, .easing = "backout", .group = "g"});
//   fluxTween->addEventListener("transitionToComplete", onDone); // {"tag": "showComplete"}
//
// Keys: cancel, pause and resume take the key, the tag followed by the owner's guid
// ("showComplete14023"), not the bare tag. A tween with another chained behind it finishes
// with a notice that has no tag; only the last of a chain names its tag.
#pragma once
#include "app/components/component_object.h"
#include "app/frame/jobs.h"
#include "engine/tween_group.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace app::components {

struct TweenParams {
    engine::TweenValues to{};            // property name -> the number it is to reach
    std::optional<std::string> easing{}; // "backout", "linear", ...; "quadout" when absent
    std::optional<double> delay{};       // ms before it starts moving
    std::optional<std::string> group{};  // "g" or "gs"; anything else is the default group
};

class FluxTween : public Component, public std::enable_shared_from_this<FluxTween> {
public:
    explicit FluxTween(ComponentObject& owner);
    // Cancels what is still running when the owner goes without being disposed, so that the
    // manager's count stays right.
    ~FluxTween() override;

    // Makes the component and attaches it to the owner as "fluxTween".
    static std::shared_ptr<FluxTween> create(ComponentObject& owner);

    // Requests a tween of the target's properties (the owner or any display object).
    void to(const engine::TweenTargetRef& target, const std::string& tag, double durationMs,
            TweenParams params);
    void after(const engine::TweenTargetRef& target, const std::string& tag, double durationMs,
               TweenParams params) {
        to(target, tag, durationMs, std::move(params));
    }

    // The tag followed by the owner's guid.
    std::string keyOf(const std::string& tag) const;
    // Stops every tween of the key without a notice and counts them out. Unknown keys: nothing.
    void cancel(const std::string& key);
    void cancelAll();
    void pause(const std::string& key);
    void resume(const std::string& key);
    // Tweens the key holds (those of its chain that have finished included).
    std::size_t tweenCount(const std::string& key) const;

    // Listeners by event name, called in the order added; the same listener twice counts once.
    void addEventListener(const std::string& eventName, const Listener& listener);
    void removeEventListener(const std::string& eventName, const Listener& listener);

    // Cancels every tween and forgets the owner; completions that still arrive are ignored.
    void dispose() override;

private:
    struct Entry {
        engine::TweenPtr tween;
        std::string originalTag;
        bool firstOfChain = false, lastOfChain = false;
    };
    struct Subscription {
        std::string eventName;
        Listener listener;
    };

    void completed(const std::optional<std::string>& tag);
    void dispatch(const engine::Event& e);

    App& app_;
    std::weak_ptr<ComponentObject> owner_;
    int guid_ = 0; // the owner's, kept for the keys
    bool disposed_ = false;
    std::map<std::string, std::vector<Entry>> registry_;
    std::vector<Subscription> listeners_;
};

} // namespace app::components
