// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/timers.h"

#include <algorithm>

namespace engine {

TimerHandle Timers::start(double nowMs, double delayMs, int iterations, std::function<void()> fn) {
    const std::uint64_t id = ++nextId_;
    const double delay = std::max(0.0, delayMs);
    timers_.push_back({id, nowMs + delay, delay, iterations, std::move(fn)});
    return {id};
}

bool Timers::cancel(TimerHandle h) {
    return std::erase_if(timers_, [&](const Timer& t) { return t.id == h.id; }) > 0;
}

bool Timers::pending(TimerHandle h) const {
    return std::any_of(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == h.id; });
}

void Timers::update(double nowMs) {
    // Timers started by a callback during this update wait for the next frame.
    struct Due {
        double due;
        std::uint64_t id;
    };
    std::vector<Due> due;
    for (const Timer& t : timers_)
        if (t.due <= nowMs + 1e-9) due.push_back({t.due, t.id});
    if (due.empty()) return;
    std::sort(due.begin(), due.end(),
              [](const Due& a, const Due& b) { return a.due != b.due ? a.due < b.due : a.id < b.id; });

    for (const Due& d : due) {
        auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.id == d.id; });
        if (it == timers_.end()) continue; // cancelled by an earlier callback
        std::function<void()> fn = it->fn;
        if (it->remaining == 1) {
            timers_.erase(it);
        } else {
            if (it->remaining > 1) --it->remaining;
            // Keep the cadence; a timer that fell behind the clock fires again one period on.
            it->due += it->delay;
            if (it->due <= nowMs) it->due = nowMs + std::max(it->delay, 1e-6);
        }
        fn();
    }
}

} // namespace engine
