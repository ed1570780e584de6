// SPDX-License-Identifier: GPL-3.0-or-later
// The headless mode as the program runs it (runHeadless), with an SDL virtual joystick of its own
// that the test drives through standard input, one command a line:
//   attach | detach | move X Y | buttons B1 B2        a joystick of 2 axes and 2 buttons
//   pad | axis N V | button N 0|1 | hat N V | unpad   a gamepad of 6 axes, 15 buttons and a hat
//                                                     (V in SDL's units)
// Each command is answered with "ok <command>" (or "failed <command>") on standard output once
// the capture layer has taken it. Arguments: --profile FILE.
#include "app/headless.h"
#include "app/signal_close.h"
#include "virtual_gamepad.h"
#include "virtual_joystick.h"

#include "devices/joystick/joystick_service.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSocketNotifier>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

bool runPad(std::unique_ptr<VirtualGamepad>& pad, const std::string& line) {
    if (line == "pad") {
        if (!pad) pad = std::make_unique<VirtualGamepad>();
        return pad->attached();
    }
    if (!pad) return false;
    if (line == "unpad") {
        pad.reset();
        return true;
    }
    return pad->play(line);
}

bool run(std::unique_ptr<VirtualJoystick>& stick, std::unique_ptr<VirtualGamepad>& pad,
         const std::string& line) {
    unsigned a = 0, b = 0;
    if (line == "pad" || line == "unpad" || line.rfind("axis ", 0) == 0 ||
        line.rfind("button ", 0) == 0 || line.rfind("hat ", 0) == 0) {
        // A pad change is played before it is answered, as a test of the window plays each
        // change before the next: the capture layer reports a movement once per period, so
        // changes played in one period would otherwise reach the player as one.
        const uint64_t before = joystickServiceState().messagesPosted;
        if (!runPad(pad, line)) return false;
        QDeadlineTimer deadline(200); // a change that maps to nothing new posts nothing
        while (joystickServiceState().messagesPosted == before && !deadline.hasExpired())
            QThread::yieldCurrentThread();
        QCoreApplication::sendPostedEvents();
        return true;
    }
    if (line == "attach") {
        if (!stick) stick = std::make_unique<VirtualJoystick>();
        return stick->attached() || stick->attach();
    }
    if (!stick) return false;
    if (line == "detach") return stick->detach();
    if (std::sscanf(line.c_str(), "move %u %u", &a, &b) == 2)
        return stick->setAxes(VirtualJoystick::toSdl(static_cast<uint16_t>(a)),
                              VirtualJoystick::toSdl(static_cast<uint16_t>(b)));
    if (std::sscanf(line.c_str(), "buttons %u %u", &a, &b) == 2)
        return stick->setButtons(a != 0, b != 0);
    return false;
}

} // namespace

int main(int argc, char** argv) {
    signal_close::install();
    std::string profile;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--profile") == 0) profile = argv[i + 1];
    std::unique_ptr<VirtualJoystick> stick;
    std::unique_ptr<VirtualGamepad> pad;
    std::string pending;
    std::unique_ptr<QSocketNotifier> input;
    const int rc = runHeadless(argc, argv, profile, stderr, [&](QCoreApplication&) {
        input = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(input.get(), &QSocketNotifier::activated, [&] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                input->setEnabled(false);
                return;
            }
            pending.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = pending.find('\n')) != std::string::npos;) {
                const std::string line = pending.substr(0, end);
                pending.erase(0, end + 1);
                std::printf("%s %s\n", run(stick, pad, line) ? "ok" : "failed", line.c_str());
                std::fflush(stdout);
            }
        });
    });
    input.reset();
    pad.reset();
    stick.reset();
    return rc;
}
