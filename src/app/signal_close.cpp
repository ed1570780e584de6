// SPDX-License-Identifier: GPL-3.0-or-later
#include "signal_close.h"

#include <QObject>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace signal_close {
namespace {

// Carries caught signals out of the signal handler and into the event loop as single bytes in a
// pipe. install() makes the pipe before it sets the handlers, so onSignal() has somewhere to
// write; watch() then hands the bytes to its handler.
int pipeFds[2] = {-1, -1};

void onSignal(int signal) {
    // The write may change errno under the code that was interrupted, so it is put back.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    // A full pipe already holds a signal to act on.
    [[maybe_unused]] const ssize_t n = ::write(pipeFds[1], &byte, 1);
    errno = saved;
}

} // namespace

bool install() {
    if (pipeFds[0] >= 0) return true;
    // Non-blocking at both ends: a full pipe cannot hang the signal handler, and the read loop in
    // watch() ends once the pipe is empty.
    if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = &onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    bool ok = true;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        ok = ::sigaction(s, &action, nullptr) == 0 && ok;
    return ok;
}

void watch(QObject* context, std::function<void(int)> handler) {
    if (pipeFds[0] < 0) return;
    auto* notifier = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context,
                     [handler = std::move(handler)] {
                         unsigned char byte = 0;
                         while (::read(pipeFds[0], &byte, 1) == 1)
                             handler(byte);
                     });
}

} // namespace signal_close
