// SPDX-License-Identifier: GPL-3.0-or-later
// The window's presented frames for measurements from outside the process (--frame-times): one
// line each, "NUMBER MONOTONIC_NS PICTURE_QUADS", flushed at once so that a watcher sees a frame
// as soon as it is on the screen. The clock is the system's monotonic one, which another process
// reads too; the quads say from which frame on pictures are drawn (the first one the user sees).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace engine::sdl {

class FrameTimes {
public:
    FrameTimes() = default;
    FrameTimes(const FrameTimes&) = delete;
    FrameTimes& operator=(const FrameTimes&) = delete;
    ~FrameTimes() {
        if (out_) std::fclose(out_);
    }

    // False when the file cannot be written.
    bool open(const std::string& file) {
        out_ = std::fopen(file.c_str(), "w");
        return out_ != nullptr;
    }

    // After each present; nothing when no file was asked for.
    void presented(std::size_t pictureQuads) {
        if (!out_) return;
        timespec t{};
        clock_gettime(CLOCK_MONOTONIC, &t);
        const auto ns = std::uint64_t(t.tv_sec) * 1'000'000'000u + std::uint64_t(t.tv_nsec);
        std::fprintf(out_, "%llu %llu %zu\n", static_cast<unsigned long long>(++frame_),
                     static_cast<unsigned long long>(ns), pictureQuads);
        std::fflush(out_);
    }

private:
    std::FILE* out_ = nullptr;
    std::uint64_t frame_ = 0;
};

} // namespace engine::sdl
