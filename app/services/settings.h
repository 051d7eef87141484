// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store: a few named values kept between runs in "settings.json" in the documents
// folder. Every change is written to disk at once, so nothing needs saving on suspend or exit.
//
// The data manager owns the one store of the app and loads it once, when it is made; nothing else
// uses it. Values are copies: a record taken with get() and changed reaches the file only through
// set().
#pragma once
#include "engine/json.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace app {
class App;
}

namespace app::services {

class Settings {
public:
    explicit Settings(App& app);

    // Reads the file into memory; true when it could be read. Only a regular file of at most
    // kMaxFileBytes is read. A file that cannot be read or is not a JSON object loads as empty
    // settings, and the next set() keeps it aside (keptAsideFor, the newest of a few) before the new file
    // takes its place, so that nothing it held is lost.
    bool load();
    // The value under key; null when absent or before the first load().
    engine::Json get(const std::string& key) const;
    // Puts the value in memory (null removes the key), then writes the whole map. When the file
    // cannot be written, the value stays in memory for the rest of the run.
    void set(const std::string& key, engine::Json value);
    // Deletes the file; memory is kept, so a later set() writes it all back.
    void clear();

    bool loaded() const { return values_.has_value(); }
    std::filesystem::path file() const;

    // Far more than the app ever writes; a larger file is not one of its own.
    static constexpr std::size_t kMaxFileBytes = 1 << 20;

private:
    App& app_;
    std::optional<engine::Json> values_; // an object once loaded
    bool keepFileAside_ = false;         // what the file holds is not in values_
};

} // namespace app::services
