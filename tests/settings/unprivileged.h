// SPDX-License-Identifier: GPL-3.0-or-later
// Running part of a test as an ordinary user: permission bits mean nothing to root, so as
// root the part runs in a forked child that has dropped to uid/gid 65534 (nobody).
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace unprivileged {

inline bool asRoot() {
    return ::geteuid() == 0;
}
// The user the part runs as, and its group: who the test's files must belong to.
inline uid_t uid() {
    return asRoot() ? 65534 : ::geteuid();
}
inline gid_t gid() {
    return asRoot() ? 65534 : ::getegid();
}

// Makes `path` belong to that user (nothing to do when the test is not root).
inline void own(const std::string& path) {
    if (asRoot()) {
        ASSERT_EQ(::chown(path.c_str(), uid(), gid()), 0) << path;
    }
}

struct Outcome {
    bool ran = false; // false: could not drop privileges (`text` says why)
    std::string text; // what the body returned
};

// Runs `body` as that user and gives back its text.
inline Outcome run(const std::function<std::string()>& body) {
    if (!asRoot()) return {true, body()};
    int channel[2];
    if (::pipe(channel) != 0) return {false, "pipe() failed"};
    const pid_t child = ::fork();
    if (child < 0) return {false, "fork() failed"};
    if (child == 0) {
        ::close(channel[0]);
        std::string text;
        char tag = 'R';
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0) {
            tag = 'S';
            text = "cannot drop privileges with setresuid (no CAP_SETUID here)";
        } else {
            text = body();
        }
        const std::string message = tag + text;
        size_t done = 0;
        while (done < message.size()) {
            const ssize_t n = ::write(channel[1], message.data() + done, message.size() - done);
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string message;
    char buffer[4096];
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (message.empty() || !WIFEXITED(status)) return {false, "the unprivileged child died"};
    return {message[0] == 'R', message.substr(1)};
}

} // namespace unprivileged

// Runs the body as an ordinary user, or skips the test saying why it cannot.
#define KORVANE_AS_USER(outcome, body)                                                             \
    const unprivileged::Outcome outcome = unprivileged::run(body);                                 \
    if (!outcome.ran) GTEST_SKIP() << outcome.text
