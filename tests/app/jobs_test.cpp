// SPDX-License-Identifier: GPL-3.0-or-later
// Jobs: timers, transitions, frame sequences and subscriptions on a job context, and their end.
#include "app/frame/jobs.h"
#include "engine/errors.h"
#include "tests/app/app_fixture.h"

#include <gtest/gtest.h>

using namespace app;
using app_testing::AppRun;

namespace {

// Records what one sequence reports, so a test can check the number of steps, their contents and
// the order of the last update and the completion.
struct Steps {
    std::vector<SequenceStep> updates;
    int completes = 0;
    // Stays -1 while no completion has come. A second completion would overwrite it, which is why
    // completes is checked as well.
    int updatesBeforeComplete = -1;

    // Both callbacks capture this, so the Steps object has to stay in place and outlive the
    // sequence it is handed to.
    SequenceOptions options() {
        return {[this](const SequenceStep& s) { updates.push_back(s); },
                [this] {
                    ++completes;
                    // Taken at the moment of completion. If completion came ahead of the final
                    // update, this would be one less than the number of updates in the end.
                    updatesBeforeComplete = static_cast<int>(updates.size());
                }};
    }
};

} // namespace

// Checks the step count, the clamped last step and the single completion for ordinary, zero,
// negative and one-step durations.
TEST(Sequences, StepByAFixedTimeAndFinishOnTheStepThatReachesZero) {
    // Each step takes 16.66666 ms off, and the step that brings the rest to zero or below is the
    // last. For 20 ms the first leaves 3.33334 and the second ends it, hence 2. A duration of 0 or
    // -5 still gets one step, so a sequence reports at least one update before it completes.
    struct Case {
        double totalTime;
        int ticks;
    } cases[] = {{300, 19}, {0, 1}, {-5, 1}, {kSequenceStepMs, 1}, {20, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.totalTime);
        AppRun run;
        Steps steps;
        JobContext context;
        startSequence(run.app(), c.totalTime, steps.options(), &context);
        EXPECT_TRUE(steps.updates.empty()); // the first step comes with the next frame
        // The five frames beyond the expected end would reveal a surplus update or a second
        // completion.
        run.frames(c.ticks + 5);
        // Has to be an ASSERT: the calls to back() below are undefined on an empty vector.
        ASSERT_EQ(steps.updates.size(), static_cast<std::size_t>(c.ticks));
        EXPECT_EQ(steps.completes, 1);
        EXPECT_EQ(steps.updatesBeforeComplete, c.ticks);
        // The step is fixed rather than measured, and the last one is not shortened either: with
        // 3.33334 ms left, dt is still the full 16.66666.
        for (const auto& s : steps.updates)
            EXPECT_EQ(s.dt, 16.66666);
        // Exactly 0, although 20 ms less two steps would be -13.33332: the remainder is clamped.
        // The percent is likewise exactly 1, even for a total of 0, where a plain division would
        // give no number.
        EXPECT_EQ(steps.updates.back().timeLeft, 0);
        EXPECT_EQ(steps.updates.back().percent, 1);
        // A sequence that ends by itself leaves the context's list in place but empty. Disposal,
        // in contrast, resets the list itself.
        EXPECT_TRUE(context.autoDisposedSequences && context.autoDisposedSequences->empty());
        EXPECT_EQ(run.app().sequences().size(), 0u);
    }
}

// Pins down why 300 ms takes 19 steps and not 18. The step constant is slightly under a sixtieth
// of a second, so rounding it up would change the count.
TEST(Sequences, TheEighteenthStepOfThreeHundredMillisecondsIsJustShortOfTheEnd) {
    AppRun run;
    Steps steps;
    JobContext context;
    startSequence(run.app(), 300, steps.options(), &context);
    run.frames(19);
    ASSERT_EQ(steps.updates.size(), 19u);
    const SequenceStep& s18 = steps.updates[17];
    // 18 * 16.66666 = 299.99988, which leaves 0.00012 of the 300 ms. The tolerance only covers the
    // error of repeated floating-point subtraction.
    EXPECT_NEAR(s18.timeLeft, 0.00012, 1e-9);
    EXPECT_LT(s18.percent, 1);
    // percent is the share already elapsed, from 0 to 1, and counts the current step: the first
    // update reports about 0.0556, not 0.
    EXPECT_NEAR(steps.updates[0].percent, 16.66666 / 300, 1e-12);
}

