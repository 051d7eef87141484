// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/script.h"

#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace engine {

// Reads a descriptor on a thread of its own and queues whole lines, so that a caller can take them
// with or without waiting. The mutex guards the queue and the end flag, which the thread sets as
// it finishes. Destruction writes a byte to a pipe the thread also polls, then joins it before
// closing the pipe. The input descriptor itself is left open.
struct LineReader::State {
    explicit State(int fd) : fd(fd) {
        if (::pipe(stopPipe) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
        // Started last, since the thread polls the pipe at once.
        thread = std::thread([this] { readAll(); });
    }
    ~State() {
        const char stop = 1;
        [[maybe_unused]] const ssize_t n = ::write(stopPipe[1], &stop, 1);
        thread.join();
        ::close(stopPipe[0]);
        ::close(stopPipe[1]);
    }
    void readAll();

    int fd;
    int stopPipe[2] = {-1, -1};
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<std::string> lines;
    bool inputEnded = false;
    std::thread thread;
};

void LineReader::State::readAll() {
    std::string partial;
    char buffer[4096];
    bool stopped = false;
    for (;;) {
        pollfd fds[2] = {{fd, POLLIN, 0}, {stopPipe[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // Checked before the input, so that a steady stream of lines cannot delay the stop.
        if (fds[1].revents != 0) {
            stopped = true;
            break;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n <= 0) break;
        partial.append(buffer, static_cast<std::size_t>(n));
        std::vector<std::string> whole;
        // With "ab\ncd" held, "ab" is queued and "cd" waits for the rest of its line.
        for (std::size_t end; (end = partial.find('\n')) != std::string::npos; partial.erase(0, end + 1))
            whole.push_back(partial.substr(0, end));
        if (whole.empty()) continue;
        const std::lock_guard lock(mutex);
        lines.insert(lines.end(), std::make_move_iterator(whole.begin()),
                     std::make_move_iterator(whole.end()));
        arrived.notify_all();
    }
    const std::lock_guard lock(mutex);
    // Input that ends without a newline still gives its last line; a stop drops it.
    if (!partial.empty() && !stopped) lines.push_back(std::move(partial));
    inputEnded = true;
    arrived.notify_all();
}

LineReader::LineReader(int fd) : state_(std::make_unique<State>(fd)) {}

LineReader::~LineReader() = default;

std::optional<std::string> LineReader::next(bool wait) {
    std::unique_lock lock(state_->mutex);
    // The end flag wakes a waiter that no line will reach. Without waiting, an empty result may
    // only mean nothing yet, which ended() tells apart.
    if (wait) state_->arrived.wait(lock, [this] { return !state_->lines.empty() || state_->inputEnded; });
    if (state_->lines.empty()) return std::nullopt;
    std::string line = std::move(state_->lines.front());
    state_->lines.pop_front();
    return line;
}

bool LineReader::ended() {
    const std::lock_guard lock(state_->mutex);
    return state_->inputEnded && state_->lines.empty();
}

} // namespace engine
