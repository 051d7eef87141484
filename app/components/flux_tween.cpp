// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/components/flux_tween.h"

#include "app/frame/app.h"
#include "app/services/tweenmanager.h"
#include "app/startup/pelko.h"
#include "engine/errors.h"

#include <algorithm>

namespace app::components {

namespace {

// Runs tweens through the manager's groups and keeps them in a registry, where each key holds one
// chain. to() starts a chain or extends it and raises the manager's active count. A finished tween
// comes back through completed(), which cancels the whole chain if a tag came with it and then
// dispatches the notice. Entries leave the registry, and the count falls, only in cancel(). The
// callbacks given to tweens hold the component weakly, so a running tween does not keep it alive.
services::TweenManager& manager(App& app) {
    services::TweenManager* tm = app.pelko().fluxTweenManager.get();
    if (!tm) throw engine::ProgrammingError("the tween component needs the tween manager");
    return *tm;
}

} // namespace

// The owner must already be held by a shared_ptr, so this cannot run inside the owner's own
// constructor. The guid is copied because the weak pointer no longer locks once the owner is being
// destroyed.
FluxTween::FluxTween(ComponentObject& owner)
    : Component("fluxTween"), app_(owner.app()),
      owner_(std::static_pointer_cast<ComponentObject>(owner.shared_from_this())), guid_(owner.guid) {}

FluxTween::~FluxTween() {
    if (!disposed_ && app_.pelko().fluxTweenManager) cancelAll();
}

std::shared_ptr<FluxTween> FluxTween::create(ComponentObject& owner) {
    auto c = std::make_shared<FluxTween>(owner);
    owner.addComponent(c);
    c->reset();
    return c;
}

// The living owner's guid comes first, and the copy from construction serves only when the owner
// is gone.
std::string FluxTween::keyOf(const std::string& tag) const {
    auto owner = owner_.lock();
    return tag + std::to_string(owner ? owner->guid : guid_);
}

void FluxTween::to(const engine::TweenTargetRef& target, const std::string& tag, double durationMs,
                   TweenParams params) {
    if (disposed_) return;
    services::TweenManager& tm = manager(app_);
    const std::string key = keyOf(tag);
    std::vector<Entry>& list = registry_[key];

    Entry entry{nullptr, tag, false, true};
    // At most one entry of a list carries lastOfChain, and a new request attaches itself there.
    // After two requests with one tag, the first entry is first but not last, and the second is
    // last but not first.
    auto last = std::find_if(list.begin(), list.end(), [](const Entry& e) { return e.lastOfChain; });
    if (last != list.end()) {
        // Behind the running one, in its group.
        entry.tween = last->tween->after(target, durationMs, std::move(params.to));
        // The mark moves on here, before the push_back below, which may reallocate the list and
        // leave this iterator dangling.
        last->lastOfChain = false;
    } else {
        // Only the first tween of a chain picks a group. A chained request goes where its
        // predecessor runs, and its own params.group is not read.
        entry.tween = tm.getGroup(params.group.value_or("")).to(target, durationMs, std::move(params.to));
        entry.firstOfChain = true;
    }
    if (params.easing) entry.tween->ease(*params.easing);
    if (params.delay) entry.tween->delay(*params.delay);
    entry.tween->originalTag = tag;
    entry.tween->onComplete(
        [self = weak_from_this()](const std::optional<std::string>& received, const engine::TweenTargetRef&) {
            if (auto me = self.lock()) me->completed(received);
        });
    // Its target gone, the chain ends unheard, and is counted out.
    entry.tween->whenGone([self = weak_from_this(), key] {
        if (auto me = self.lock()) me->cancel(key);
    });
    list.push_back(std::move(entry));
    tm.updateActiveTweensCount(+1);
}

void FluxTween::completed(const std::optional<std::string>& tag) {
    if (disposed_) return;
    const auto keep = shared_from_this(); // a listener may drop the owner, and this with it
    // The last of a chain takes the whole chain out of the registry and the count.
    if (tag) cancel(keyOf(*tag));
    engine::Event notice{"transitionToComplete", engine::Json::object()};
    if (tag) notice.fields["tag"] = *tag;
    dispatch(notice);
}

void FluxTween::cancel(const std::string& key) {
    auto it = registry_.find(key);
    if (it == registry_.end()) return;
    // The list is taken out and its key erased before any tween is stopped. If a stop leads back
    // to cancel() with the same key, that call finds nothing, and no tween is counted out twice.
    const std::vector<Entry> list = std::move(it->second);
    registry_.erase(it);
    services::TweenManager* tm = app_.pelko().fluxTweenManager.get();
    // Goes from the end of the chain, so a waiting tween is stopped before the one it waits for.
    // Finished entries are counted out here too: a chain of three added 3 in to() and takes 3 off
    // when its last tween completes.
    for (auto e = list.rbegin(); e != list.rend(); ++e) {
        e->tween->stop();
        if (tm) tm->updateActiveTweensCount(-1);
    }
}

void FluxTween::cancelAll() {
    std::vector<std::string> keys;
    // The keys are collected first because cancel() erases from the registry, which would
    // invalidate an iterator standing on that entry.
    for (const auto& [key, list] : registry_)
        keys.push_back(key);
    for (const std::string& key : keys)
        cancel(key);
}

void FluxTween::pause(const std::string& key) {
    if (auto it = registry_.find(key); it != registry_.end())
        for (Entry& e : it->second)
            e.tween->pause();
}

void FluxTween::resume(const std::string& key) {
    if (auto it = registry_.find(key); it != registry_.end())
        for (Entry& e : it->second)
            e.tween->resume();
}

std::size_t FluxTween::tweenCount(const std::string& key) const {
    auto it = registry_.find(key);
    return it == registry_.end() ? 0 : it->second.size();
}

void FluxTween::addEventListener(const std::string& eventName, const Listener& listener) {
    if (!listener) return;
    // Listeners are compared as handles, so two separate listeners with the same behaviour are
    // both kept.
    for (const Subscription& s : listeners_)
        if (s.eventName == eventName && s.listener == listener) return;
    listeners_.push_back({eventName, listener});
}

void FluxTween::removeEventListener(const std::string& eventName, const Listener& listener) {
    std::erase_if(listeners_,
                  [&](const Subscription& s) { return s.eventName == eventName && s.listener == listener; });
}

void FluxTween::dispatch(const engine::Event& e) {
    const std::vector<Subscription> walk = listeners_; // listeners may come and go meanwhile
    for (const Subscription& s : walk) {
        if (s.eventName != e.name) continue;
        // Checked against the live list, so a listener that an earlier one removed during this
        // notice is not called. One added during the notice is absent from the copy and waits for
        // the next.
        const bool stillThere = std::any_of(listeners_.begin(), listeners_.end(), [&](const Subscription& o) {
            return o.eventName == s.eventName && o.listener == s.listener;
        });
        if (!stillThere) continue;
        // Only a listener that holds an EventHandler is called; one that holds another alternative
        // is passed over.
        if (const auto* fn = std::get_if<EventHandler>(s.listener.get())) (*fn)(e);
    }
}

void FluxTween::dispose() {
    cancelAll();
    // From here on to() and completed() return at once, and the destructor does not cancel again.
    disposed_ = true;
    owner_.reset();
    listeners_.clear();
}

} // namespace app::components
