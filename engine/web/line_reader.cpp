// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/script.h"

#include <cerrno>
#include <unistd.h>

namespace engine {

// No thread: a call that may wait reads until a whole line has come or the input ends, and one
// that may not takes only the lines already read (a browser gives its page no standard input).
struct LineReader::State {
    // Reads one more byte; false when the input has ended. One at a time, since a read of the
    // runtime's standard input returns only once it has filled its buffer or the input has ended,
    // and a program that streams its lines waits for an answer to each.
    bool readMore() {
        char buffer[1];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n <= 0) {
                if (!partial.empty()) lines.push_back(std::move(partial));
                partial.clear();
                inputEnded = true;
                return false;
            }
            partial.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
                lines.push_back(partial.substr(0, end));
            return true;
        }
    }

    int fd;
    std::string partial;
    std::deque<std::string> lines;
    bool inputEnded = false;
};

LineReader::LineReader(int fd) : state_(std::make_unique<State>(State{fd, {}, {}, false})) {}

LineReader::~LineReader() = default;

std::optional<std::string> LineReader::next(bool wait) {
    if (wait)
        while (state_->lines.empty() && !state_->inputEnded && state_->readMore()) {
        }
    if (state_->lines.empty()) return std::nullopt;
    std::string line = std::move(state_->lines.front());
    state_->lines.pop_front();
    return line;
}

bool LineReader::ended() {
    return state_->inputEnded && state_->lines.empty();
}

} // namespace engine
