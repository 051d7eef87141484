#include "engine/tween_group.h"

#include "engine/errors.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

// [SECTION] Targets

bool TweenTargetRef::empty() const {
    const std::weak_ptr<void> none;
    auto isNone = [&](const auto& w) { return !w.owner_before(none) && !none.owner_before(w); };
    return isNone(display_) && isNone(target_);
}

bool TweenTargetRef::expired() const {
    return display_.expired() && target_.expired();
}

bool TweenTargetRef::sameAs(const TweenTargetRef& o) const {
    auto same = [](const auto& a, const auto& b) { return !a.owner_before(b) && !b.owner_before(a); };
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

// [SECTION] Easing

namespace {

double quad(double p) {
    return p * p;
}
double cubic(double p) {
    return p * p * p;
}
double quart(double p) {
    return p * p * p * p;
}
double quint(double p) {
    return p * p * p * p * p;
}
double expo(double p) {
    return std::pow(2.0, 10 * (p - 1));
}
double sine(double p) {
    return 1 - std::cos(p * std::numbers::pi / 2);
}
double circ(double p) {
    return 1 - std::sqrt(std::max(0.0, 1 - p * p));
}
double back(double p) {
    return p * p * (2.7 * p - 1.7);
}
double linear(double p) {
    return p;
}

template <double (*In)(double)> double out(double p) {
    return 1 - In(1 - p);
}
template <double (*In)(double)> double inOut(double p) {
    p *= 2;
    if (p < 1) return 0.5 * In(p);
    return 0.5 * (1 - In(2 - p)) + 0.5;
}

struct NamedEase {
    std::string_view name;
    TweenEase fn;
};

#define NOBBELO_EASE_FAMILY(f)                                                                               \
    {#f "in", f}, {#f "out", out<f>}, {                                                                      \
#f "inout", inOut < f>                                                                               \
    }
constexpr NamedEase kEases[] = {
    {"linear", linear},         NOBBELO_EASE_FAMILY(quad),  NOBBELO_EASE_FAMILY(cubic),
    NOBBELO_EASE_FAMILY(quart), NOBBELO_EASE_FAMILY(quint), NOBBELO_EASE_FAMILY(expo),
    NOBBELO_EASE_FAMILY(sine),  NOBBELO_EASE_FAMILY(circ),  NOBBELO_EASE_FAMILY(back),
};
#undef NOBBELO_EASE_FAMILY

} // namespace

TweenEase tweenEaseByName(std::string_view name) {
    for (const NamedEase& e : kEases)
        if (e.name == name) return e.fn;
    return nullptr;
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
    const std::vector<TweenPtr> walk = keep->tweens;
    for (const TweenPtr& t : walk) {
        if (t->stopped_ || t->finished_ || t->paused_) continue;
        if (t->group_.lock() != keep) continue; // stopped by an earlier call of this walk
        if (t->step(elapsedMs, *keep)) {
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
    : target_(std::move(target)), ease_(tweenEaseByName("quadout")) {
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
    TweenEase e = tweenEaseByName(name);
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
    completions_.push_back([self = weak_from_this(), next](const auto&, const auto&) {
        auto me = self.lock();
        if (!me || next->stopped_) return;
        if (auto g = me->group_.lock()) join(g, next, next->group_, next->order_);
    });
    return next;
}

void Tween::stop() {
    stopped_ = true;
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
        elapsedMs = -delay_; // the part of this step after the delay ran out
        delay_ = 0;
    }
    if (!inited_) {
        inited_ = true;
        // Only the newest moving tween drives a property.
        for (const TweenPtr& older : group.tweens) {
            if (older.get() == this || older->order_ > order_ || !older->inited_) continue;
            if (!older->target_.sameAs(target_)) continue;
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
    if (duration_ > 0) progress_ = elapsed_ / duration_;
    const bool done = progress_ >= 1;
    if (done) progress_ = 1;
    const double x = done ? 1 : ease_(progress_);
    for (const Var& v : vars_)
        target_.set(v.name, done ? v.to : v.from + x * (v.to - v.from));
    return done;
}

void Tween::complete() {
    finished_ = true;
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