// Stopping early gives no final update with percent 1, so a completion callback can't rely on
// having seen one. The skip flag decides whether completion is called at all.
TEST(Sequences, StopEndsASequenceWithoutUpdatesAndCompletesItUnlessSkipped) {
    for (bool skip : {false, true}) {
        AppRun run;
        Steps steps;
        JobContext context;
        SequencePtr s = startSequence(run.app(), 300, steps.options(), &context);
        run.frames(3);
        stopSequence(run.app(), s, skip);
        stopSequence(run.app(), s, skip); // already ended: nothing more to call
        // A null sequence is accepted and does nothing, so callers may stop a handle they never
        // filled.
        stopSequence(run.app(), nullptr);
        // Thirty more frames exceed the 19 steps the sequence would have needed, so one that was
        // still alive would show up in the counts.
        run.frames(30);
        EXPECT_EQ(steps.updates.size(), 3u);
        EXPECT_EQ(steps.completes, skip ? 0 : 1);
        EXPECT_TRUE(context.autoDisposedSequences->empty());
    }
}

// Callbacks may change the set of sequences while it is being walked: one is added in the first
// step, and one disposes of its own context in the third.
TEST(Sequences, OneStartedOrDisposedFromACallbackIsHandledInTheSameWalk) {
    AppRun run;
    // Two contexts, so that disposing of the first leaves the sequence started from its callback
    // running.
    JobContext first, second;
    int secondUpdates = 0, firstUpdates = 0;
    startSequence(
        run.app(), 1000,
        {[&](const SequenceStep&) {
             // Only the first update starts the other sequence. Both last 1000 ms, far longer than
             // the six frames run here, so neither ends by itself.
             if (++firstUpdates == 1)
                 startSequence(run.app(), 1000, {[&](const SequenceStep&) { ++secondUpdates; }, {}}, &second);
             if (firstUpdates == 3) disposeOfUnfinishedJobsIn(run.app(), &first); // its own context
         },
         {}},
        &first);
    run.frames(1);
    EXPECT_EQ(secondUpdates, 1); // stepped in the walk that started it
    run.frames(5);
    // The update that disposes of the context is the last: six frames are walked, but the count
    // stops at 3.
    EXPECT_EQ(firstUpdates, 3);
    // One step in the walk that started it and five in the later ones. If new sequences waited for
    // the next frame, this would be 5.
    EXPECT_EQ(secondUpdates, 6);
    EXPECT_FALSE(first.autoDisposedSequences);
}

// Covers the iteration argument: a positive count is a limit, no value means once, and zero or a
// negative number repeats until disposal.
TEST(Timers, RunTheirIterationsDelayApartOrUntilDisposed) {
    // At 500 ms apart, 2600 ms has room for calls at 500, 1000, 1500, 2000 and 2500. The unlimited
    // timers therefore make 5, while a limit of 3 stops after 1500.
    struct Case {
        std::optional<int> iterations;
        int callsIn2600ms;
    } cases[] = {{3, 3}, {std::nullopt, 1}, {1, 1}, {0, 5}, {-1, 5}};
    for (const Case& c : cases) {
        // 99 merely labels the case without a value in the failure output; it is never passed to
        // startTimer.
        SCOPED_TRACE(c.iterations ? *c.iterations : 99);
        AppRun run;
        JobContext context;
        std::vector<double> at;
        startTimer(
            run.app(), 500, [&] { at.push_back(run.rt().now()); }, c.iterations, &context);
        const double start = run.rt().now();
        run.advance(2600);
        ASSERT_EQ(at.size(), static_cast<std::size_t>(c.callsIn2600ms));
        // Measuring each call from the common start, not from the call before it, keeps lateness
        // from adding up: the fifth must also lie within 17 ms of 2500.
        for (std::size_t i = 0; i < at.size(); ++i)
            EXPECT_NEAR(at[i] - start, 500.0 * (i + 1), 17); // clock time, a frame's leeway
        disposeOfUnfinishedTimersIn(run.app(), &context);
        EXPECT_FALSE(context.autoDisposedTimers);
        // Long enough for four more calls, so the unlimited timers show that disposal really ended
        // them.
        run.advance(2000);
        EXPECT_EQ(at.size(), static_cast<std::size_t>(c.callsIn2600ms));
    }
}

