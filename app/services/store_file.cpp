/*
 * Reads small files whole and replaces them whole, giving failures of the system as a text reason.
 * Reading opens, measures and reads through one descriptor. Replacing runs in two steps:
 * writeTemporary fills and flushes a new file, then commitTemporary renames it into place and
 * syncs the folder, and that order keeps the content whole. Both steps take their names from
 * temporaryCandidates, so a commit can clear what earlier writes left behind.
 */
#include "app/services/store_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace app::services::store {

namespace {

// Enough names for a few writers at once and the left-overs of a crash.
constexpr int kTemporaryNames = 8;

std::string systemReason(int error) {
    return std::strerror(error);
}

// A closed descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closing can report a write that failed late (full disk on some file systems).
    bool close() {
        // Forgotten before the call, even if closing fails: the number may be given out again, and
        // the destructor would then close another file.
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        // write() may take less than asked: of 10 bytes with 4 taken, the loop goes on with the
        // other 6. Empty content succeeds without a call.
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads to the end, but never more than `limit` + 1 bytes: one more than allowed tells that the
// file grew past the limit after it was measured.
bool readAtMost(int fd, std::size_t limit, std::string& text) {
    char buffer[64 * 1024];
    while (text.size() <= limit) {
        // With a limit of 100 and 60 bytes read, at most 41 are asked for. The return value tells
        // of read errors alone; the caller compares the size with the limit.
        const std::size_t want = std::min(sizeof buffer, limit + 1 - text.size());
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

std::string tooLarge(std::size_t limit) {
    return "Larger than " + std::to_string(limit) + " bytes";
}

// Makes the renames themselves durable; a folder that cannot be synced still holds a whole file.
void syncFolder(const std::filesystem::path& folder) {
    // A bare file name has an empty parent path, which means the current folder.
    Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

// Unlinking a name never touches what a link points to, and leaves a folder of that name alone.
void removeLeftovers(const std::filesystem::path& file) {
    for (const auto& name : temporaryCandidates(file))
        ::unlink(name.c_str());
}

} // namespace

ReadResult readSmallFile(const std::filesystem::path& file, std::size_t limit) {
    ReadResult result;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    Descriptor in(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (in.get() < 0) {
        result.kind =
            (errno == ENOENT || errno == ENOTDIR) ? ReadResult::Kind::missing : ReadResult::Kind::unreadable;
        result.reason = systemReason(errno);
        return result;
    }
    result.kind = ReadResult::Kind::unreadable;
    struct stat info {};
    // Asked of the open descriptor, not of the path, so the file checked is the file read even if
    // the name is replaced meanwhile.
    if (::fstat(in.get(), &info) != 0) {
        result.reason = systemReason(errno);
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.reason = "Not a regular file";
        return result;
    }
    if (static_cast<unsigned long long>(info.st_size) > limit) {
        result.reason = tooLarge(limit);
        return result;
    }
    const int flags = ::fcntl(in.get(), F_GETFL);
    if (flags < 0 || ::fcntl(in.get(), F_SETFL, flags & ~O_NONBLOCK) != 0 ||
        !readAtMost(in.get(), limit, result.text)) {
        result.reason = systemReason(errno);
        result.text.clear();
        return result;
    }
    // The size measured above may be outdated: 90 bytes that grow to 150 under a limit of 100 are
    // read up to 101 and refused here.
    if (result.text.size() > limit) {
        result.reason = tooLarge(limit);
        result.text.clear();
        return result;
    }
    result.kind = ReadResult::Kind::read;
    return result;
}

std::vector<std::filesystem::path> temporaryCandidates(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> names;
    for (int i = 0; i < kTemporaryNames; ++i) {
        std::filesystem::path name = file;
        // += extends the name itself, where /= would add a path level. The temporary file stays in
        // the same folder, since rename() can't cross file systems.
        name += ".tmp-" + std::to_string(i);
        names.push_back(std::move(name));
    }
    return names;
}

std::filesystem::path keptAsideFor(const std::filesystem::path& file) {
    std::filesystem::path aside = file;
    aside += ".bad";
    return aside;
}

std::optional<std::filesystem::path> writeTemporary(const std::filesystem::path& file,
                                                    std::string_view content, std::string& reason) {
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            reason = ec.message();
            return std::nullopt;
        }
    }
    for (const auto& tmp : temporaryCandidates(file)) {
        Descriptor out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (out.get() < 0) {
            reason = systemReason(errno);
            // A taken name leads to the next candidate, other errors end the attempt. With all
            // eight taken, the loop runs out and reason holds the last error.
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        // The flush has to come before the rename of step 2: otherwise a power loss could leave
        // the final name on content that never reached the disk.
        if (writeAll(out.get(), content) && ::fsync(out.get()) == 0 && out.close()) return tmp;
        // Read before the unlink, which may set errno itself.
        reason = systemReason(errno);
        ::unlink(tmp.c_str());
        return std::nullopt;
    }
    return std::nullopt;
}

bool commitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& file,
                     bool keepOldAside, std::string& reason) {
    // ENOENT passes: with no old file there is nothing to keep.
    if (keepOldAside && ::rename(file.c_str(), keptAsideFor(file).c_str()) != 0 && errno != ENOENT) {
        reason = "Couldn't keep the old file aside: " + systemReason(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        reason = systemReason(errno);
        ::unlink(temporary.c_str());
        return false;
    }
    // After the rename, never before: until then the temporary file bears one of these names and
    // would be deleted too.
    removeLeftovers(file);
    syncFolder(file.parent_path());
    return true;
}

bool replaceFile(const std::filesystem::path& file, std::string_view content, bool keepOldAside,
                 std::string& reason) {
    const std::optional<std::filesystem::path> tmp = writeTemporary(file, content, reason);
    // Without a temporary file the commit is skipped, and reason stays as writeTemporary set it.
    return tmp && commitTemporary(*tmp, file, keepOldAside, reason);
}

} // namespace app::services::store
