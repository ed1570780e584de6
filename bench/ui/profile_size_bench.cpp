// SPDX-License-Identifier: GPL-3.0-or-later
// The window's start and close on profiles of three sizes, side by side in one run, on the real
// parts (a JACK server of its own, the offscreen platform): the default profile, and the default
// profile grown to 1 MB and to 50 MB by notes the user keeps in it (comment lines and sections
// the program does not read). Each start is a new process's, as a user's is: the process makes
// its application object, then the window (construct and show, which runs Init) is timed, then
// its close. The sizes take turns. Every profile is first opened and closed once, so that the
// measured closes find the settings as they are and write nothing; a close that wrote anyway is
// reported. Prints the median and fastest start and close of each size, the ratios of the starts
// to the default profile's, and the goals.
// Run: korvane_bench_window_profile [rounds, default 15]
#include "window_bench_rig.h"

#include <QProcess>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

using Clock = std::chrono::steady_clock;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The default profile followed by the user's notes up to `bytes`: mostly comment lines, with a
// section of unrelated keys every 200 lines.
std::string grownProfile(const std::string& base, size_t bytes) {
    std::string text = base;
    for (long line = 0; text.size() < bytes; ++line) {
        if (line % 200 == 0) {
            text += "\n[Notes" + std::to_string(line / 200) + "]\n";
            text += "keeper=the user\nwhen=long ago\n";
        }
        text += "; a note the user keeps in the profile, line " + std::to_string(line) + "\n";
    }
    return text;
}

// As a start finds it: saved at an earlier close, long enough ago to have settled.
void backdate(const std::string& path) {
    const timespec earlier[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), earlier, 0);
}

struct Figures {
    std::string label;
    std::string path;
    size_t size = 0;
    std::vector<double> start, close; // ms
    int closesThatWrote = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double fastest(const std::vector<double>& v) {
    return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}
double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// One start and close in this process; prints "start-ms close-ms wrote".
int startAndClose(int argc, char** argv, const std::string& path) {
    QApplication app(argc, argv);
    const std::string before = readFile(path);
    const auto t0 = Clock::now();
    auto w = std::make_unique<TJoyCntrl>(path);
    w->show();
    const auto t1 = Clock::now();
    QApplication::processEvents();
    const auto t2 = Clock::now();
    w->close();
    const auto t3 = Clock::now();
    w.reset();
    const bool wrote = readFile(path) != before;
    std::printf("%.3f %.3f %d\n", ms(t1 - t0), ms(t3 - t2), wrote ? 1 : 0);
    return 0;
}

// Runs startAndClose in a new process of this program.
bool runOne(const std::string& self, Figures& f, bool counted) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QString::fromStdString(self),
                {QStringLiteral("--one"), QString::fromStdString(f.path)});
    if (!child.waitForFinished(120'000) || child.exitCode() != 0) return false;
    double start = 0, close = 0;
    int wrote = 0;
    if (std::sscanf(child.readAllStandardOutput().constData(), "%lf %lf %d", &start, &close,
                    &wrote) != 3)
        return false;
    if (wrote) backdate(f.path);
    if (!counted) return true;
    f.start.push_back(start);
    f.close.push_back(close);
    f.closesThatWrote += wrote;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && std::string(argv[1]) == "--one") return startAndClose(argc, argv, argv[2]);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 15;
    WindowBenchRig rig("korvane-bench-profile");
    if (!rig.ok()) return 1;
    QCoreApplication app(argc, argv); // for QProcess
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    QTemporaryDir dir;
    const std::string base = readFile(KORVANE_SOURCE_PROFILE);
    if (base.empty() || !dir.isValid()) {
        std::fprintf(stderr, "cannot make the profiles\n");
        return 1;
    }
    std::vector<Figures> sizes;
    for (auto [label, bytes] : {std::pair{"default", size_t{0}},
                                {"1 MB", size_t{1'000'000}},
                                {"50 MB", size_t{50'000'000}}}) {
        Figures f;
        f.label = label;
        f.path = dir.filePath(QStringLiteral("korvane-%1.ini").arg(sizes.size())).toStdString();
        const std::string text = grownProfile(base, bytes);
        std::ofstream(f.path, std::ios::binary) << text;
        f.size = text.size();
        sizes.push_back(std::move(f));
    }
    // The first run of each leaves the settings as a close leaves them; the second warms up.
    for (int round = -2; round < rounds; ++round)
        for (Figures& f : sizes)
            if (!runOne(self, f, round >= 0)) {
                std::fprintf(stderr, "a start with %s failed\n", f.path.c_str());
                return 1;
            }

    std::printf("window start (construct and show: Init) and close with nothing changed, %d "
                "rounds, side by side, a new process each\n",
                rounds);
    std::printf("%-8s %10s %12s %12s %12s %12s\n", "profile", "bytes", "start med", "start min",
                "close med", "close min");
    for (const Figures& f : sizes)
        std::printf("%-8s %10zu %9.2f ms %9.2f ms %9.2f ms %9.2f ms\n", f.label.c_str(), f.size,
                    median(f.start), fastest(f.start), median(f.close), fastest(f.close));
    const double tiny = median(sizes[0].start);
    std::printf("start 1 MB / default: %.2fx (goal at most 1.1x)\n", median(sizes[1].start) / tiny);
    std::printf("start 50 MB / default: %.2fx (goal at most 2x)\n", median(sizes[2].start) / tiny);
    std::printf("close 50 MB, nothing changed: %.2f ms (goal at most 50 ms)\n",
                median(sizes[2].close));
    int wrote = 0;
    for (const Figures& f : sizes)
        wrote += f.closesThatWrote;
    if (wrote > 0) std::printf("NOTE: %d measured closes wrote the profile\n", wrote);
    return 0;
}