// The callback is checked before anything is registered: neither the runtime's timers nor the
// context's list is touched when the call throws.
TEST(Timers, ATimerWithoutCallbackIsAProgrammingError) {
    AppRun run;
    JobContext context;
    const std::size_t before = run.rt().timers().size();
    try {
        startTimer(run.app(), 100, nullptr, 1, &context);
        FAIL() << "no error";
    } catch (const engine::ProgrammingError& e) {
        EXPECT_STREQ(e.what(), "NIL CALLBACK!!!");
    }
    EXPECT_EQ(run.rt().timers().size(), before);
    EXPECT_FALSE(context.autoDisposedTimers);
}

// A long-lived context must not grow with every job it has ever started, so records of finished
// timers and transitions have to be dropped without any disposal.
TEST(Jobs, AContextForTheWholeRunHoldsOnlyTheTimersAndTransitionsThatMayStillRun) {
    AppRun run;
    JobContext hudPiece; // never disposed, like a HUD piece
    auto box = run.rt().newRect(0, 0, 10, 10);
    int fired = 0, completed = 0;
    for (int i = 0; i < 50; ++i) {
        startTimer(
            run.app(), 10, [&] { ++fired; }, 1, &hudPiece);
        startTransition(run.app(), box, {.to = {{"x", i}}, .time = 10, .onComplete = [&] { ++completed; }},
                        &hudPiece);
        // Two frames outlast the 10 ms of both jobs, so each round's pair has finished before the
        // next round starts.
        run.frames(2);
    }
    EXPECT_EQ(fired, 50);
    EXPECT_EQ(completed, 50);
    // One record may remain, since that of the last finished job need not be gone yet. Without any
    // dropping there would be 50.
    EXPECT_LE(hudPiece.autoDisposedTimers->size(), 1u);
    EXPECT_LE(hudPiece.autoDisposedTransitions->size(), 1u);
    // What is pending stays, and is still ended by the disposers.
    startTimer(
        run.app(), 500, [&] { ++fired; }, 0, &hudPiece);
    startTimer(
        run.app(), 10, [&] { ++fired; }, 1, &hudPiece);
    // Disposal comes before either new timer is due, including the repeating one, so fired stays
    // at 50 through the next 2000 ms.
    disposeOfUnfinishedJobsIn(run.app(), &hudPiece);
    run.advance(2000);
    EXPECT_EQ(fired, 50);
}

// The context is required by all three starters, and the check comes before registration, so a
// failed start leaves no job behind that nobody could dispose of.
TEST(Jobs, AJobWithoutAContextIsAProgrammingErrorAndStartsNothing) {
    AppRun run;
    auto box = run.rt().newRect(0, 0, 10, 10);
    int calls = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> starts = {
        {"startTimer",
         [&] {
             startTimer(
                 run.app(), 100, [&] { ++calls; }, 1, nullptr);
         }},
        {"startTransition",
         [&] {
             startTransition(run.app(), box, {.to = {{"x", 5}}, .onComplete = [&] { ++calls; }}, nullptr);
         }},
        {"startSequence",
         [&] {
             startSequence(run.app(), 100, {{}, [&] { ++calls; }}, nullptr);
         }},
    };
    for (const auto& [name, start] : starts) {
        SCOPED_TRACE(name);
        // Counts are compared with those just before the call, so jobs the app itself may have
        // running don't matter.
        const std::size_t timers = run.rt().timers().size(), transitions = run.rt().transitions().size(),
                          sequences = run.app().sequences().size();
        try {
            start();
            FAIL() << "no error";
        } catch (const engine::ProgrammingError& e) {
            // The message begins with the starter's own name, so the names in the table are part
            // of the expectation and not mere labels.
            EXPECT_EQ(e.what(), std::string(name) + " needs a job context");
        }
        EXPECT_EQ(run.rt().timers().size(), timers);
        EXPECT_EQ(run.rt().transitions().size(), transitions);
        EXPECT_EQ(run.app().sequences().size(), sequences);
    }
    // Ten times the 100 ms given to the timer and the sequence, so a job started in spite of the
    // error would have called back by now.
    run.advance(1000);
    EXPECT_EQ(calls, 0);
}

