// SPDX-License-Identifier: GPL-3.0-or-later
// Module state by name: what `require` builds on first use, and `unrequire` forgets so that the
// next use builds it afresh. App-wide values registered under a module's name are forgotten with it.
// Holders of a module keep it alive after unrequire; only the registry lets go.
#pragma once
#include "engine/errors.h"

#include <map>
#include <memory>
#include <string>
#include <typeindex>

namespace app {

class Modules {
public:
    // The module's state, built by build() (returning std::shared_ptr<T>) when it is not loaded.
    template <class T, class Build> std::shared_ptr<T> require(const std::string& name, Build build);
    // Registers an app-wide value under a name (replacing what was there).
    template <class T> void set(const std::string& name, std::shared_ptr<T> value);
    // The loaded state, or null.
    template <class T> std::shared_ptr<T> find(const std::string& name) const;
    bool loaded(const std::string& name) const { return entries_.count(name) > 0; }
    void unrequire(const std::string& name) { entries_.erase(name); }

private:
    struct Entry {
        std::shared_ptr<void> value;
        std::type_index type;
    };
    std::map<std::string, Entry> entries_;
};

template <class T, class Build> std::shared_ptr<T> Modules::require(const std::string& name, Build build) {
    if (auto found = find<T>(name)) return found;
    std::shared_ptr<T> made = build();
    set(name, made);
    return made;
}

template <class T> void Modules::set(const std::string& name, std::shared_ptr<T> value) {
    entries_.insert_or_assign(name, Entry{std::move(value), std::type_index(typeid(T))});
}

template <class T> std::shared_ptr<T> Modules::find(const std::string& name) const {
    auto it = entries_.find(name);
    if (it == entries_.end()) return nullptr;
    if (it->second.type != std::type_index(typeid(T)))
        throw engine::ProgrammingError("module " + name + " is loaded as another type");
    return std::static_pointer_cast<T>(it->second.value);
}

} // namespace app
