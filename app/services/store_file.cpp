// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/services/store_file.h"

#include "engine/platform_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <system_error>

namespace app::services::store {

namespace {

// A fresh name can only be taken by another writer that drew the same random part; a few tries
// get past that.
constexpr int kTemporaryTries = 4;

// Each thread has its own generator, so no lock is needed. The ".tmp-" must stay the same as in
// isTemporaryFor, or leftovers would no longer be found. The 16 hex digits and the closing zero
// fill the buffer exactly.
std::string temporarySuffix() {
    thread_local std::mt19937_64 generator{std::random_device{}()};
    char hex[17];
    std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(generator()));
    return std::string(".tmp-") + hex;
}

std::string systemReason(int error) {
    return std::strerror(error);
}

// Reads to the end, but never more than `limit` + 1 bytes: one more than allowed tells that the
// file grew past the limit after it was measured.
bool readAtMost(engine::files::File& in, std::size_t limit, std::string& text) {
    char buffer[64 * 1024];
    while (text.size() <= limit) {
        // With a limit of 10 and 10 bytes read, one more byte is asked for. If it comes, the size
        // of 11 ends the loop and tells the caller that the file is too large; if not, the file
        // ended within the limit.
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

// Removing a name never touches what a link points to; a folder of that name is left alone. A
// temporary file of a write still under way is young, and stays.
void removeLeftovers(const std::filesystem::path& file) {
    // A bare file name has an empty parent, which cannot be listed, so the current folder is named
    // instead.
    const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
    const auto now = std::filesystem::file_time_type::clock::now();
    std::error_code ec;
    // Errors only end the sweep or skip an entry: tidying up must not keep the new file from being
    // written.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::filesystem::path name = it->path();
        if (!isTemporaryFor(name, file)) continue;
        std::error_code statusError;
        const std::filesystem::file_status status = std::filesystem::symlink_status(name, statusError);
        if (statusError || std::filesystem::is_directory(status)) continue;
        // Only regular files are judged by age. Other entries with such a name, links among them,
        // are removed whatever their age.
        if (std::filesystem::is_regular_file(status)) {
            const auto written = std::filesystem::last_write_time(name, statusError);
            if (statusError || now - written < kStaleAfter) continue;
        }
        std::filesystem::remove(name, statusError);
    }
}

// Moves each file kept aside one name on, the oldest out; then `file` takes the newest name.
bool keepAside(const std::filesystem::path& file, std::string& reason) {
    const std::vector<std::filesystem::path> names = keptAsideFor(file);
    std::error_code ec;
    // Every name is checked before the first rename, so a refusal here leaves all the files where
    // they were.
    for (const auto& name : names) {
        const std::filesystem::file_status status = std::filesystem::symlink_status(name, ec);
        if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
            reason = systemReason(std::filesystem::is_directory(status) ? EISDIR : EEXIST);
            return false;
        }
    }
    // Goes from the oldest name to the newest: with three names, ".bad.1" moves onto ".bad.2",
    // then ".bad" onto ".bad.1". The other way round, each move would overwrite a file that had
    // not moved yet. There must be at least one name, as size() - 1 would wrap around at zero.
    for (std::size_t i = names.size() - 1; i > 0; --i) {
        if (!std::filesystem::exists(std::filesystem::symlink_status(names[i - 1], ec))) continue;
        std::filesystem::rename(names[i - 1], names[i], ec);
        if (ec) {
            reason = ec.message();
            return false;
        }
    }
    std::filesystem::rename(file, names.front(), ec);
    // No file under the name means there is nothing to keep, which counts as success.
    if (ec && ec != std::errc::no_such_file_or_directory) {
        reason = ec.message();
        return false;
    }
    return true;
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
    // Set ahead of the checks, so that each early return below reports a failure; only the end of
    // the function turns it into a read.
    result.kind = ReadResult::Kind::unreadable;
    // Asked of the opened file rather than of the path, so what is checked is also what is read,
    // even if the name is given to another file meanwhile.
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
    // The size measured above holds only for that moment; this catches a file that grew while it
    // was read. The text is cleared so that no caller takes a part for the whole.
    if (result.text.size() > limit) {
        result.reason = tooLarge(limit);
        result.text.clear();
        return result;
    }
    result.kind = ReadResult::Kind::read;
    return result;
}

// Compares file names only, not folders. For "settings.json" every name starting with
// "settings.json.tmp-" matches, while "settings.json.bad" does not.
bool isTemporaryFor(const std::filesystem::path& candidate, const std::filesystem::path& file) {
    const std::string prefix = file.filename().string() + ".tmp-";
    return candidate.filename().string().rfind(prefix, 0) == 0;
}

// Newest first: "settings.json.bad", then "settings.json.bad.1" and so on. keepAside depends on
// this order when it moves the files along.
std::vector<std::filesystem::path> keptAsideFor(const std::filesystem::path& file) {
    std::vector<std::filesystem::path> names;
    for (int i = 0; i < kKeptAside; ++i) {
        std::filesystem::path name = file;
        name += i == 0 ? std::string(".bad") : ".bad." + std::to_string(i);
        names.push_back(std::move(name));
    }
    return names;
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
    removeLeftovers(file);
    for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
        // The temporary file lies beside the real one, because a rename works only within one file
        // system.
        std::filesystem::path tmp = file;
        tmp += temporarySuffix();
        engine::files::File out = engine::files::File::createNew(tmp.string());
        if (!out) {
            reason = systemReason(errno);
            // Only a name already taken is worth another draw; any other error would most likely
            // come again. When the tries run out, `reason` still holds the last error.
            if (errno == EEXIST) continue;
            return std::nullopt;
        }
        // The content is synced before the file gets its real name, so that a crash after the
        // rename does not leave an empty or partial file there. Closing is checked too, as a write
        // error may show up only then.
        if (out.writeAll(content) && out.sync() && out.close()) return tmp;
        reason = systemReason(errno);
        engine::files::removeName(tmp.string());
        return std::nullopt;
    }
    return std::nullopt;
}

// Uses up the temporary file on every path: it is either renamed to `file` or removed, so the
// caller has nothing to tidy up.
bool commitTemporary(const std::filesystem::path& temporary, const std::filesystem::path& file,
                     bool keepOldAside, std::string& reason) {
    if (keepOldAside && !keepAside(file, reason)) {
        reason = "Couldn't keep the old file aside: " + reason;
        engine::files::removeName(temporary.string());
        return false;
    }
    // The rename replaces an old file in one step, so a reader finds either the old content or the
    // new. When the old file was kept aside first, the name is free for a short while, and if this
    // rename fails the old content is found under the first name of keptAsideFor.
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        reason = systemReason(errno);
        engine::files::removeName(temporary.string());
        return false;
    }
    // The new name is an entry in the folder, which needs its own sync to outlast a power cut.
    engine::files::syncFolder(file.parent_path().string());
    return true;
}

bool replaceFile(const std::filesystem::path& file, std::string_view content, bool keepOldAside,
                 std::string& reason) {
    const std::optional<std::filesystem::path> tmp = writeTemporary(file, content, reason);
    // When the temporary file cannot be written, the commit is not reached and the old file stays
    // untouched.
    return tmp && commitTemporary(*tmp, file, keepOldAside, reason);
}

} // namespace app::services::store
