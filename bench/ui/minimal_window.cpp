// SPDX-License-Identifier: GPL-3.0-or-later
// The yardstick for the start-up figure: one empty Qt Widgets window that closes on SIGTERM the
// way Korvane does (a pipe written by the handler, read in the event loop).
#include <QApplication>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace {
int fds[2];
void onTerm(int) {
    const char b = 1;
    [[maybe_unused]] ssize_t n = write(fds[1], &b, 1);
}
} // namespace

int main(int argc, char** argv) {
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
    struct sigaction a {};
    a.sa_handler = onTerm;
    sigaction(SIGTERM, &a, nullptr);
    QApplication app(argc, argv);
    QWidget w;
    w.resize(438, 360);
    w.show();
    QSocketNotifier n(fds[0], QSocketNotifier::Read);
    QObject::connect(&n, &QSocketNotifier::activated, &w, [&w] { w.close(); });
    return QApplication::exec();
}
