// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs and their bookkeeping: timers, transitions, frame sequences and event subscriptions that a
// job context (a scene, the splash, a HUD piece, a game object) starts, and the disposers that end
// them all in one call. Everything started on a context is also guarded by its lifetime: once the
// context is gone (or its lifetime ended), none of its callbacks runs, even if nobody disposed it.
//
// Usage, from a scene (an AppScene is its own job context):
//
//   startTimer(app(), 500, [this] { blink(); }, 3, this);
//   startTransition(app(), card, {.to = {{"xScale", 0}}, .onComplete = [this] { flip(); }}, this);
//   auto onTap = listener([this](engine::TapEvent&) { return pressed(); });
//   addEventListener(app(), this, button, "tap", onTap);
#pragma once
#include "engine/display.h"
#include "engine/easing.h"
#include "engine/input.h"
#include "engine/lifetime.h"
#include "engine/listeners.h"
#include "engine/runtime.h"
#include "engine/timers.h"
#include "engine/transitions.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace app {

class App;
struct JobContext;

// [SECTION] Sequences: progress callbacks stepped by a fixed time per frame

// The stepper's step: a fixed value, not 1000/60 and not the measured frame time.
inline constexpr double kSequenceStepMs = 16.66666;

struct SequenceStep {
    double dt = kSequenceStepMs;
    double timeLeft = 0; // ms
    double percent = 0;  // 0 to 1
};

struct SequenceOptions {
    std::function<void(const SequenceStep&)> onUpdate{};
    std::function<void()> onComplete{};
};

struct Sequence {
    SequenceOptions options;
    double totalTime = 0;          // ms
    double timeLeft = 0;           // ms, starts at totalTime
    JobContext* context = nullptr; // the owner, read only while contextAlive has not expired
    engine::Lifetime::Watch contextAlive;
    bool active = true; // false once finished, stopped or disposed
};
using SequencePtr = std::shared_ptr<Sequence>;

// [SECTION] Subscriptions

// The app-wide event streams, as a subscription target.
struct AppWide {};
inline constexpr AppWide appWide{};

// What a subscription is made on: a display object's own events, or the app-wide streams.
class EventTarget {
public:
    EventTarget(AppWide) {}
    template <class T> EventTarget(const std::shared_ptr<T>& object) : object_(object), isAppWide_(false) {}

    bool isAppWide() const { return isAppWide_; }
    engine::DisplayPtr object() const { return object_.lock(); }
    bool operator==(const EventTarget& o) const;

private:
    engine::DisplayRef object_;
    bool isAppWide_ = true;
};

// Handlers by stream: "touch" and "tap" (objects and app-wide), "key", "enterFrame", "system" and
// "memoryWarning" (app-wide only), and every other name: named events. Touch, tap and key handlers
// return true to consume the event.
using TouchHandler = std::function<bool(engine::TouchEvent&)>;
using TapHandler = std::function<bool(engine::TapEvent&)>;
using KeyHandler = std::function<bool(const engine::KeyEvent&)>;
using FrameHandler = std::function<void(const engine::FrameEvent&)>;
using SystemHandler = std::function<void(const engine::SystemEvent&)>;
using MemoryWarningHandler = std::function<void()>;
using EventHandler = std::function<void(const engine::Event&)>;
using Handler = std::variant<TouchHandler, TapHandler, KeyHandler, FrameHandler, SystemHandler,
                             MemoryWarningHandler, EventHandler>;

// A listener's identity is this handle: subscribing the same handle twice is detectable.
using Listener = std::shared_ptr<const Handler>;

// Makes a listener from a (non-generic) lambda; its parameter picks the stream it can serve.
template <class F> Listener listener(F f);

struct ListenerRecord {
    EventTarget object;
    std::string eventName;
    Listener listener;
    engine::ListenerId id = 0; // the platform's subscription
};

// [SECTION] The job context

// One of a context's lists of jobs: absent until the first job of its kind, and again once they
// were disposed of.
template <class Entry> using JobList = std::optional<std::vector<Entry>>;

// Any record that owns jobs. The four lists exist only between the first registration and the
// disposal of their kind.
struct JobContext {
    JobContext() = default;
    JobContext(const JobContext&) = delete;
    JobContext& operator=(const JobContext&) = delete;

    engine::Lifetime lifetime;
    JobList<engine::TimerHandle> autoDisposedTimers;
    JobList<engine::TransitionHandle> autoDisposedTransitions;
    JobList<SequencePtr> autoDisposedSequences;
    JobList<ListenerRecord> autoDisposedEventListeners;
};

