// SPDX-License-Identifier: GPL-3.0-or-later
// The file system as the engine and the app use it: the one place that knows the system's calls
// for files (engine/posix/files.cpp, on Linux and in WebAssembly alike, whose file system speaks
// the same calls). Errors are left in errno, as the system set them, so that callers keep their own
// messages and tell "missing" from "unreadable" as before.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::files {

// An open file, closed on every way out.
class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;

    // For reading, opened without blocking (a FIFO with no writer answers at once) and never as
    // the controlling terminal.
    static File openToRead(const std::string& path);
    // A new file created exclusively, never through a link: a name that is taken, even by a
    // dangling link, fails with EEXIST.
    static File createNew(const std::string& path);

    explicit operator bool() const { return fd_ >= 0; }

    struct Status {
        bool regular = false;
        bool folder = false;
        std::uintmax_t size = 0;
    };
    // What the opened file is; nothing when it cannot be asked.
    std::optional<Status> status() const;
    // Reads wait for data from now on (a regular file never makes them wait anyway).
    bool setBlocking();
    // Up to `size` bytes (interrupted reads are retried): the count, 0 at the end, -1 on an error.
    long read(void* into, std::size_t size);
    bool writeAll(std::string_view content);
    // The content on the disk, not only in the system's cache.
    bool sync();
    // Closing can report a write that failed late (full disk on some file systems).
    bool close();

private:
    explicit File(int fd) : fd_(fd) {}
    int fd_ = -1;
};

// Removes the name: never what a link points to, and never a folder of that name.
bool removeName(const std::string& path);
// Makes the renames of files in `folder` themselves durable ("" is the current folder); a folder
// that cannot be synced still holds whole files.
void syncFolder(const std::string& folder);
// A new folder in `parent` named `prefix` and a few characters no other folder there has; "" when
// it cannot be made.
std::string makeFreshFolder(const std::string& parent, const std::string& prefix);

} // namespace engine::files