// The three job disposers log a null context and return. Removing listeners from a null context is
// silent, and so is disposing of a context that never held a job.
TEST(Jobs, DisposingANilContextLogsOnceAndDoesNothingElse) {
    struct Case {
        void (*dispose)(App&, JobContext*);
        const char* text;
    } cases[] = {
        {disposeOfUnfinishedTimersIn, "Trying to dispose the timers in a nil context!!!!!"},
        {disposeOfUnfinishedTransitionsIn, "Trying to dispose the transitions in a nil context!!!!!"},
        {disposeOfUnfinishedSequencesIn, "Trying to dispose the sequences in a nil context!!!!!"},
    };
    for (const Case& c : cases) {
        AppRun run;
        // Drops what the start of the app logged, so the single line counted below can only come
        // from the disposer.
        run.clearTrace();
        c.dispose(run.app(), nullptr);
        ASSERT_EQ(run.logs().size(), 1u);
        EXPECT_TRUE(run.logs()[0].ends_with(std::string("\t") + c.text + "\t")) << run.logs()[0];
    }
    AppRun run;
    run.clearTrace();
    removeEventListenersIn(run.app(), nullptr);
    JobContext empty;
    disposeOfUnfinishedJobsIn(run.app(), &empty);
    EXPECT_TRUE(run.logs().empty());
}

// Disposal is not completion: unlike stopSequence without its skip flag, it ends a sequence
// without calling the completion callback.
TEST(Jobs, AfterDisposalNoTimerFiresNoTransitionCompletesAndNoSequenceUpdates) {
    AppRun run;
    JobContext context;
    auto box = run.rt().newRect(0, 0, 10, 10);
    int fired = 0, completed = 0, updates = 0;
    startTimer(
        run.app(), 200, [&] { ++fired; }, 0, &context);
    startTransition(run.app(), box, {.to = {{"x", 100}}, .time = 300, .onComplete = [&] { ++completed; }},
                    &context);
    startSequence(run.app(), 300, {[&](const SequenceStep&) { ++updates; }, [&] { ++completed; }}, &context);
    // At 100 ms all three jobs are pending: the timer is first due at 200, and the transition and
    // the sequence end at 300.
    run.advance(100);
    const int updatesThen = updates;
    disposeOfUnfinishedJobsIn(run.app(), &context);
    run.advance(1000);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(updates, updatesThen);
    EXPECT_LT(box->x, 100); // the tween stopped where it was
    // The lists are reset, not just emptied, so a disposed context looks like one that was never
    // used.
    EXPECT_FALSE(context.autoDisposedTimers || context.autoDisposedTransitions ||
                 context.autoDisposedSequences);
}

// Destroying a context is enough to silence its jobs and listeners. The callbacks must not run
// afterwards, since they may refer to things that went with their owner.
TEST(Jobs, NothingOfAContextRunsOnceItIsGoneEvenUndisposed) {
    AppRun run;
    run.frames(1);
    auto context = std::make_unique<JobContext>();
    auto box = run.rt().newRect(0, 0, 10, 10);
    int calls = 0;
    const std::size_t timersBefore = run.rt().timers().size();
    startTimer(
        run.app(), 50, [&] { ++calls; }, 0, context.get());
    startTransition(run.app(), box, {.to = {{"alpha", 0}}, .time = 300, .onComplete = [&] { ++calls; }},
                    context.get());
    startSequence(run.app(), 300, {[&](const SequenceStep&) { ++calls; }, [&] { ++calls; }}, context.get());
    addEventListener(run.app(), context.get(), appWide, "ping",
                     listener([&](const engine::Event&) { ++calls; }));
    // Destroyed without any disposer, while the box and the counter live on: a callback that still
    // ran would be counted instead of crashing the test.
    context.reset();
    run.advance(1000);
    run.rt().dispatchEvent({"ping"});
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(run.rt().timers().size(), timersBefore); // the repeating timer ended itself
    EXPECT_EQ(run.app().sequences().size(), 0u);
}