// [SECTION] Timers and transitions

// Every job is started on a job context, its owner: once the owner is gone, or has disposed of
// its jobs, the job's callback never runs. A null context is a programming error.

// iterations: absent = once, n > 0 = n times `delay` apart, 0 or less = until cancelled.
// An empty callback is a programming error ("NIL CALLBACK!!!").
engine::TimerHandle startTimer(App& app, double delay, std::function<void()> callback,
                               std::optional<int> iterations, JobContext* context);
void disposeOfUnfinishedTimersIn(App& app, JobContext* context);

struct Transition {
    // Target values by property name: "x", "y", "alpha", "xScale", "yScale", "rotation", "width",
    // "height", "maskX", "maskY", "maskScaleX", "maskScaleY".
    std::vector<std::pair<std::string, double>> to{};
    double time = 500; // ms
    double delay = 0;  // ms
    engine::Easing transition = engine::easing::linear;
    std::function<void()> onComplete{};
};
// A transition on an object that is removed later ends quietly, without onComplete.
engine::TransitionHandle startTransition(App& app, const engine::DisplayPtr& object, Transition params,
                                         JobContext* context);
void disposeOfUnfinishedTransitionsIn(App& app, JobContext* context);

// [SECTION] Sequences

// The first step comes with the next frame tick.
SequencePtr startSequence(App& app, double totalTime, SequenceOptions options, JobContext* context);
// Ends a sequence early; unless skipComplete, calls its onComplete (never onUpdate). Null: nothing.
void stopSequence(App& app, const SequencePtr& sequence, bool skipComplete = false);
// Ends every sequence of the context without any callback.
void disposeOfUnfinishedSequencesIn(App& app, JobContext* context);

// Timers, then transitions, then sequences. Subscriptions are not included.
void disposeOfUnfinishedJobsIn(App& app, JobContext* context);

// [SECTION] Subscriptions

// Subscribes and records; the same object, name and listener twice is logged and skipped.
void addEventListener(App& app, JobContext* context, const EventTarget& object, const std::string& eventName,
                      const Listener& listener);
void removeEventListener(App& app, JobContext* context, const EventTarget& object,
                         const std::string& eventName, const Listener& listener);
void removeEventListenersIn(App& app, JobContext* context);

// [SECTION] The stepper (one per app, on the frame tick for the whole run)

class SequenceStepper {
public:
    void add(const SequencePtr& s) { active_.push_back(s); }
    void remove(const SequencePtr& s);
    std::size_t size() const;
    // One frame tick: every active sequence moves on by kSequenceStepMs, in the order started.
    void step();

private:
    std::vector<SequencePtr> active_;
    int walking_ = 0;
};

// [SECTION] Implementation details

namespace detail {
template <class F, class... A> constexpr bool takes = std::is_invocable_v<F&, A...>;
template <class F, class... A> auto returningFalse(F f) {
    return [f = std::move(f)](A... a) mutable {
        if constexpr (std::is_void_v<std::invoke_result_t<F&, A...>>) {
            f(std::forward<A>(a)...);
            return false;
        } else {
            return static_cast<bool>(f(std::forward<A>(a)...));
        }
    };
}
} // namespace detail

template <class F> Listener listener(F f) {
    using namespace engine;
    if constexpr (detail::takes<F, TouchEvent&>)
        return std::make_shared<const Handler>(
            TouchHandler(detail::returningFalse<F, TouchEvent&>(std::move(f))));
    else if constexpr (detail::takes<F, TapEvent&>)
        return std::make_shared<const Handler>(
            TapHandler(detail::returningFalse<F, TapEvent&>(std::move(f))));
    else if constexpr (detail::takes<F, const KeyEvent&>)
        return std::make_shared<const Handler>(
            KeyHandler(detail::returningFalse<F, const KeyEvent&>(std::move(f))));
    else if constexpr (detail::takes<F, const FrameEvent&>)
        return std::make_shared<const Handler>(FrameHandler(std::move(f)));
    else if constexpr (detail::takes<F, const SystemEvent&>)
        return std::make_shared<const Handler>(SystemHandler(std::move(f)));
    else if constexpr (detail::takes<F>)
        return std::make_shared<const Handler>(MemoryWarningHandler(std::move(f)));
    else if constexpr (detail::takes<F, const Event&>)
        return std::make_shared<const Handler>(EventHandler(std::move(f)));
    else
        static_assert(detail::takes<F, const Event&>, "a listener takes one of the events of its stream");
}

} // namespace app
