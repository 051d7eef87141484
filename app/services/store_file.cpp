#include "app/services/store_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace app::services::store {

namespace {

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
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t n = ::write(fd, content.data(), content.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Makes the rename itself durable; a folder that cannot be synced still holds a whole file.
void syncFolder(const std::filesystem::path& folder) {
    Descriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) ::fsync(dir.get());
}

} // namespace

std::optional<std::string> readWholeFile(const std::filesystem::path& file, std::string& reason) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) {
        reason = systemReason(errno);
        return std::nullopt;
    }
    std::string text;
    char buffer[64 * 1024];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        text.append(buffer, n);
    std::fclose(f);
    return text;
}

std::filesystem::path temporaryFor(const std::filesystem::path& file) {
    std::filesystem::path tmp = file;
    tmp += ".tmp";
    return tmp;
}

bool writeTemporary(const std::filesystem::path& file, std::string_view content, std::string& reason) {
    const std::filesystem::path folder = file.parent_path();
    if (!folder.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (ec) {
            reason = ec.message();
            return false;
        }
    }
    const std::filesystem::path tmp = temporaryFor(file);
    Descriptor out(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644));
    if (out.get() < 0) {
        reason = systemReason(errno);
        return false;
    }
    const bool ok = writeAll(out.get(), content) && ::fsync(out.get()) == 0 && out.close();
    if (!ok) {
        reason = systemReason(errno);
        ::unlink(tmp.c_str());
    }
    return ok;
}

bool commitTemporary(const std::filesystem::path& file, std::string& reason) {
    const std::filesystem::path tmp = temporaryFor(file);
    if (::rename(tmp.c_str(), file.c_str()) != 0) {
        reason = systemReason(errno);
        ::unlink(tmp.c_str());
        return false;
    }
    syncFolder(file.parent_path());
    return true;
}

bool replaceFile(const std::filesystem::path& file, std::string_view content, std::string& reason) {
    return writeTemporary(file, content, reason) && commitTemporary(file, reason);
}

} // namespace app::services::store
