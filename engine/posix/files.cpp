// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/platform_files.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace engine::files {

// Wraps POSIX descriptors so that one File owns one descriptor, with -1 standing for none: a
// failed open yields such a File, and moving leaves one behind. Failures come back as return
// values, not exceptions. To make a new file last through a crash, write it all, sync it, close
// it, then sync the folder that holds its name.
File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

File::File(File&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

File& File::operator=(File&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

File File::openToRead(const std::string& path) {
    // Without O_NONBLOCK, opening a FIFO that has no writer would hang here; setBlocking() takes
    // the flag off again afterwards.
    return File(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
}

File File::createNew(const std::string& path) {
    // O_EXCL makes this fail when the name is already taken, even by a dangling link.
    return File(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
}

std::optional<File::Status> File::status() const {
    struct stat info {};
    if (::fstat(fd_, &info) != 0) return std::nullopt;
    return Status{S_ISREG(info.st_mode), S_ISDIR(info.st_mode), static_cast<std::uintmax_t>(info.st_size)};
}

bool File::setBlocking() {
    const int flags = ::fcntl(fd_, F_GETFL);
    return flags >= 0 && ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

long File::read(void* into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd_, into, size);
        if (n < 0 && errno == EINTR) continue;
        return static_cast<long>(n);
    }
}

bool File::writeAll(std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd_, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // A write may take only part: 10 bytes with 4 written leaves 6 for the next turn.
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool File::sync() {
    return ::fsync(fd_) == 0;
}

bool File::close() {
    // The descriptor is forgotten even when closing fails, so the destructor cannot close a number
    // that has since been reused.
    return ::close(std::exchange(fd_, -1)) == 0;
}

bool removeName(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

std::string makeFreshFolder(const std::string& parent, const std::string& prefix) {
    std::string folder = (std::filesystem::path(parent) / (prefix + "XXXXXX")).string();
    // mkdtemp replaces the six X's in place, so the string then holds the real name.
    return ::mkdtemp(folder.data()) ? folder : std::string();
}

} // namespace engine::files
