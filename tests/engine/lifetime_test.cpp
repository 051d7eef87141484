// SPDX-License-Identifier: GPL-3.0-or-later
// What outlives its owner: a callback bound to a lifetime that has ended does nothing, a scoped
// listener leaves its list with its owner, and a listener that throws leaves its list as sound as
// one that returns.
#include "engine/lifetime.h"
#include "engine/listeners.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <utility>

namespace {

using engine::BoundCallback;
using engine::Lifetime;
using engine::ListenerList;
using engine::ScopedListener;

TEST(BoundCallback, RunsOnlyWhileItsLifetimeLasts) {
    int calls = 0;
    std::optional<Lifetime> owner(std::in_place);
    const BoundCallback<int> add(*owner, [&calls](int n) { calls += n; });
    add(2);
    EXPECT_EQ(calls, 2);
    owner.reset();
    add(3);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(BoundCallback<int>{}) << "an empty one is false, and calling it does nothing";
    BoundCallback<int>{}(1);
}

TEST(ScopedListener, RemovesItsListenerWhenItGoesAndMovesWithItsOwner) {
    ListenerList<> list;
    int calls = 0;
    std::optional<ScopedListener> kept;
    {
        ScopedListener first = list.addScoped([&calls] { return ++calls, false; });
        ScopedListener second = list.addScoped([&calls] { return calls += 10, false; });
        list.dispatchAll();
        EXPECT_EQ(calls, 11);
        kept = std::move(first);
    } // second goes here
    list.dispatchAll();
    EXPECT_EQ(calls, 12);
    EXPECT_EQ(list.size(), 1u);
    *kept = list.addScoped([] { return false; }); // the one it held is removed first
    EXPECT_EQ(list.size(), 1u);
    kept.reset();
    EXPECT_TRUE(list.empty());
}

TEST(ListenerList, AListenerThatThrowsLeavesTheListCompactingAgain) {
    ListenerList<> list;
    const engine::ListenerId other = list.add([] { return false; });
    list.add([&] {
        list.remove(other); // removed during the walk: kept as a hole until the walk is over
        throw std::runtime_error("a listener's fault");
        return false;
    });
    EXPECT_THROW(list.dispatchAll(), std::runtime_error);
    EXPECT_EQ(list.size(), 1u);
    const engine::ListenerId more = list.add([] { return false; });
    list.remove(more); // no walk under way now: the holes go
    EXPECT_EQ(list.held(), list.size());
}

} // namespace
