// SPDX-License-Identifier: GPL-3.0-or-later
// Timers on the runtime's clock. A timer fires at most once per frame; a repeating timer keeps
// its cadence (the next firing is due `delay` after the due time of the last).
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

namespace engine {

struct TimerHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TimerHandle&) const = default;
};

class Timers {
public:
    // iterations: n > 0 fires n times; 0 or negative repeats until cancelled.
    TimerHandle start(double nowMs, double delayMs, int iterations, std::function<void()> fn);
    // Cancelling a finished or unknown timer is harmless. Returns whether it was pending.
    bool cancel(TimerHandle h);
    bool pending(TimerHandle h) const;
    std::size_t size() const { return timers_.size(); }
    void clear() { timers_.clear(); }
    // Fires every timer due at nowMs, in due order (ties: in the order started).
    void update(double nowMs);

private:
    struct Timer {
        std::uint64_t id;
        double due;
        double delay;
        int remaining; // <= 0: forever
        std::function<void()> fn;
    };
    std::vector<Timer> timers_;
    std::uint64_t nextId_ = 0;
};

} // namespace engine
