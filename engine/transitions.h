// SPDX-License-Identifier: GPL-3.0-or-later
// Platform transitions: numeric properties of a display object move from their value when the
// transition really starts (after its delay) to the target, eased, over `time` ms. A transition
// whose object is gone ends quietly, without onComplete; so does a cancelled one.
#pragma once
#include "engine/display.h"
#include "engine/easing.h"

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

struct TransitionParams {
    std::vector<std::pair<Prop, double>> to;
    double time = 500;
    double delay = 0;
    Easing easing = easing::linear;
    std::function<void()> onComplete;
};

struct TransitionHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const TransitionHandle&) const = default;
};

class Transitions {
public:
    TransitionHandle start(double nowMs, const DisplayPtr& object, TransitionParams params);
    bool cancel(TransitionHandle h);
    bool pending(TransitionHandle h) const;
    std::size_t size() const { return items_.size(); }
    void clear() { items_.clear(); }
    void update(double nowMs);

private:
    struct Item {
        std::uint64_t id;
        DisplayRef object;
        TransitionParams params;
        double startAt;
        bool begun = false;
        std::vector<double> from;
    };
    std::vector<Item> items_;
    std::uint64_t nextId_ = 0;
};

} // namespace engine
