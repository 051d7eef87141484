// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/transitions.h"

#include <algorithm>

namespace engine {

TransitionHandle Transitions::start(double nowMs, const DisplayPtr& object, TransitionParams params) {
    // Ids begin at 1, which leaves 0 for the handle that tests false.
    const std::uint64_t id = ++nextId_;
    const double startAt = nowMs + std::max(0.0, params.delay);
    items_.push_back({id, object, std::move(params), startAt, false, {}});
    return {id};
}

bool Transitions::cancel(TransitionHandle h) {
    return std::erase_if(items_, [&](const Item& i) { return i.id == h.id; }) > 0;
}

bool Transitions::pending(TransitionHandle h) const {
    return std::any_of(items_.begin(), items_.end(), [&](const Item& i) { return i.id == h.id; });
}

void Transitions::update(double nowMs) {
    // Walk by id: callbacks may start or cancel transitions while we go.
    std::vector<std::uint64_t> ids;
    ids.reserve(items_.size());
    for (const Item& i : items_)
        ids.push_back(i.id);

    for (std::uint64_t id : ids) {
        // Looked up afresh each time, because a callback's start or cancel can move the items. One
        // that is not found was cancelled during this walk.
        auto it = std::find_if(items_.begin(), items_.end(), [&](const Item& i) { return i.id == id; });
        if (it == items_.end()) continue;
        DisplayPtr obj = it->object.lock();
        // Tested before the delay, so a waiting transition goes too once its object is gone.
        if (!obj) {
            items_.erase(it);
            continue;
        }
        if (nowMs < it->startAt) continue;
        if (!it->begun) {
            it->begun = true;
            it->from.clear();
            // Start values are kept in the order of params.to, which the loop below pairs by
            // index.
            for (const auto& [prop, target] : it->params.to)
                it->from.push_back(obj->get(prop));
        }
        const double time = it->params.time;
        // Started at 100 with time 500, p is 0.5 at 350. A time of zero or less skips the division
        // and ends at once.
        const double p = time <= 0 ? 1 : std::min(1.0, (nowMs - it->startAt) / time);
        const bool done = p >= 1;
        const double eased = done ? 1 : it->params.easing(p);
        for (std::size_t k = 0; k < it->params.to.size(); ++k) {
            const auto& [prop, target] = it->params.to[k];
            // The last step sets the target itself, so neither rounding nor the easing's end value
            // can leave it slightly off.
            obj->set(prop, done ? target : it->from[k] + eased * (target - it->from[k]));
        }
        if (done) {
            // Moved out and erased before the call: the callback may start transitions, which can
            // invalidate it, and pending() is already false for this one.
            std::function<void()> onComplete = std::move(it->params.onComplete);
            items_.erase(it);
            if (onComplete) onComplete();
        }
    }
}

} // namespace engine
