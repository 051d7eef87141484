// Files that are replaced whole: the new content goes to a temporary file beside the old one, is
// flushed to the disk, and is then renamed over it, so that a crash or a power loss at any moment
// leaves either the old file or the new one, never a torn mix of both.
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace app::services::store {

// The whole content of a file, or nothing (with the system's reason) when it cannot be opened.
std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::string& reason);

// Where the next content of `file` waits until it is renamed over it: "<name>.tmp" beside it.
std::filesystem::path temporaryFor(const std::filesystem::path& file);

// Step 1: the content in the temporary file, flushed to the disk. The folder is created when it is
// missing. On failure nothing is left behind and the reason is given.
bool writeTemporary(const std::filesystem::path& file, std::string_view content, std::string& reason);
// Step 2: the temporary file renamed over `file`, in one atomic step of the file system.
bool commitTemporary(const std::filesystem::path& file, std::string& reason);

// Both steps.
bool replaceFile(const std::filesystem::path& file, std::string_view content, std::string& reason);

} // namespace app::services::store