// Removing the target ends its transition without completion, so code waiting for onComplete is
// not called once the object has gone.
TEST(Jobs, ATransitionOnARemovedObjectEndsQuietly) {
    AppRun run;
    JobContext context;
    int completed = 0;
    {
        // The inner scope also drops the test's own handle, so the rest of the run goes on without
        // it.
        auto box = run.rt().newRect(0, 0, 10, 10);
        startTransition(run.app(), box, {.to = {{"x", 50}}, .time = 200, .onComplete = [&] { ++completed; }},
                        &context);
        run.frames(2);
        box->removeSelf();
    }
    run.advance(500);
    EXPECT_EQ(completed, 0);
}

// A repeated subscription is recognised by the same target, event name and listener. Without that,
// one event would call the listener twice.
TEST(Listeners, TheSameSubscriptionTwiceIsLoggedAndKeptOnce) {
    AppRun run;
    auto box = run.rt().newRect(0, 0, 10, 10);
    const EventTarget targets[] = {appWide, box};
    for (const EventTarget& target : targets) {
        run.clearTrace();
        JobContext context;
        int calls = 0;
        Listener onPing = listener([&](const engine::Event&) { ++calls; });
        addEventListener(run.app(), &context, target, "ping", onPing);
        addEventListener(run.app(), &context, target, "ping", onPing);
        // The event has to be sent where the listener was added: through the runtime for an
        // app-wide target, on the box otherwise.
        auto ping = [&] {
            if (target.isAppWide())
                run.rt().dispatchEvent({"ping"});
            else
                box->dispatchEvent({"ping"});
        };
        ping();
        EXPECT_EQ(calls, 1);
        ASSERT_EQ(run.logs().size(), 1u);
        EXPECT_TRUE(run.logs()[0].ends_with("\tObject already subscribed to event, skipping\t"));
        EXPECT_EQ(context.autoDisposedEventListeners->size(), 1u);
        removeEventListenersIn(run.app(), &context);
        EXPECT_FALSE(context.autoDisposedEventListeners);
        ping();
        EXPECT_EQ(calls, 1);
    }
}

// Listeners of different events on one object are independent, and removal needs the matching
// event name as well as the listener.
TEST(Listeners, RemovingTheTapListenerLeavesTheTouchListener) {
    AppRun run;
    JobContext context;
    auto button = run.rt().newRect(240, 160, 100, 100);
    int touches = 0, taps = 0;
    Listener onTouch = listener([&](engine::TouchEvent&) { ++touches; });
    Listener onTap = listener([&](engine::TapEvent&) { return ++taps > 0; });
    addEventListener(run.app(), &context, button, "touch", onTouch);
    addEventListener(run.app(), &context, button, "tap", onTap);
    run.tap(240, 160);
    // One tap gives two touch events, so touches rises by 2 while taps rises by 1.
    EXPECT_EQ(touches, 2);
    EXPECT_EQ(taps, 1);

    removeEventListener(run.app(), &context, button, "tap", onTap);
    removeEventListener(run.app(), &context, button, "tap", onTouch); // no such record: nothing happens
    run.tap(240, 160);
    EXPECT_EQ(touches, 4);
    EXPECT_EQ(taps, 1);
    ASSERT_EQ(context.autoDisposedEventListeners->size(), 1u);
    EXPECT_EQ(context.autoDisposedEventListeners->front().eventName, "touch");
}

