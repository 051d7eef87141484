#include "app/services/store_file.h"

#include "engine/platform_files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace app::services::store {

namespace {

// Enough names for a few writers at once and the left-overs of a crash.
constexpr int kTemporaryNames = 8;

std::string systemReason(int error) {
    return std::strerror(error);
}

// Reads to the end, but never more than `limit` + 1 bytes: one more than allowed tells that the
// file grew past the limit after it was measured.
bool readAtMost(engine::files::File& in, std::size_t limit, std::string& text) {
    char buffer[64 * 1024];
    while (text.size() <= limit) {
        const std::size_t want = std::min(sizeof buffer, limit + 1 - text.size());
        const long n = in.read(buffer, want);
        if (n < 0) return false;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

std::string tooLarge(std::size_t limit) {
    return "Larger than " + std::to_string(limit) + " bytes";
}

// Unlinking a name never touches what a link points to, and leaves a folder of that name alone.
void removeLeftovers(const std::filesystem::path& file) {
    for (const auto& name : temporaryCandidates(file))
        engine::files::removeName(name.string());
}

} // namespace

ReadResult readSmallFile(const std::filesystem::path& file, std::size_t limit) {
    ReadResult result;
    // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come.
    engine::files::File in = engine::files::File::openToRead(file.string());
    if (!in) {
        result.kind =
            (errno == ENOENT || errno == ENOTDIR) ? ReadResult::Kind::missing : ReadResult::Kind::unreadable;
        result.reason = systemReason(errno);
        return result;
    }
    result.kind = ReadResult::Kind::unreadable;
    const std::optional<engine::files::File::Status> info = in.status();
    if (!info) {
        result.reason = systemReason(errno);
        return result;
    }
    if (!info->regular) {
        result.reason = "Not a regular file";
        return result;
    }
    if (info->size > limit) {
        result.reason = tooLarge(limit);
        return result;
    }
    if (!in.setBlocking() || !readAtMost(in, limit, result.text)) {
        result.reason = systemReason(errno);
        result.text.clear();
        return result;
    }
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
        engine::files::File out = engine::files::File::createNew(tmp.string());
        if (!out) {
            reason = systemReason(errno);
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        if (out.writeAll(content) && out.sync() && out.close()) return tmp;
        reason = systemReason(errno);
        engine::files::removeName(tmp.string());
        return std::nullopt;
    }
    return std::nullopt;
}

bool commitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& file,
                     bool keepOldAside, std::string& reason) {
    if (keepOldAside && ::rename(file.c_str(), keptAsideFor(file).c_str()) != 0 && errno != ENOENT) {
        reason = "Couldn't keep the old file aside: " + systemReason(errno);
        engine::files::removeName(temporary.string());
        return false;
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        reason = systemReason(errno);
        engine::files::removeName(temporary.string());
        return false;
    }
    removeLeftovers(file);
    engine::files::syncFolder(file.parent_path().string());
    return true;
}

bool replaceFile(const std::filesystem::path& file, std::string_view content, bool keepOldAside,
                 std::string& reason) {
    const std::optional<std::filesystem::path> tmp = writeTemporary(file, content, reason);
    return tmp && commitTemporary(*tmp, file, keepOldAside, reason);
}

} // namespace app::services::store
