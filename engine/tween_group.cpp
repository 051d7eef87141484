// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/tween_group.h"

#include "engine/errors.h"

#include <algorithm>
#include <utility>

namespace engine {

// [SECTION] Targets

bool TweenTargetRef::empty() const {
    // Tells a reference that was never set from one whose object has died, which expired() cannot:
    // ownership order puts only the former level with an empty weak_ptr.
    const std::weak_ptr<void> none;
    auto isNone = [&](const auto& w) { return !w.owner_before(none) && !none.owner_before(w); };
    return isNone(display_) && isNone(target_);
}

bool TweenTargetRef::expired() const {
    // The constructors fill at most one of the two, and the unset one counts as expired. An empty
    // reference is therefore expired as well.
    return display_.expired() && target_.expired();
}

bool TweenTargetRef::sameAs(const TweenTargetRef& o) const {
    // Compares ownership, not addresses, so it also holds for dead objects and is not fooled by a
    // new object at a reused address.
    auto same = [](const auto& a, const auto& b) { return !a.owner_before(b) && !b.owner_before(a); };
    // Two references without a target never match, or unrelated tweens without one would take each
    // other's properties.
    if (empty() || o.empty()) return false;
    return same(display_, o.display_) && same(target_, o.target_);
}

std::optional<double> TweenTargetRef::get(const std::string& name) const {
    if (auto t = target_.lock()) return t->tweenGet(name);
    if (auto d = display_.lock()) return d->get(propFromName(name));
    return std::nullopt;
}

void TweenTargetRef::set(const std::string& name, double value) const {
    if (auto t = target_.lock())
        t->tweenSet(name, value);
    else if (auto d = display_.lock())
        d->set(propFromName(name), value);
}

// [SECTION] Groups

struct TweenGroup::State {
    std::vector<TweenPtr> tweens; // in the order they joined
    std::uint64_t joined = 0;

