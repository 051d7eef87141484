// SPDX-License-Identifier: GPL-3.0-or-later
// The trace: JSON Lines, one object per thing the platform was asked to do, each with `t` (ms of
// the runtime's clock) and `ev`. Nothing is formatted while no trace is open.
#pragma once
#include "engine/json.h"

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

// A number as the trace writes it: whole numbers without a fraction, others to three decimals.
Json traceNumber(double v);

class Trace {
public:
    Trace() = default;
    ~Trace();
    Trace(const Trace&) = delete;
    Trace& operator=(const Trace&) = delete;

    // "-" is standard output, where every line is flushed as it is written, for a program that
    // reads the trace while the app runs. Returns false when the file cannot be opened.
    bool open(const std::string& file);
    void close();
    bool enabled() const { return out_ != nullptr || sink_ != nullptr; }
    // Whether the trace has standard output to itself (the logger then writes to standard error).
    bool onStandardOutput() const { return out_ == stdout; }
    // Tests read the trace through a sink instead of a file.
    void setSink(std::function<void(const Json&)> sink) { sink_ = std::move(sink); }
    void setClock(std::function<double()> clock) { clock_ = std::move(clock); }

    // Writes {"t":..., "ev":ev, ...fields}.
    void write(std::string_view ev, Json fields);

    void scene(std::string_view name);
    void log(std::string_view text);
    void event(std::string_view name);
    void error(std::string_view text);
    void imageMissing(std::string_view path);
    void url(std::string_view url);

private:
    std::FILE* out_ = nullptr;
    bool ownsFile_ = false;
    std::function<void(const Json&)> sink_;
    std::function<double()> clock_;
};

} // namespace engine
