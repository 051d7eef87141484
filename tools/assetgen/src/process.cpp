// SPDX-License-Identifier: GPL-3.0-or-later
#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

// Finds command-line tools on PATH and runs them as child processes, waiting for each to end.
// runProgram and captureProgram both go through runWith, which connects the child's three standard
// streams, feeds its input on request, reaps it and turns a failure into an exception. Output and
// errors go to files or /dev/null instead of pipes, so the child cannot block on them while the
// parent is still writing its input. The child inherits this process's environment through
// environ.
extern char** environ;

namespace assetgen {

std::string findProgram(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::string p = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= p.size()) {
        size_t end = p.find(':', start);
        // The end of the string counts as a closing colon: for "/a:/b" the second round has start
        // 3 and end 5, and start = 6 then ends the loop.
        if (end == std::string::npos) end = p.size();
        std::string candidate = p.substr(start, end - start) + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return {};
}

void requireProgram(const std::string& name, const std::string& debianPackage) {
    if (findProgram(name).empty())
        throw std::runtime_error(name + " was not found on PATH; install the Debian package '" +
                                 debianPackage + "'");
}

namespace {
// Declared early because both public functions call it; a null out sends the child's standard
// output to /dev/null.
void runWith(const std::vector<std::string>& argv, const Feeder& feed, FILE* out);
}

void runProgram(const std::vector<std::string>& argv, const Feeder& feed) {
    runWith(argv, feed, nullptr);
}

std::string captureProgram(const std::vector<std::string>& argv) {
    FILE* out = std::tmpfile();
    if (!out) throw std::runtime_error("cannot create a temporary file");
    try {
        runWith(argv, {}, out);
    } catch (...) {
        std::fclose(out);
        throw;
    }
    std::string text;
    // The child wrote through a duplicate of this descriptor and so moved the shared file offset;
    // reading must start again from the front.
    std::rewind(out);
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0)
        text.append(buf, n);
    std::fclose(out);
    return text;
}

namespace {
void runWith(const std::vector<std::string>& argv, const Feeder& feed, FILE* out) {
    std::string exe = findProgram(argv.at(0));
    if (exe.empty()) throw std::runtime_error(argv[0] + " was not found on PATH");
    std::vector<char*> args;
    for (auto& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    // posix_spawn needs a null-terminated list. The pointers belong to argv's strings, which
    // outlive the call.
    args.push_back(nullptr);

    // Error output goes to an anonymous temporary file, read back on failure.
    FILE* err = std::tmpfile();
    if (!err) throw std::runtime_error("cannot create a temporary file");
    int inPipe[2] = {-1, -1};
    // Close-on-exec keeps both ends out of children that other threads start meanwhile; a stray
    // write end would hide the end of input from this child.
    if (feed && pipe2(inPipe, O_CLOEXEC) != 0) {
        std::fclose(err);
        throw std::runtime_error("cannot create a pipe");
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (feed)
        posix_spawn_file_actions_adddup2(&fa, inPipe[0], 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (out)
        posix_spawn_file_actions_adddup2(&fa, fileno(out), 1);
    else
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, fileno(err), 2);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, exe.c_str(), &fa, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    // While the parent held a read end, writing to a child that has quit could fill the pipe and
    // block forever.
    if (feed) close(inPipe[0]);
    if (rc != 0) {
        if (feed) close(inPipe[1]);
        std::fclose(err);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    bool writeFailed = false;
    if (feed) {
        auto write = [&](const void* data, size_t n) {
            const char* p = static_cast<const char*>(data);
            while (n > 0 && !writeFailed) {
                ssize_t k = ::write(inPipe[1], p, n);
                if (k < 0) {
                    if (errno == EINTR) continue;
                    writeFailed = true; // the tool quit early; its status tells why
                    break;
                }
                p += k;
                n -= static_cast<size_t>(k);
            }
        };
        feed(write);
        // Signals the end of input. It must come before waitpid, as a tool that reads to the end
        // would otherwise not exit.
        close(inPipe[1]);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || writeFailed) {
        std::string text;
        std::rewind(err);
        char buf[512];
        size_t n;
        // Reads whole blocks until the text has 4000 bytes or more, so the message holds at most 8
        // * 512 = 4096.
        while ((n = std::fread(buf, 1, sizeof buf, err)) > 0 && text.size() < 4000)
            text.append(buf, n);
        std::fclose(err);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        throw std::runtime_error(argv[0] + " failed" + (text.empty() ? std::string() : ": " + text));
    }
    std::fclose(err);
}
} // namespace

} // namespace assetgen
