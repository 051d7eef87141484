// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/frame/jobs.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "engine/errors.h"
#include "engine/listeners.h"

#include <algorithm>
#include <string_view>

namespace app {

// Starts, tracks and ends timers, transitions, sequences and event subscriptions for a job
// context. Each start function ties the caller's callbacks to the context's lifetime, hands the
// job to the runtime or the sequence stepper, and records it in the context's list for that kind.
// The disposers detach such a list before ending what it holds. A sequence sits in two lists, the
// context's and the stepper's, and its active flag tells both sides whether it still counts.
// Subscriptions go through a table that maps an event name to the platform's add and remove calls.
bool EventTarget::operator==(const EventTarget& o) const {
    // Two app-wide targets are equal; an app-wide target and an object's target differ, even when
    // that object is gone.
    if (isAppWide_ || o.isAppWide_) return isAppWide_ == o.isAppWide_;
    // Comparing owners keeps working after the object is destroyed, so its record can still be
    // found and removed. Locked pointers would all be null by then and make different dead objects
    // look the same.
    return !object_.owner_before(o.object_) && !o.object_.owner_before(object_);
}

namespace {

// Called before anything is wrapped or scheduled, so a null context leaves no half-started job
// behind.
void requireContext(const JobContext* context, const char* starter) {
    if (!context) throw engine::ProgrammingError(std::string(starter) + " needs a job context");
}

// The context's list of sequences, while the context is there and still has one.
std::vector<SequencePtr>* contextList(const Sequence& s) {
    // The watch has to be tested first: s.context is a raw pointer and may dangle once the context
    // is destroyed.
    if (s.contextAlive.expired() || !s.context->autoDisposedSequences) return nullptr;
    return &*s.context->autoDisposedSequences;
}

void forgetInContext(const SequencePtr& s) {
    // Erasing a sequence that is no longer in the list removes nothing, so callers need not know
    // whether it was pruned earlier.
    if (auto* list = contextList(*s)) std::erase(*list, s);
}

// Ends a sequence without a callback; its handlers are dropped with whatever they hold.
void deactivate(App& app, const SequencePtr& s) {
    // The flag has to fall before remove(): while the stepper walks, remove() leaves the entry in
    // place, and the sweep after the walk finds it by this flag.
    s->active = false;
    s->options = {};
    app.sequences().remove(s);
}

// [SECTION] The three kinds of job a context keeps

template <class Entry> struct JobKind {
    const char* name; // in the log
    // A pointer to member, so one template serves the three lists: it is applied to whichever
    // context is passed in.
    JobList<Entry> JobContext::*list;
    // remember() drops the entries for which this returns false.
    bool (*pending)(App&, const Entry&);
    void (*end)(App&, const Entry&); // harmless on one that already finished
};

const JobKind<engine::TimerHandle> kTimers{
    "timers", &JobContext::autoDisposedTimers,
    [](App& app, const engine::TimerHandle& t) { return app.rt().timers().pending(t); },
    [](App& app, const engine::TimerHandle& t) { app.rt().cancelTimer(t); }};
const JobKind<engine::TransitionHandle> kTransitions{
    "transitions", &JobContext::autoDisposedTransitions,
    [](App& app, const engine::TransitionHandle& t) { return app.rt().transitions().pending(t); },
    [](App& app, const engine::TransitionHandle& t) { app.rt().cancelTransition(t); }};
const JobKind<SequencePtr> kSequences{"sequences", &JobContext::autoDisposedSequences,
                                      [](App&, const SequencePtr& s) { return s->active; }, deactivate};

// Jobs that have finished are dropped as new ones come, so that a context that lives for the whole
// run (a HUD piece) holds only what may still run.
template <class Entry> void remember(App& app, JobContext& context, const JobKind<Entry>& kind, Entry entry) {
    JobList<Entry>& list = context.*kind.list;
    if (!list) list.emplace();
    // With three timers in the list, two of them finished, one is kept and the new one makes two.
    std::erase_if(*list, [&](const Entry& e) { return !kind.pending(app, e); });
    list->push_back(std::move(entry));
}

template <class Entry> void disposeOf(App& app, JobContext* context, const JobKind<Entry>& kind) {
    LOG_FUNCTION;
    if (!context) {
        // Disposing in a null context is logged and ignored, whereas starting a job in one throws.
        PRINT(app, std::string("Trying to dispose the ") + kind.name + " in a nil context!!!!!");
        return;
    }
    JobList<Entry>& list = context->*kind.list;
    if (!list) return;
    // The entries leave the context before any of them ends. Ending one can destroy what its
    // handler held, and code run by that may touch the context's list; it must not change the
    // vector walked here.
    auto entries = std::move(*list);
    // Moving the vector out leaves the optional engaged, so it is reset to bring back the absent
    // state.
    list.reset();
    for (const auto& e : entries)
        kind.end(app, e);
}

} // namespace

// [SECTION] Timers and transitions

engine::TimerHandle startTimer(App& app, double delay, std::function<void()> callback,
                               std::optional<int> iterations, JobContext* context) {
    if (!callback) throw engine::ProgrammingError("NIL CALLBACK!!!");
    requireContext(context, "startTimer");
    // Absent gives 1, 3 stays 3, and -1 becomes 0.
    const int count = !iterations ? 1 : std::max(*iterations, 0); // 0: until cancelled

    // A timer of a context that is gone does nothing, and a repeating one stops itself.
    auto handle = std::make_shared<engine::TimerHandle>();
    // The callback needs its own timer's handle to cancel it, but that handle exists only once the
    // runtime has accepted the callback. Both sides therefore share a box that is filled
    // afterwards.
    auto fn = [&rt = app.rt(), alive = context->lifetime.watch(), handle, callback = std::move(callback)] {
        // Tested before the call because the callback may have captured a pointer to the owner,
        // which is gone by now.
        if (alive.expired()) {
            rt.cancelTimer(*handle);
            return;
        }
        callback();
    };
    *handle = app.rt().startTimer(delay, std::move(fn), count);
    remember(app, *context, kTimers, *handle);
    return *handle;
}

void disposeOfUnfinishedTimersIn(App& app, JobContext* context) {
    disposeOf(app, context, kTimers);
}

engine::TransitionHandle startTransition(App& app, const engine::DisplayPtr& object, Transition params,
                                         JobContext* context) {
    requireContext(context, "startTransition");
    engine::TransitionParams p;
    for (const auto& [name, value] : params.to)
        p.to.emplace_back(engine::propFromName(name), value);
    p.time = params.time;
    p.delay = params.delay;
    // A caller can pass an empty easing explicitly, which overrides the struct's default; this
    // puts linear back.
    p.easing = params.transition ? params.transition : engine::easing::linear;
    p.onComplete = std::move(params.onComplete);
    // Guarded because the runtime may still hold the transition when the context is destroyed.
    if (p.onComplete) p.onComplete = context->lifetime.guard(std::move(p.onComplete));
    const engine::TransitionHandle h = app.rt().transitionTo(object, std::move(p));
    remember(app, *context, kTransitions, h);
    return h;
}

void disposeOfUnfinishedTransitionsIn(App& app, JobContext* context) {
    disposeOf(app, context, kTransitions);
}

// [SECTION] Sequences

SequencePtr startSequence(App& app, double totalTime, SequenceOptions options, JobContext* context) {
    requireContext(context, "startSequence");
    auto s = std::make_shared<Sequence>();
    // Only handlers that are set get wrapped. stopSequence() and step() test them for emptiness,
    // so an absent one has to stay empty.
    if (options.onUpdate) options.onUpdate = context->lifetime.guard(std::move(options.onUpdate));
    if (options.onComplete) options.onComplete = context->lifetime.guard(std::move(options.onComplete));
    s->context = context;
    // The watch goes with the raw pointer above: contextList() follows the pointer only while the
    // watch has not expired.
    s->contextAlive = context->lifetime.watch();
    s->options = std::move(options);
    s->totalTime = totalTime;
    s->timeLeft = totalTime;
    remember(app, *context, kSequences, s);
    // The stepper and the context's list both share ownership, so the caller may discard the
    // returned pointer.
    app.sequences().add(s);
    return s;
}

void stopSequence(App& app, const SequencePtr& sequence, bool skipComplete) {
    // A sequence that already ended (finished, stopped or disposed) has nothing left to call.
    if (!sequence || !sequence->active) return;
    // Cleared before the callback runs, so an onComplete that stops the same sequence again
    // returns at the check above instead of recursing.
    sequence->active = false;
    // Moved to a local because the next line empties the options; the local also keeps the
    // callback alive during its own call.
    auto onComplete = std::move(sequence->options.onComplete);
    sequence->options = {};
    if (!skipComplete && onComplete) onComplete();
    // During a walk this erases nothing: the entry is skipped by its flag and swept when the walk
    // ends.
    app.sequences().remove(sequence);
    // onComplete may have destroyed the context or disposed of its jobs. contextList() detects
    // both, and then nothing is touched.
    forgetInContext(sequence);
}

void disposeOfUnfinishedSequencesIn(App& app, JobContext* context) {
    disposeOf(app, context, kSequences);
}

// Each disposer makes its own null test, so a null context is logged three times and nothing ends.
void disposeOfUnfinishedJobsIn(App& app, JobContext* context) {
    disposeOfUnfinishedTimersIn(app, context);
    disposeOfUnfinishedTransitionsIn(app, context);
    disposeOfUnfinishedSequencesIn(app, context);
}

void SequenceStepper::remove(const SequencePtr& s) {
    // Erasing entry 1 while step() stands at index 1 would move entry 2 into its place, and the
    // next increment would skip it. Callers must have cleared the active flag, or the sweep will
    // keep the entry.
    if (walking_ == 0) std::erase(active_, s); // during a walk, inactive entries are dropped after it
}

// Counts flags and not the vector's length, since ended sequences can stay in it until a walk is
// over.
std::size_t SequenceStepper::size() const {
    return static_cast<std::size_t>(
        std::count_if(active_.begin(), active_.end(), [](const auto& s) { return s->active; }));
}

void SequenceStepper::step() {
    std::vector<SequencePtr> finished;
    {
        // Marks a walk as running until the block closes, so remove() and the cleanup below can
        // tell when erasing is allowed.
        const engine::WalkScope walk(walking_);
        // By index: a sequence started from a callback is appended and steps in this same walk.
        for (std::size_t i = 0; i < active_.size(); ++i) {
            // A copy, not a reference: a callback may start a sequence, and the append can
            // reallocate active_.
            const SequencePtr s = active_[i];
            if (!s->active) continue;
            if (s->contextAlive.expired()) { // its context is gone: end it quietly
                s->active = false;
                s->options = {};
                // Not added to `finished`, because there is no context list left to clean.
                continue;
            }
            // For a totalTime of 50 the values are 33.33334, 16.66668, 0.00002 and then below
            // zero, so the sequence ends on its fourth step, not its third.
            s->timeLeft -= kSequenceStepMs;
            // A totalTime of zero or less fails this test on the first step, so the division below
            // is not reached with a zero divisor.
            if (s->timeLeft > 0) {
                // The handler is copied because it may stop its own sequence, which empties the
                // options while the call is still running. In the example of 50, the third step
                // reports a percent of 0.9999996.
                if (auto onUpdate = s->options.onUpdate)
                    onUpdate({kSequenceStepMs, s->timeLeft, (s->totalTime - s->timeLeft) / s->totalTime});
                continue;
            }
            // The overshoot is cut off; the last update reports exactly 0 left and a percent of 1.
            s->timeLeft = 0;
            // Cleared before the handlers run, so stopSequence() called from either of them
            // returns at once and onComplete is not called a second time.
            s->active = false;
            auto onUpdate = std::move(s->options.onUpdate);
            auto onComplete = std::move(s->options.onComplete);
            s->options = {};
            if (onUpdate) onUpdate({kSequenceStepMs, 0, 1});
            if (onComplete) onComplete();
            finished.push_back(s);
        }
    }
    // A step() called from inside a callback leaves the sweep to the outer walk, whose index it
    // would upset. What it finished stays in the context's list until remember() prunes it or a
    // disposer takes the list.
    if (walking_ > 0) return;
    for (const auto& s : finished)
        forgetInContext(s);
    // Takes out the finished sequences together with those stopped or disposed of during the walk.
    std::erase_if(active_, [](const SequencePtr& s) { return !s->active; });
}

// [SECTION] Subscriptions

namespace {

// The variant must hold exactly the handler type of the stream: a listener made for key events and
// subscribed to "tap" throws here. A null listener ends in the same error.
template <class H> const H& handlerFor(const Listener& l, const std::string& eventName) {
    const H* h = l ? std::get_if<H>(l.get()) : nullptr;
    if (!h) throw engine::ProgrammingError("the listener does not take the events of \"" + eventName + "\"");
    return *h;
}

// One subscription being made: every call of its handler goes through the context's lifetime.
struct Subscription {
    // These are references, valid only while subscribe() runs; what has to last longer is copied
    // into the closure below.
    const engine::Lifetime& life;
    const Listener& listener;
    const std::string& eventName;

