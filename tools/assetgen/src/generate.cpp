// SPDX-License-Identifier: GPL-3.0-or-later
#include "generate.h"

#include "art.h"
#include "process.h"
#include "source_hash.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>

namespace fs = std::filesystem;

namespace assetgen {

namespace {
// Makes the files a manifest asks for, redoing only entries whose recorded hash differs or whose
// outputs are missing. generatePack loads the manifest, compares it with the stamp file, checks
// for the tools needed and starts threads that take entries from a shared index and run makeEntry.
// The stamps, the count and the first error are shared by those threads and change only under one
// mutex. The stamp file is written during the run and at its end, so finished work is kept even
// when a later entry fails.
const char* kStampFile = ".assetgen-stamp.json";

std::string fnv64(const std::string& s) {
    unsigned long long h = 1469598103934665603ull;
    // Reading bytes as unsigned keeps those above 127 from being sign-extended. The multiplication
    // is meant to wrap at 64 bits.
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    // Sixteen hex digits and the terminating null.
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", h);
    return buf;
}

// Rough cost, so the long jobs start first and the pool ends evenly.
int cost(const Entry& e) {
    if (e.kind == "video") return 1000;
    if (e.kind == "song") return 300;
    if (e.kind == "sheet" || e.kind == "font") return 200;
    if (e.kind == "speech") return 40;
    if (e.kind == "sound") return 20;
    // Pictures count by area: 400 x 300 gives 61, more than a speech. The 1 keeps small ones above
    // zero.
    return 1 + e.width * e.height / 2000;
}

std::map<std::string, std::string> readStamp(const fs::path& dir) {
    std::map<std::string, std::string> out;
    std::ifstream in(dir / kStampFile);
    // With no stamp file the map is empty, so every entry counts as out of date.
    if (!in) return out;
    try {
        nlohmann::json j;
        in >> j;
        for (auto& [k, v] : j.at("entries").items())
            out[k] = v.get<std::string>();
    } catch (...) {
        out.clear(); // a damaged stamp only means everything is remade
    }
    return out;
}

void writeStamp(const fs::path& dir, const std::map<std::string, std::string>& stamps) {
    nlohmann::json j;
    j["generator"] = ASSETGEN_SOURCE_HASH;
    // Only the entries are read back; the generator hash is already part of each entry's own hash.
    j["entries"] = stamps;
    fs::path tmp = dir / (std::string(kStampFile) + ".part");
    {
        std::ofstream out(tmp);
        out << j.dump(1) << "\n";
    }
    // The stream was closed by the end of its block, so the content is written out before the
    // rename puts it in place.
    fs::rename(tmp, dir / kStampFile);
}
} // namespace

// Changes when the entry's JSON or the generator's source hash does, so either causes the entry to
// be made again.
std::string entryHash(const Entry& e) {
    return fnv64(e.raw.dump() + "|" + ASSETGEN_SOURCE_HASH);
}

void makeEntry(const Entry& e, const Manifest& m, const std::string& outDir) {
    fs::path out(outDir);
    for (auto& f : outputsOf(e))
        fs::create_directories((out / f).parent_path());
    fs::path tmpDir = out / ".assetgen-tmp";
    fs::create_directories(tmpDir);
    // Every file is written under a temporary name and renamed, so a stopped run leaves no half file.
    auto finish = [&](const std::string& rel) { fs::rename(out / (rel + ".part"), out / rel); };
    if (e.kind == "sheet" || e.kind == "font") {
        // Gets the output directory instead of a temporary name, so finish is not used for these
        // kinds.
        makeSheet(e, outDir);
        return;
    }
    if (isPicture(e.kind)) {
        for (size_t i = 0; i < kVariantSuffixes.size(); ++i) {
            std::string rel = variantPath(e.path, kVariantSuffixes[i]);
            // The scale doubles with each suffix, 1, 2, 4 and so on, so the suffixes must be
            // listed in that order. The picture is painted afresh at each scale, which keeps edges
            // sharp.
            Canvas c(e.width, e.height, static_cast<float>(1 << i));
            paintPicture(c, e);
            std::string part = (out / (rel + ".part")).string();
            if (e.kind == "jpeg")
                c.saveJpeg(part);
            else if (e.kind == "mask")
                c.saveGreyPng(part);
            else
                c.savePng(part);
            finish(rel);
        }
        return;
    }
    std::string part = (out / (e.path + ".part")).string();
    if (e.kind == "sound")
        encodeMp3(synthEffect(e.art), part);
    else if (e.kind == "song")
        encodeMp3(synthSong(e), part);
    else if (e.kind == "speech")
        makeSpeech(e, m, part, tmpDir.string());
    else if (e.kind == "video")
        makeVideo(e, m, part, tmpDir.string());
    finish(e.path);
    if (e.kind == "video") {
        const std::string webm = webmCopyPath(e.path);
        // Reads the finished video, so it must come after the rename above.
        makeWebmCopy((out / e.path).string(), (out / (webm + ".part")).string());
        finish(webm);
    }
}

// Returns 0 on success or when nothing needs doing, 1 when an entry failed, 2 for an unusable
// manifest or output directory and 3 for a missing program.
int generatePack(const Options& opt) {
    auto t0 = std::chrono::steady_clock::now();
    Manifest m;
    try {
        m = loadManifest(opt.manifest);
    } catch (const std::exception& ex) {
        std::cerr << "assetgen: " << ex.what() << "\n";
        return 2;
    }
    fs::path out(opt.outDir);
    std::error_code ec;
    fs::create_directories(out, ec);
    if (ec) {
        std::cerr << "assetgen: cannot create " << opt.outDir << ": " << ec.message() << "\n";
        return 2;
    }
    auto stamps = readStamp(out);
    std::vector<const Entry*> todo;
    for (auto& e : m.entries) {
        // A plain substring match on the path. Entries left out keep their old stamps, as the
        // whole map is written back.
        if (!opt.only.empty() && e.path.find(opt.only) == std::string::npos) continue;
        // count comes first so that looking up an unknown path doesn't insert an empty stamp.
        bool fresh = !opt.force && stamps.count(e.path) && stamps[e.path] == entryHash(e);
        for (auto& f : outputsOf(e))
            fresh = fresh && fs::exists(out / f);
        // The pointers stay valid because m.entries is not changed after this.
        if (!fresh) todo.push_back(&e);
    }
    if (todo.empty()) {
        if (!opt.quiet)
            std::cout << "assetgen: " << m.entries.size() << " entries up to date in " << opt.outDir << "\n";
        return 0;
    }
    // Name a missing tool before starting, with the package that provides it.
    bool needFfmpeg = false, needEspeak = false;
    for (auto* e : todo) {
        needFfmpeg |= e->kind == "sound" || e->kind == "song" || e->kind == "speech" || e->kind == "video";
        needEspeak |= e->kind == "speech";
    }
    try {
        if (needFfmpeg) requireProgram("ffmpeg", "ffmpeg");
        if (needEspeak) requireProgram("espeak-ng", "espeak-ng");
    } catch (const std::exception& ex) {
        std::cerr << "assetgen: " << ex.what() << "\n";
        return 3;
    }
    std::stable_sort(todo.begin(), todo.end(),
                     [](const Entry* a, const Entry* b) { return cost(*a) > cost(*b); });

    // hardware_concurrency may return 0 when the number is unknown, so at least one thread is
    // used.
    unsigned jobs = opt.jobs ? opt.jobs : std::max(1u, std::thread::hardware_concurrency());
    jobs = std::min<unsigned>(jobs, static_cast<unsigned>(todo.size()));
    if (!opt.quiet)
        std::cout << "assetgen: making " << todo.size() << " of " << m.entries.size() << " entries with "
                  << jobs << " threads into " << opt.outDir << "\n";
    std::atomic<size_t> next{0};
    std::atomic<bool> failed{false};
    std::mutex lock;
    std::string firstError;
    size_t done = 0;
    auto worker = [&] {
        // Checked between entries only: after a failure the other threads finish what they are
        // making, then stop.
        while (!failed) {
            // The atomic increment gives each index to exactly one thread.
            size_t i = next++;
            if (i >= todo.size()) return;
            const Entry& e = *todo[i];
            try {
                makeEntry(e, m, opt.outDir);
            } catch (const std::exception& ex) {
                std::lock_guard<std::mutex> g(lock);
                // exchange returns the previous value, so only the first failure records its
                // message.
                if (!failed.exchange(true)) firstError = "cannot make '" + e.path + "': " + ex.what();
                return;
            }
            std::lock_guard<std::mutex> g(lock);
            stamps[e.path] = entryHash(e);
            // Still under the lock, so two threads can't write the same temporary stamp file at
            // once.
            if (++done % 50 == 0) writeStamp(out, stamps);
        }
    };
    std::vector<std::thread> pool;
    for (unsigned i = 0; i < jobs; ++i)
        pool.emplace_back(worker);
    for (auto& t : pool)
        t.join();
    // Runs after a failure too, so the next run skips what was completed.
    writeStamp(out, stamps);
    // With an error code the call doesn't throw, so leftover temporary files don't turn a good run
    // into a failed one.
    fs::remove_all(out / ".assetgen-tmp", ec);
    double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (failed) {
        std::cerr << "assetgen: " << firstError << "\n";
        return 1;
    }
    if (!opt.quiet) std::printf("assetgen: made %zu entries in %.1f s\n", done, secs);
    return 0;
}

} // namespace assetgen
