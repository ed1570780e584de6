// The headless mode as the program runs it (runHeadless), with an SDL virtual joystick of its own
// that the test drives through standard input, one command a line:
//   attach | detach | move X Y | buttons B1 B2
// Each command is answered with "ok <command>" (or "failed <command>") on standard output once
// the capture layer has taken it. Arguments: --profile FILE.
#include "devices/virtual_joystick.h"
#include "ui/headless.h"
#include "ui/signal_close.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

namespace {

bool run(std::unique_ptr<VirtualJoystick>& stick, const std::string& line) {
    unsigned a = 0, b = 0;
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
                std::printf("%s %s\n", run(stick, line) ? "ok" : "failed", line.c_str());
                std::fflush(stdout);
            }
        });
    });
    input.reset();
    stick.reset();
    return rc;
}
