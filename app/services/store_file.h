// Small files that are read whole and replaced whole. Reading takes only a regular file up to a
// size limit, so that a FIFO, a device or a runaway file can neither hang nor exhaust the app.
// Writing puts the new content in a fresh temporary file beside the old one (created exclusively,
// never through a link), flushes it to the disk and then renames it over the old one, so that a
// crash or a power loss at any moment leaves either the old file or the new one, never a torn mix.
#pragma once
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

// The names a temporary file for `file` may take, in the order they are tried: "<name>.tmp-0",
// "<name>.tmp-1", ... beside it. Each is created exclusively, so a name that is taken (by a
// left-over file, a link or another writer) is skipped.
std::vector<std::filesystem::path> temporaryCandidates(const std::filesystem::path& file);

// Where a file that could not be used is kept when it is replaced: "<name>.bad" beside it (one
// kept: a later bad file takes the place of an earlier one).
std::filesystem::path keptAsideFor(const std::filesystem::path& file);

// Step 1: the content in a new temporary file, flushed to the disk; its path. The folder is created
// when it is missing. On failure nothing is left behind and the reason is given.
std::optional<std::filesystem::path> writeTemporary(const std::filesystem::path& file,
                                                    std::string_view content, std::string& reason);
// Step 2: the temporary file renamed over `file`, in one atomic step of the file system, and the
// temporary files that earlier writes left behind removed. With `keepOldAside`, whatever `file` is
// now is first renamed to keptAsideFor(file); when that fails, `file` is not replaced.
bool commitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& file,
                     bool keepOldAside, std::string& reason);

// Both steps.
bool replaceFile(const std::filesystem::path& file, std::string_view content, bool keepOldAside,
                 std::string& reason);

} // namespace app::services::store
