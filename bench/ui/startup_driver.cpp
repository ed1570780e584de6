// Start-up of a program that closes in order on SIGTERM: starts it, waits until it catches
// SIGTERM (its handler is the first thing it installs), sends SIGTERM and waits for its end. The
// signal is read by the program's event loop once it runs, so the whole run is the start-up, the
// first turn of the event loop and the close. Timed as a whole process, side by side with
// korvane_bench_minimal_window, which does the same with one empty Qt window.
//   korvane_startup_driver PROGRAM [ARG ...]
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

namespace {

bool catchesTerm(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("SigCgt:", 0) == 0)
            return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s PROGRAM [ARG ...]\n", argv[0]);
        return 2;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(argv[1], argv + 1);
        _exit(127);
    }
    // Waits while the program has not caught SIGTERM yet, but did exec (its own image).
    for (int i = 0; i < 200000 && !catchesTerm(pid); ++i)
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
