#include "app/frame/jobs.h"

#include "app/frame/app.h"
#include "app/frame/logger.h"
#include "engine/errors.h"

#include <algorithm>

namespace app {

bool EventTarget::operator==(const EventTarget& o) const {
    if (isAppWide_ || o.isAppWide_) return isAppWide_ == o.isAppWide_;
    return !object_.owner_before(o.object_) && !o.object_.owner_before(object_);
}

namespace {

void requireContext(const JobContext* context, const char* starter) {
    if (!context) throw engine::ProgrammingError(std::string(starter) + " needs a job context");
}

// Handles that have finished are dropped as new ones come, so that a context that lives for the
// whole run (a HUD piece) holds only what may still run.
template <class Handle, class Pending>
void remember(std::optional<std::vector<Handle>>& list, Handle handle, Pending pending) {
    if (!list) list.emplace();
    std::erase_if(*list, [&](const Handle& h) { return !pending(h); });
    list->push_back(handle);
}

} // namespace

// [SECTION] Timers and transitions

engine::TimerHandle startTimer(App& app, double delay, std::function<void()> callback,
                               std::optional<int> iterations, JobContext* context) {
    if (!callback) throw engine::ProgrammingError("NIL CALLBACK!!!");
    requireContext(context, "startTimer");
    const int count = !iterations ? 1 : std::max(*iterations, 0); // 0: until cancelled

    // A timer of a context that is gone does nothing, and a repeating one stops itself.
    auto handle = std::make_shared<engine::TimerHandle>();
    auto fn = [&rt = app.rt(), alive = context->lifetime.watch(), handle, callback = std::move(callback)] {
        if (alive.expired()) {
            rt.cancelTimer(*handle);
            return;
        }
        callback();
    };
    *handle = app.rt().startTimer(delay, std::move(fn), count);
    remember(context->autoDisposedTimers, *handle,
             [&timers = app.rt().timers()](engine::TimerHandle h) { return timers.pending(h); });
    return *handle;
}

void disposeOfUnfinishedTimersIn(App& app, JobContext* context) {
    LOG_FUNCTION;
    if (!context) {
        PRINT(app, "Trying to dispose the timers in a nil context!!!!!");
        return;
    }
    if (!context->autoDisposedTimers) return;
    auto timers = std::move(*context->autoDisposedTimers);
    context->autoDisposedTimers.reset();
    for (const auto& t : timers)
        app.rt().cancelTimer(t);
}

engine::TransitionHandle startTransition(App& app, const engine::DisplayPtr& object, Transition params,
                                         JobContext* context) {
    requireContext(context, "startTransition");
    engine::TransitionParams p;
    for (const auto& [name, value] : params.to)
        p.to.emplace_back(engine::propFromName(name), value);
    p.time = params.time;
    p.delay = params.delay;
    p.easing = params.transition ? params.transition : engine::easing::linear;
    p.onComplete = std::move(params.onComplete);
    if (p.onComplete) p.onComplete = context->lifetime.guard(std::move(p.onComplete));
    const engine::TransitionHandle h = app.rt().transitionTo(object, std::move(p));
    remember(context->autoDisposedTransitions, h,
             [&transitions = app.rt().transitions()](engine::TransitionHandle t) {
                 return transitions.pending(t);
             });
    return h;
}

void disposeOfUnfinishedTransitionsIn(App& app, JobContext* context) {
    LOG_FUNCTION;
    if (!context) {
        PRINT(app, "Trying to dispose the transitions in a nil context!!!!!");
        return;
    }
    if (!context->autoDisposedTransitions) return;
    auto transitions = std::move(*context->autoDisposedTransitions);
    context->autoDisposedTransitions.reset();
    for (const auto& t : transitions)
        app.rt().cancelTransition(t);
}

// [SECTION] Sequences

namespace {

// The context's list, while the context is there and still has one.
std::vector<SequencePtr>* contextList(const Sequence& s) {
    if (s.contextAlive.expired() || !s.context->autoDisposedSequences) return nullptr;
    return &*s.context->autoDisposedSequences;
}

void forgetInContext(const SequencePtr& s) {
    if (auto* list = contextList(*s)) std::erase(*list, s);
}

// Ends a sequence without a callback; its handlers are dropped with whatever they hold.
void deactivate(App& app, const SequencePtr& s) {
    s->active = false;
    s->options = {};
    app.sequences().remove(s);
}

} // namespace

SequencePtr startSequence(App& app, double totalTime, SequenceOptions options, JobContext* context) {
    requireContext(context, "startSequence");
    auto s = std::make_shared<Sequence>();
    if (options.onUpdate) options.onUpdate = context->lifetime.guard(std::move(options.onUpdate));
    if (options.onComplete) options.onComplete = context->lifetime.guard(std::move(options.onComplete));
    s->context = context;
    s->contextAlive = context->lifetime.watch();
    if (!context->autoDisposedSequences) context->autoDisposedSequences.emplace();
    context->autoDisposedSequences->push_back(s);
    s->options = std::move(options);
    s->totalTime = totalTime;
    s->timeLeft = totalTime;
    app.sequences().add(s);
    return s;
}

void stopSequence(App& app, const SequencePtr& sequence, bool skipComplete) {
    // A sequence that already ended (finished, stopped or disposed) has nothing left to call.
    if (!sequence || !sequence->active) return;
    sequence->active = false;
    auto onComplete = std::move(sequence->options.onComplete);
    sequence->options = {};
    if (!skipComplete && onComplete) onComplete();
    app.sequences().remove(sequence);
    forgetInContext(sequence);
}

void disposeOfUnfinishedSequencesIn(App& app, JobContext* context) {
    LOG_FUNCTION;
    if (!context) {
        PRINT(app, "Trying to dispose the sequences in a nil context!!!!!");
        return;
    }
    if (!context->autoDisposedSequences) return;
    auto sequences = std::move(*context->autoDisposedSequences);
    context->autoDisposedSequences.reset();
    for (const auto& s : sequences)
        deactivate(app, s);
}

void disposeOfUnfinishedJobsIn(App& app, JobContext* context) {
    disposeOfUnfinishedTimersIn(app, context);
    disposeOfUnfinishedTransitionsIn(app, context);
    disposeOfUnfinishedSequencesIn(app, context);
}

void SequenceStepper::remove(const SequencePtr& s) {
    if (walking_ == 0) std::erase(active_, s); // during a walk, inactive entries are dropped after it
}

std::size_t SequenceStepper::size() const {
    return static_cast<std::size_t>(
        std::count_if(active_.begin(), active_.end(), [](const auto& s) { return s->active; }));
}

void SequenceStepper::step() {
    ++walking_;
    std::vector<SequencePtr> finished;
    // By index: a sequence started from a callback is appended and steps in this same walk.
    for (std::size_t i = 0; i < active_.size(); ++i) {
        const SequencePtr s = active_[i];
        if (!s->active) continue;
        if (s->contextAlive.expired()) { // its context is gone: end it quietly
            s->active = false;
            s->options = {};
            continue;
        }
        s->timeLeft -= kSequenceStepMs;
        if (s->timeLeft > 0) {
            if (auto onUpdate = s->options.onUpdate)
                onUpdate({kSequenceStepMs, s->timeLeft, (s->totalTime - s->timeLeft) / s->totalTime});
            continue;
        }
        s->timeLeft = 0;
        s->active = false;
        auto onUpdate = std::move(s->options.onUpdate);
        auto onComplete = std::move(s->options.onComplete);
        s->options = {};
        if (onUpdate) onUpdate({kSequenceStepMs, 0, 1});
        if (onComplete) onComplete();
        finished.push_back(s);
    }
    --walking_;
    if (walking_ > 0) return;
    for (const auto& s : finished)
        forgetInContext(s);
    std::erase_if(active_, [](const SequencePtr& s) { return !s->active; });
}

// [SECTION] Subscriptions

namespace {

template <class H> const H& handlerFor(const Listener& l, const std::string& eventName) {
    const H* h = l ? std::get_if<H>(l.get()) : nullptr;
    if (!h) throw engine::ProgrammingError("the listener does not take the events of \"" + eventName + "\"");
    return *h;
}

bool appWideOnly(const std::string& n) {
    return n == "key" || n == "enterFrame" || n == "system" || n == "memoryWarning";
}

// Subscribes on the platform; every call goes through the context's lifetime.
engine::ListenerId subscribe(App& app, const JobContext& context, const EventTarget& target,
                             const std::string& name, const Listener& l) {
    engine::Runtime& rt = app.rt();
    const engine::Lifetime& life = context.lifetime;
    // The handler is kept by the listener; the subscription holds the listener.
    auto with = [&](auto tag) {
        using H = decltype(tag);
        return life.guard([l, h = &handlerFor<H>(l, name)](auto&&... args) { return (*h)(args...); });
    };
    if (target.isAppWide()) {
        if (name == "touch") return rt.addTouchListener(with(TouchHandler{}));
        if (name == "tap") return rt.touches().appTapListeners.add(with(TapHandler{}));
        if (name == "key") return rt.addKeyListener(with(KeyHandler{}));
        if (name == "enterFrame") return rt.addFrameListener(with(FrameHandler{}));
        if (name == "system") return rt.addSystemListener(with(SystemHandler{}));
        if (name == "memoryWarning") return rt.addMemoryWarningListener(with(MemoryWarningHandler{}));
        return rt.addEventListener(name, with(EventHandler{}));
    }
    if (appWideOnly(name)) throw engine::ProgrammingError("\"" + name + "\" is an app-wide event");
    const engine::DisplayPtr object = target.object();
    if (!object) return 0; // already removed: there is nothing to hear
    if (name == "touch") return object->addTouchListener(with(TouchHandler{}));
    if (name == "tap") return object->addTapListener(with(TapHandler{}));
    return object->addEventListener(name, with(EventHandler{}));
}

void unsubscribe(App& app, const ListenerRecord& r) {
    engine::Runtime& rt = app.rt();
    const std::string& n = r.eventName;
    if (r.object.isAppWide()) {
        if (n == "touch")
            rt.removeTouchListener(r.id);
        else if (n == "tap")
            rt.touches().appTapListeners.remove(r.id);
        else if (n == "key")
            rt.removeKeyListener(r.id);
        else if (n == "enterFrame")
            rt.removeFrameListener(r.id);
        else if (n == "system")
            rt.removeSystemListener(r.id);
        else if (n == "memoryWarning")
            rt.removeMemoryWarningListener(r.id);
        else
            rt.removeEventListener(r.id);
        return;
    }
    const engine::DisplayPtr object = r.object.object();
    if (!object) return; // its listeners went with it
    if (n == "touch")
        object->removeTouchListener(r.id);
    else if (n == "tap")
        object->removeTapListener(r.id);
    else
        object->removeEventListener(r.id);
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
    const engine::ListenerId id = subscribe(app, *context, object, eventName, listener);
    context->autoDisposedEventListeners->push_back({object, eventName, listener, id});
}

void removeEventListener(App& app, JobContext* context, const EventTarget& object,
                         const std::string& eventName, const Listener& listener) {
    if (!context || !context->autoDisposedEventListeners) return;
    auto& list = *context->autoDisposedEventListeners;
    auto it = std::find_if(list.begin(), list.end(), [&](const ListenerRecord& r) {
        return r.object == object && r.eventName == eventName && r.listener == listener;
    });
    if (it == list.end()) return;
    const ListenerRecord record = *it;
    list.erase(it);
    unsubscribe(app, record);
}

void removeEventListenersIn(App& app, JobContext* context) {
    if (!context || !context->autoDisposedEventListeners) return;
    auto records = std::move(*context->autoDisposedEventListeners);
    context->autoDisposedEventListeners.reset();
    for (const auto& r : records)
        unsubscribe(app, r);
}

} // namespace app