    // The handler is kept by the listener; the subscription holds the listener.
    template <class H> auto handler() const {
        // handlerFor() runs while the subscription is being made, so a mismatch throws out of
        // addEventListener() and not when an event arrives. The generic parameters let one wrapper
        // fit every handler type.
        return life.guard([l = listener, h = &handlerFor<H>(listener, eventName)](auto&&... args) {
            return (*h)(args...);
        });
    }
};

// The streams with subscriptions of their own; every other name is a named event. A stream without
// calls on objects is app-wide only.
struct Stream {
    std::string_view name;
    engine::ListenerId (*addAppWide)(engine::Runtime&, const Subscription&);
    void (*removeAppWide)(engine::Runtime&, engine::ListenerId);
    engine::ListenerId (*addOnObject)(engine::DisplayObject&, const Subscription&);
    // Set or null together with addOnObject. unsubscribe() calls it untested, because a record on
    // an object exists only after subscribe() has passed its test of addOnObject.
    void (*removeOnObject)(engine::DisplayObject&, engine::ListenerId);
};

using engine::DisplayObject;
using engine::ListenerId;
using engine::Runtime;

// Adding a name here turns it from a named event into a stream with its own handler type, so
// EventHandler listeners already using that name would start to throw.
const Stream kStreams[] = {
    {"touch",
     [](Runtime& rt, const Subscription& s) { return rt.addTouchListener(s.handler<TouchHandler>()); },
     [](Runtime& rt, ListenerId id) { rt.removeTouchListener(id); },
     [](DisplayObject& o, const Subscription& s) { return o.addTouchListener(s.handler<TouchHandler>()); },
     [](DisplayObject& o, ListenerId id) { o.removeTouchListener(id); }},
    {"tap",
     [](Runtime& rt, const Subscription& s) {
         return rt.touches().appTapListeners.add(s.handler<TapHandler>());
     },
     [](Runtime& rt, ListenerId id) { rt.touches().appTapListeners.remove(id); },
     [](DisplayObject& o, const Subscription& s) { return o.addTapListener(s.handler<TapHandler>()); },
     [](DisplayObject& o, ListenerId id) { o.removeTapListener(id); }},
    {"key", [](Runtime& rt, const Subscription& s) { return rt.addKeyListener(s.handler<KeyHandler>()); },
     [](Runtime& rt, ListenerId id) { rt.removeKeyListener(id); }, nullptr, nullptr},
    {"enterFrame",
     [](Runtime& rt, const Subscription& s) { return rt.addFrameListener(s.handler<FrameHandler>()); },
     [](Runtime& rt, ListenerId id) { rt.removeFrameListener(id); }, nullptr, nullptr},
    {"system",
     [](Runtime& rt, const Subscription& s) { return rt.addSystemListener(s.handler<SystemHandler>()); },
     [](Runtime& rt, ListenerId id) { rt.removeSystemListener(id); }, nullptr, nullptr},
    {"memoryWarning",
     [](Runtime& rt, const Subscription& s) {
         return rt.addMemoryWarningListener(s.handler<MemoryWarningHandler>());
     },
     [](Runtime& rt, ListenerId id) { rt.removeMemoryWarningListener(id); }, nullptr, nullptr},
};

// streamOf() returns this entry when no other matches, without comparing its name; the event's
// real name comes from the subscription.
const Stream kNamedEvents{"",
                          [](Runtime& rt, const Subscription& s) {
                              return rt.addEventListener(s.eventName, s.handler<EventHandler>());
                          },
                          [](Runtime& rt, ListenerId id) { rt.removeEventListener(id); },
                          [](DisplayObject& o, const Subscription& s) {
                              return o.addEventListener(s.eventName, s.handler<EventHandler>());
                          },
                          [](DisplayObject& o, ListenerId id) { o.removeEventListener(id); }};

const Stream& streamOf(const std::string& eventName) {
    for (const Stream& stream : kStreams)
        if (stream.name == eventName) return stream;
    // Matching is exact: "Tap" is not "tap", so it lands here, and a tap listener subscribed under
    // it throws in handlerFor().
    return kNamedEvents;
}

// Subscribes on the platform; every call goes through the context's lifetime.
ListenerId subscribe(App& app, const JobContext& context, const EventTarget& target, const std::string& name,
                     const Listener& l) {
    const Stream& stream = streamOf(name);
    const Subscription subscription{context.lifetime, l, name};
    if (target.isAppWide()) return stream.addAppWide(app.rt(), subscription);
    if (!stream.addOnObject) throw engine::ProgrammingError("\"" + name + "\" is an app-wide event");
    const engine::DisplayPtr object = target.object();
    // The caller still records the id 0, but unsubscribe() does not use it, since the object
    // cannot be locked again.
    if (!object) return 0; // already removed: there is nothing to hear
    return stream.addOnObject(*object, subscription);
}

void unsubscribe(App& app, const ListenerRecord& r) {
    // The same lookup as in subscribe(), so the id goes back to the stream that issued it.
    const Stream& stream = streamOf(r.eventName);
    if (r.object.isAppWide()) {
        stream.removeAppWide(app.rt(), r.id);
        return;
    }
    // An object that is gone took its listeners with it.
    if (const engine::DisplayPtr object = r.object.object()) stream.removeOnObject(*object, r.id);
}

} // namespace

void addEventListener(App& app, JobContext* context, const EventTarget& object, const std::string& eventName,
                      const Listener& listener) {
    LOG_FUNCTION;
    if (!context) throw engine::ProgrammingError("addEventListener needs a job context");
    if (!context->autoDisposedEventListeners) context->autoDisposedEventListeners.emplace();
    for (const auto& r : *context->autoDisposedEventListeners) {
        if (r.object == object && r.eventName == eventName && r.listener == listener) {
            PRINT(app, "Object already subscribed to event, skipping");
            return;
        }
    }
    // Subscribing comes before recording: if it throws, no record without a subscription is left.
    const engine::ListenerId id = subscribe(app, *context, object, eventName, listener);
    context->autoDisposedEventListeners->push_back({object, eventName, listener, id});
}

void removeEventListener(App& app, JobContext* context, const EventTarget& object,
                         const std::string& eventName, const Listener& listener) {
    if (!context || !context->autoDisposedEventListeners) return;
    auto& list = *context->autoDisposedEventListeners;
    // The listener is matched by handle, so a second listener() made from the same lambda finds
    // nothing to remove.
    auto it = std::find_if(list.begin(), list.end(), [&](const ListenerRecord& r) {
        return r.object == object && r.eventName == eventName && r.listener == listener;
    });
    if (it == list.end()) return;
    // Copied because the erase destroys the original. The list is already up to date when the
    // platform drops the subscription.
    const ListenerRecord record = *it;
    list.erase(it);
    unsubscribe(app, record);
}

void removeEventListenersIn(App& app, JobContext* context) {
    if (!context || !context->autoDisposedEventListeners) return;
    // Detached first, as in disposeOf(), so the list is not walked while other code can change it.
    auto records = std::move(*context->autoDisposedEventListeners);
    context->autoDisposedEventListeners.reset();
    for (const auto& r : records)
        unsubscribe(app, r);
}

} // namespace app
