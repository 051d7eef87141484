// SPDX-License-Identifier: GPL-3.0-or-later
// An ordered list of callbacks that tolerates changes from inside its own dispatch: a listener
// added during a dispatch is first called by the next one; a listener removed during a dispatch
// is not called afterwards. A listener that throws leaves the list as sound as one that returns.
// ScopedListener ends a subscription with its owner.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace engine {

using ListenerId = std::uint64_t;

// Counts a walk over a list for as long as it lasts, however it ends: a callback that throws must
// not leave the count raised, or the list would never drop its removed entries again.
class WalkScope {
public:
    explicit WalkScope(int& depth) : depth_(depth) { ++depth_; }
    ~WalkScope() { --depth_; }
    WalkScope(const WalkScope&) = delete;
    WalkScope& operator=(const WalkScope&) = delete;

private:
    int& depth_;
};

// A subscription that ends with its owner: the listener is removed when the handle is destroyed or
// reset, so that an owner cannot forget it. Movable, not copyable; whatever it was made on must
// outlive it.
class ScopedListener {
public:
    using Remove = std::function<void(ListenerId)>;

    ScopedListener() = default;
    ScopedListener(ListenerId id, Remove remove) : id_(id), remove_(std::move(remove)) {}
    ScopedListener(ScopedListener&& o) noexcept : id_(o.id_), remove_(std::exchange(o.remove_, {})) {}
    ScopedListener& operator=(ScopedListener&& o) noexcept {
        if (this != &o) {
            reset();
            id_ = o.id_;
            remove_ = std::exchange(o.remove_, {});
        }
        return *this;
    }
    ScopedListener(const ScopedListener&) = delete;
    ScopedListener& operator=(const ScopedListener&) = delete;
    ~ScopedListener() { reset(); }

    void reset() {
        if (remove_) std::exchange(remove_, {})(id_);
    }
    explicit operator bool() const { return static_cast<bool>(remove_); }

private:
    ListenerId id_ = 0;
    Remove remove_;
};

template <class... Args> class ListenerList {
public:
    using Fn = std::function<bool(Args...)>;

    ListenerId add(Fn fn) {
        const ListenerId id = nextId();
        entries_.push_back({id, std::make_shared<Fn>(std::move(fn))});
        return id;
    }
    // Added until the handle goes; the list must outlive it.
    ScopedListener addScoped(Fn fn) {
        return {add(std::move(fn)), [this](ListenerId id) { remove(id); }};
    }
    bool remove(ListenerId id) {
        for (auto& e : entries_)
            if (e.id == id && e.fn) {
                e.fn = nullptr;
                ++dead_;
                compactIfIdle();
                return true;
            }
        return false;
    }
    bool contains(ListenerId id) const {
        for (const auto& e : entries_)
            if (e.id == id && e.fn) return true;
        return false;
    }
    bool empty() const { return entries_.size() == dead_; }
    std::size_t size() const { return entries_.size() - dead_; }
    // The entries kept in memory: removed ones too, until no dispatch is under way.
    std::size_t held() const { return entries_.size(); }
    void clear() {
        for (auto& e : entries_)
            e.fn = nullptr;
        dead_ = entries_.size();
        compactIfIdle();
    }

    // Calls the listeners in the order added until one returns true; returns whether one did.
    bool dispatchUntilConsumed(Args... args) { return walk(true, args...); }
    // Calls every listener, whatever they return.
    void dispatchAll(Args... args) { walk(false, args...); }

private:
    struct Entry {
        ListenerId id;
        std::shared_ptr<Fn> fn;
    };

    static ListenerId nextId() {
        static ListenerId counter = 0;
        return ++counter;
    }

    bool walk(bool stopOnTrue, Args&... args) {
        bool consumed = false;
        {
            const WalkScope scope(depth_);
            const std::size_t n = entries_.size();
            for (std::size_t i = 0; i < n; ++i) {
                if (!entries_[i].fn) continue;
                auto fn = entries_[i].fn; // the entry may be removed (and the vector grown) while it runs
                if ((*fn)(args...) && stopOnTrue) {
                    consumed = true;
                    break;
                }
            }
        }
        compactIfIdle();
        return consumed;
    }
    void compactIfIdle() {
        if (depth_ > 0 || dead_ == 0) return;
        std::erase_if(entries_, [](const Entry& e) { return !e.fn; });
        dead_ = 0;
    }

    std::vector<Entry> entries_;
    std::size_t dead_ = 0;
    int depth_ = 0;
};

} // namespace engine
