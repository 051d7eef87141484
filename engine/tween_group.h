// SPDX-License-Identifier: GPL-3.0-or-later
// Tween groups: independent sets of tweens, each advanced only when its owner calls update() with
// an elapsed time, so that a group's state is a pure function of the times it was given. A tween
// moves named numeric properties of a target, held weakly, from their values when it really starts
// (after its delay) to the given values, eased by the tween library's names of engine/easing.h
// ("quadout" unless told otherwise).
//
//   TweenGroup g;
//   auto t = g.to(card, 300, {{"xScale", 0}});
//   t->ease("backout").delay(100).onComplete([](auto& tag, auto& target) { ... });
//   t->after(card, 300, {{"xScale", 1}}); // starts in g as soon as t finishes
//   g.update(16.7);
//
// Completion: the calls attached to a tween are made once, in the order attached, after its last
// update. A tween with one call passes it its originalTag and its target; with several (chaining
// attaches one) every call receives nothing, as the app's tween library always did.
//
// A tween whose target is gone ends quietly at the group's next update, as a transition does: no
// completion call runs and nothing chained behind it starts, so that no callback of a removed
// object's can run after it (engine/lifetime.h). Whoever counts the tweens it started learns of it
// through whenGone, which is handed nothing of the target. A tween without a target runs on.
#pragma once
#include "engine/display.h"
#include "engine/easing.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// Something with named numeric properties that a tween can move (a game object's fields).
class TweenTarget {
public:
    virtual ~TweenTarget() = default;
    // Both throw ProgrammingError for a name the target does not have.
    virtual double tweenGet(const std::string& name) const = 0;
    virtual void tweenSet(const std::string& name, double value) = 0;
};

// A weak handle on what a tween moves: a display object (its Prop values by name, "x", "alpha",
// ...) or a TweenTarget. An object that is both is moved as a TweenTarget.
class TweenTargetRef {
public:
    TweenTargetRef() = default;
    template <class T> TweenTargetRef(const std::shared_ptr<T>& object) {
        if constexpr (std::is_base_of_v<TweenTarget, T>)
            target_ = std::weak_ptr<TweenTarget>(object);
        else
            display_ = DisplayRef(object);
    }
    TweenTargetRef(DisplayRef object) : display_(std::move(object)) {}
    TweenTargetRef(std::weak_ptr<TweenTarget> object) : target_(std::move(object)) {}

    bool empty() const;
    bool expired() const;
    DisplayPtr display() const { return display_.lock(); }
    std::shared_ptr<TweenTarget> target() const { return target_.lock(); }
    bool sameAs(const TweenTargetRef& other) const;

    // nullopt when the object is gone; throws ProgrammingError for an unknown name.
    std::optional<double> get(const std::string& name) const;
    void set(const std::string& name, double value) const;

private:
    DisplayRef display_;
    std::weak_ptr<TweenTarget> target_;
};

using TweenValues = std::vector<std::pair<std::string, double>>;
class Tween;
using TweenPtr = std::shared_ptr<Tween>;

class TweenGroup {
public:
    TweenGroup();
    ~TweenGroup();
    TweenGroup(const TweenGroup&) = delete;
    TweenGroup& operator=(const TweenGroup&) = delete;

    // Starts a tween in this group. A value for a property the target lacks is a programming error.
    TweenPtr to(const TweenTargetRef& target, double durationMs, TweenValues values);
    // Moves every tween on by elapsed ms, in the order they joined the group. Tweens that join
    // during the advance (chained ones) make their first step on the next advance.
    void update(double elapsedMs);
    std::size_t size() const;

    struct State;

private:
    std::shared_ptr<State> state_;
};

class Tween : public std::enable_shared_from_this<Tween> {
public:
    using Completion =
        std::function<void(const std::optional<std::string>& tag, const TweenTargetRef& target)>;

    // Throws ProgrammingError for an unknown name.
    Tween& ease(std::string_view name);
    Tween& delay(double ms);
    Tween& onComplete(Completion fn);
    // Called once if the tween ends because its target is gone: for its starter's bookkeeping.
    Tween& whenGone(std::function<void()> fn) {
        gone_ = std::move(fn);
        return *this;
    }
    // A tween that joins this one's group as soon as this one finishes (never, if it is stopped).
    TweenPtr after(const TweenTargetRef& target, double durationMs, TweenValues values);
    TweenPtr after(double durationMs, TweenValues values) {
        return after(target_, durationMs, std::move(values));
    }

    // A paused tween keeps its progress (and what is left of its delay) until resumed.
    void pause() { paused_ = true; }
    void resume() { paused_ = false; }
    bool paused() const { return paused_; }
    // Leaves its group without any completion call; a chained tween that has not started never will.
    void stop();

    // The tag handed to a single completion call.
    std::optional<std::string> originalTag;

    const TweenTargetRef& target() const { return target_; }
    double progress() const { return progress_; }
    bool started() const { return inited_; }
    bool finished() const { return finished_; }
    bool stopped() const { return stopped_; }
    // The properties this tween still drives (newer tweens of its target may take some over).
    std::vector<std::string> properties() const;

    // Use TweenGroup::to or after.
    struct Key {
        explicit Key() = default;
    };
    Tween(Key, TweenTargetRef target, double durationMs, TweenValues values);

    // How many tweens exist in the process, in a group or held by someone: what a long run
    // watches to tell tweens left behind.
    static std::size_t existing() { return Counted::count; }

private:
    friend class TweenGroup;
    struct Counted {
        Counted() { ++count; }
        Counted(const Counted&) { ++count; }
        ~Counted() { --count; }
        static inline std::size_t count = 0;
    };
    struct Var {
        std::string name;
        double to, from = 0;
    };

    // One step; returns true when the tween has reached its end.
    bool step(double elapsedMs, TweenGroup::State& group);
    void complete();

    TweenTargetRef target_;
    std::vector<Var> vars_;
    double duration_ = 0;
    double elapsed_ = 0; // ms moved since the real start
    double progress_ = 0;
    double delay_ = 0;
    Easing ease_;
    std::vector<Completion> completions_;
    std::function<void()> gone_;
    std::weak_ptr<TweenGroup::State> group_; // set when it joins a group
    std::uint64_t order_ = 0;                // when it joined: lower is older
    bool inited_ = false, paused_ = false, stopped_ = false, finished_ = false;
    Counted counted_;
};

} // namespace engine