// A listener carries the event type it was made with, and a mismatch with the stream is refused on
// subscription rather than when the event arrives.
TEST(Listeners, AListenerServesOnlyTheStreamItWasMadeFor) {
    AppRun run;
    JobContext context;
    auto box = run.rt().newRect(0, 0, 10, 10);
    Listener onEvent = listener([](const engine::Event&) {});
    Listener onFrame = listener([](const engine::FrameEvent&) {});
    EXPECT_THROW(addEventListener(run.app(), &context, box, "touch", onEvent), engine::ProgrammingError);
    // Here the type fits and the target is wrong: the same listener is accepted app-wide below.
    EXPECT_THROW(addEventListener(run.app(), &context, box, "enterFrame", onFrame), engine::ProgrammingError);
    EXPECT_THROW(addEventListener(run.app(), nullptr, appWide, "ping", onEvent), engine::ProgrammingError);
    addEventListener(run.app(), &context, appWide, "enterFrame", onFrame);
    // Only the valid subscription is recorded; the three refused ones left nothing in the context.
    EXPECT_EQ(context.autoDisposedEventListeners->size(), 1u);
}

// Runs the same check on each stream: it is heard while subscribed, and the same trigger is silent
// after removal.
TEST(Listeners, EveryAppWideStreamHearsUntilItsContextRemovesItsListeners) {
    // make takes the counter by reference because the listener keeps that reference, so the
    // counter has to outlive the subscription.
    struct Case {
        const char* name;
        std::function<Listener(int&)> make;
        std::function<void(AppRun&)> trigger;
    };
    const std::vector<Case> cases = {
        {"touch", [](int& n) { return listener([&n](engine::TouchEvent&) { ++n; }); },
         [](AppRun& run) { run.tap(10, 10); }},
        {"tap", [](int& n) { return listener([&n](engine::TapEvent&) { ++n; }); },
         [](AppRun& run) { run.tap(10, 10); }},
        {"key", [](int& n) { return listener([&n](const engine::KeyEvent&) { ++n; }); },
         [](AppRun& run) {
             run.rt().inject(engine::KeyInput{{.keyName = "back", .phase = "down"}});
             run.frames(1);
         }},
        {"enterFrame", [](int& n) { return listener([&n](const engine::FrameEvent&) { ++n; }); },
         [](AppRun& run) { run.frames(1); }},
        {"system", [](int& n) { return listener([&n](const engine::SystemEvent&) { ++n; }); },
         [](AppRun& run) {
             run.rt().inject(engine::SystemInput{{.type = "applicationSuspend"}});
             run.frames(1);
         }},
        {"memoryWarning", [](int& n) { return listener([&n] { ++n; }); },
         [](AppRun& run) {
             testing_support::injectLowMemory(run.rt());
             run.frames(1);
         }},
        {"ping", [](int& n) { return listener([&n](const engine::Event&) { ++n; }); },
         [](AppRun& run) { run.rt().dispatchEvent({"ping"}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppRun run;
        run.frames(2);
        JobContext context;
        int heard = 0;
        addEventListener(run.app(), &context, appWide, c.name, c.make(heard));
        c.trigger(run);
        // Only more than zero is asked for, since a trigger may give several events: one tap is
        // two touches.
        EXPECT_GT(heard, 0);
        removeEventListenersIn(run.app(), &context);
        const int before = heard;
        c.trigger(run);
        EXPECT_EQ(heard, before);
    }
}

// Each listener has the right type for its stream and the context is valid, so the object as
// target is what causes the error.
TEST(Listeners, TheAppWideOnlyStreamsCannotBeHeardOnAnObject) {
    AppRun run;
    JobContext context;
    auto box = run.rt().newRect(0, 0, 10, 10);
    const std::vector<std::pair<const char*, Listener>> cases = {
        {"key", listener([](const engine::KeyEvent&) {})},
        {"enterFrame", listener([](const engine::FrameEvent&) {})},
        {"system", listener([](const engine::SystemEvent&) {})},
        {"memoryWarning", listener([] {})},
    };
    for (const auto& [name, l] : cases) {
        try {
            addEventListener(run.app(), &context, box, name, l);
            // ADD_FAILURE lets the loop go on to the remaining streams, where FAIL would leave the
            // test at the first one.
            ADD_FAILURE() << name << ": no error";
        } catch (const engine::ProgrammingError& e) {
            EXPECT_EQ(e.what(), "\"" + std::string(name) + "\" is an app-wide event");
        }
    }
}
