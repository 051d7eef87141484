// An ordered list of callbacks that tolerates changes from inside its own dispatch: a listener
// added during a dispatch is first called by the next one; a listener removed during a dispatch
// is not called afterwards.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

using ListenerId = std::uint64_t;

template <class... Args> class ListenerList {
public:
    using Fn = std::function<bool(Args...)>;

    ListenerId add(Fn fn) {
        const ListenerId id = nextId();
        entries_.push_back({id, std::make_shared<Fn>(std::move(fn))});
        return id;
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
        ++depth_;
        bool consumed = false;
        const std::size_t n = entries_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (!entries_[i].fn) continue;
            auto fn = entries_[i].fn; // the entry may be removed (and the vector grown) while it runs
            if ((*fn)(args...) && stopOnTrue) {
                consumed = true;
                break;
            }
        }
        --depth_;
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
