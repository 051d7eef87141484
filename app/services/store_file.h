// SPDX-License-Identifier: GPL-3.0-or-later
// Small files that are read whole and replaced whole. Reading takes only a regular file up to a
// size limit, so that a FIFO, a device or a runaway file can neither hang nor exhaust the app.
// Writing puts the new content in a fresh temporary file beside the old one (created exclusively
// under a name of its own, never through a link), flushes it to the disk and then renames it over
// the old one, so that a crash or a power loss at any moment leaves either the old file or the new
// one, never a torn mix. What a killed write left behind never stands in the way of a later one.
#pragma once
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::services::store {

struct ReadResult {
    enum class Kind {
        read,       // text holds the whole content
        missing,    // there is no such file
        unreadable, // something is there, but not a regular file within the limit that can be read
    };
    Kind kind = Kind::missing;
    std::string text;
    std::string reason; // the system's reason, or what was wrong, when not read
};

// The content of `file` when it is a regular file of at most `limit` bytes. The file is opened
// without blocking, so a FIFO with no writer is reported at once.
ReadResult readSmallFile(const std::filesystem::path& file, std::size_t limit);

// Temporary files for `file` are "<name>.tmp-" followed by a random part, beside it. Such a file
// that is not a regular file (no write made it), or one untouched for kStaleAfter (no write
// takes that long: its writer was killed), is a left-over, removed by the next write.
constexpr std::filesystem::file_time_type::duration kStaleAfter = std::chrono::minutes(10);
bool isTemporaryFor(const std::filesystem::path& candidate, const std::filesystem::path& file);

// Where files that could not be used are kept when they are replaced, newest first: "<name>.bad",
// then "<name>.bad.1" to "<name>.bad.<kKeptAside - 1>"; the oldest is dropped when another comes.
constexpr int kKeptAside = 5;
std::vector<std::filesystem::path> keptAsideFor(const std::filesystem::path& file);

// Step 1: the content in a new temporary file, flushed to the disk; its path. The folder is created
// when it is missing. On failure nothing is left behind and the reason is given.
std::optional<std::filesystem::path> writeTemporary(const std::filesystem::path& file,
                                                    std::string_view content, std::string& reason);
// Step 2: the temporary file renamed over `file`, in one atomic step of the file system. With
// `keepOldAside`, the files kept aside earlier move one name on and whatever `file` is now is first
// renamed to the newest name; when something else than a regular file is in the way of that, or a
// rename fails, `file` is not replaced.
bool commitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& file,
                     bool keepOldAside, std::string& reason);

// Both steps.
bool replaceFile(const std::filesystem::path& file, std::string_view content, bool keepOldAside,
                 std::string& reason);

} // namespace app::services::store
