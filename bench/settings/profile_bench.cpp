// SPDX-License-Identifier: GPL-3.0-or-later
// The profile reads of a start-up (the 127 definition lines and the 18 settings, through the
// same functions the window uses) on the default profile and on a 50 MB one, each from a
// fresh process's point of view (nothing kept yet); and a save of the window's settings.
#include "core/records.h"
#include "settings/definitions.h"
#include "settings/profile.h"
#include "settings/profile_cache.h"
#include "settings/settings_data.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A scratch profile: the default profile, grown to `bytes` by a section of notes.
class ScratchProfile {
public:
    ScratchProfile(size_t bytes, bool settled) {
        char name[] = "/tmp/korvane-bench-XXXXXX";
        if (!::mkdtemp(name)) throw std::runtime_error("mkdtemp");
        dir_ = name;
        path_ = dir_ + "/korvane.ini";
        std::string text = readFile(KORVANE_SOURCE_PROFILE);
        if (text.size() < bytes) {
            text += "\n[Notes]\n";
            for (long i = 0; text.size() < bytes; ++i)
                text += "note" + std::to_string(i) + "=a line the user keeps in the profile\n";
        }
        std::ofstream(path_, std::ios::binary) << text;
        size_ = text.size();
        if (settled) {
            // Saved at an earlier close, as a start-up finds it.
            const timespec earlier[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
            ::utimensat(AT_FDCWD, path_.c_str(), earlier, 0);
        }
    }
    ~ScratchProfile() {
        ::unlink(path_.c_str());
        ::rmdir(dir_.c_str());
    }
    const std::string& path() const { return path_; }
    size_t size() const { return size_; }

private:
    std::string dir_, path_;
    size_t size_ = 0;
};

void startUp(benchmark::State& state, size_t bytes, bool settled) {
    const ScratchProfile file(bytes, settled);
    KorvaneGlobals g{};
    for (auto _ : state) {
        profile_cache::reset(); // a new process
        const Profile profile(file.path());
        const DefinitionNames names = loadDefinitions(profile, g);
        const LoadedSettings s = LoadSettings(profile);
        benchmark::DoNotOptimize(names);
        benchmark::DoNotOptimize(s);
    }
    state.counters["profile_MB"] = static_cast<double>(file.size()) / 1e6;
    state.counters["reads_per_startup"] = static_cast<double>(profile_cache::counts().reads);
    state.counters["definitions"] = g.SliderCount + g.ButtonCount;
}

void BM_StartUpDefaultProfile(benchmark::State& state) {
    startUp(state, 0, true);
}
void BM_StartUp50MBProfile(benchmark::State& state) {
    startUp(state, 50'000'000, true);
}
void BM_StartUpDefaultProfileJustWritten(benchmark::State& state) {
    startUp(state, 0, false);
}
// Right after another program wrote it: each read checks the bytes until the file has
// settled (see profile_cache); one start-up, the first.
void BM_StartUp50MBProfileJustWritten(benchmark::State& state) {
    startUp(state, 50'000'000, false);
}

void BM_SaveSettings(benchmark::State& state) {
    const ScratchProfile file(static_cast<size_t>(state.range(0)), true);
    Profile profile(file.path());
    SavedSettings s;
    int16_t period = 10;
    for (auto _ : state) {
        s.Period = static_cast<uint16_t>(period = static_cast<int16_t>(period % 900 + 11));
        const SaveResult r = SaveSettings(profile, s);
        if (!r.ok) state.SkipWithError(r.reason.c_str());
    }
    state.counters["profile_MB"] = static_cast<double>(file.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_StartUpDefaultProfile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StartUpDefaultProfileJustWritten)->Unit(benchmark::kMicrosecond)->Iterations(1);
BENCHMARK(BM_StartUp50MBProfile)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartUp50MBProfileJustWritten)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SaveSettings)->Arg(0)->Arg(50'000'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