    void remove(const Tween* t) {
        std::erase_if(tweens, [t](const TweenPtr& p) { return p.get() == t; });
    }
};

namespace {

// slot and order are the tween's private group_ and order_, passed in by callers that can reach
// them. The rising count keeps the list sorted from oldest to newest.
void join(const std::shared_ptr<TweenGroup::State>& g, const TweenPtr& t,
          std::weak_ptr<TweenGroup::State>& slot, std::uint64_t& order) {
    slot = g;
    order = ++g->joined;
    g->tweens.push_back(t);
}

} // namespace

TweenGroup::TweenGroup() : state_(std::make_shared<State>()) {}
TweenGroup::~TweenGroup() = default;

TweenPtr TweenGroup::to(const TweenTargetRef& target, double durationMs, TweenValues values) {
    auto t = std::make_shared<Tween>(Tween::Key{}, target, durationMs, std::move(values));
    join(state_, t, t->group_, t->order_);
    return t;
}

void TweenGroup::update(double elapsedMs) {
    const std::shared_ptr<State> keep = state_; // a completion call may drop the last other holder
    // A copy, since the calls below add and remove tweens. It also keeps each tween alive through
    // its turn, even after it has left the group.
    const std::vector<TweenPtr> walk = keep->tweens;
    for (const TweenPtr& t : walk) {
        // Asked at each tween's own turn, so a pause made by an earlier completion call already
        // counts in this walk.
        if (t->stopped_ || t->finished_ || t->paused_) continue;
        if (t->group_.lock() != keep) continue; // stopped by an earlier call of this walk
        // empty() goes first because a reference that was never set is expired too, and such a
        // tween must run on.
        if (!t->target_.empty() && t->target_.expired()) {
            t->stop(); // ends quietly with its object, as a transition does
            // This also lets go of the chained tweens that the calls hold.
            t->completions_.clear();
            if (auto gone = std::exchange(t->gone_, {})) gone();
            continue;
        }
        if (t->step(elapsedMs, *keep)) {
            // Out of the group before its calls run, so they see a size() without it.
            keep->remove(t.get());
            t->complete();
        }
    }
}

std::size_t TweenGroup::size() const {
    return state_->tweens.size();
}

// [SECTION] Tweens

Tween::Tween(Key, TweenTargetRef target, double durationMs, TweenValues values)
    : target_(std::move(target)), ease_(easing::outQuad) {
    vars_.reserve(values.size());
    for (auto& [name, to] : values) {
        target_.get(name); // an unknown name throws here, at the caller, not frames later
        vars_.push_back({std::move(name), to});
    }
    if (durationMs > 0)
        duration_ = durationMs;
    else
        progress_ = 1; // nothing to wait for: it ends on its first step
}

Tween& Tween::ease(std::string_view name) {
    Easing e = easing::byTweenName(name);
    if (!e) throw ProgrammingError("unknown easing: " + std::string(name));
    ease_ = e;
    return *this;
}

Tween& Tween::delay(double ms) {
    delay_ = std::max(0.0, ms);
    return *this;
}

Tween& Tween::onComplete(Completion fn) {
    if (fn) completions_.push_back(std::move(fn));
    return *this;
}

TweenPtr Tween::after(const TweenTargetRef& target, double durationMs, TweenValues values) {
    auto next = std::make_shared<Tween>(Key{}, target, durationMs, std::move(values));
    // The call is stored in this tween, so a shared pointer to itself would keep it alive for
    // ever. The next tween is held strongly, as it has no group yet to hold it.
    completions_.push_back([self = weak_from_this(), next](const auto&, const auto&) {
        auto me = self.lock();
        if (!me || next->stopped_) return;
        if (auto g = me->group_.lock()) join(g, next, next->group_, next->order_);
    });
    return next;
}

void Tween::stop() {
    // The flag matters for a chained tween that has not joined yet: after()'s call reads it and
    // leaves the tween out.
    stopped_ = true;
    // Last, because the group may hold the last pointer to this tween.
    if (auto g = group_.lock()) g->remove(this);
}

std::vector<std::string> Tween::properties() const {
    std::vector<std::string> out;
    for (const Var& v : vars_)
        out.push_back(v.name);
    return out;
}

bool Tween::step(double elapsedMs, TweenGroup::State& group) {
    if (delay_ > 0) {
        delay_ -= elapsedMs;
        if (delay_ > 0) return false;
        // With a delay of 100 and steps of 60, the first leaves 40 and the second overshoots by
        // 20, so the tween moves by 20 ms at once.
        elapsedMs = -delay_; // the part of this step after the delay ran out
        delay_ = 0;
    }
    if (!inited_) {
        inited_ = true;
        // Only the newest moving tween drives a property.
        for (const TweenPtr& older : group.tweens) {
            // An older tween still in its delay keeps its properties, and one that joined later is
            // never stripped by an older one.
            if (older.get() == this || older->order_ > order_ || !older->inited_) continue;
            if (!older->target_.sameAs(target_)) continue;
            // Only shared names are taken: an older tween of x and y that meets a new one of x
            // goes on with y. Left with none, it still runs out its time and completes.
            std::erase_if(older->vars_, [this](const Var& ov) {
                return std::any_of(vars_.begin(), vars_.end(),
                                   [&](const Var& v) { return v.name == ov.name; });
            });
        }
        for (Var& v : vars_)
            if (auto now = target_.get(v.name)) v.from = *now;
    }
    // From the summed time, so that many small steps end where one long step would.
    elapsed_ += elapsedMs;
    // Without a duration progress_ stays at the 1 set by the constructor, and nothing is divided
    // by zero.
    if (duration_ > 0) progress_ = elapsed_ / duration_;
    const bool done = progress_ >= 1;
    if (done) progress_ = 1;
    const double x = done ? 1 : ease_(progress_);
    // From 10 to 30 with an eased value of 0.75 gives 25. The final step writes the target value
    // itself, free of rounding.
    for (const Var& v : vars_)
        target_.set(v.name, done ? v.to : v.from + x * (v.to - v.from));
    return done;
}

void Tween::complete() {
    finished_ = true;
    // Taken out before any is made, so a call attached by one of them cannot disturb the loop or
    // change the count that decides the arguments.
    const std::vector<Completion> calls = std::move(completions_);
    completions_.clear();
    if (calls.size() == 1) {
        calls.front()(originalTag, target_);
        return;
    }
    for (const Completion& c : calls)
        c(std::nullopt, TweenTargetRef{});
}

} // namespace engine
