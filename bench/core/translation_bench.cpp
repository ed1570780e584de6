// SPDX-License-Identifier: GPL-3.0-or-later
// Time and heap allocations of one joystick event through the translation.
#include "accepting_output.h"

#include "core/extra_inputs.h"
#include "core/pad.h"
#include "core/translation.h"
#include "core/transpose.h"

#include <benchmark/benchmark.h>

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// Every allocation of the process goes through here, so the event loops below can show that
// they allocate nothing.
std::atomic<long> allocations{0};

} // namespace

void* operator new(std::size_t size) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

TControllerDef def(int top, uint8_t status, uint8_t lowPos, uint8_t highPos) {
    TControllerDef d{};
    d.Top = static_cast<int16_t>(top);
    d.Half = static_cast<int16_t>(top / 2);
    d.Msg[0] = status;
    d.Msg[1] = 0x01;
    d.Count = 3;
    d.LowPos = lowPos;
    d.HighPos = highPos;
    return d;
}

void setUp() {
    resetGlobals();
    // Horizontal: 7-bit control change; vertical: 14-bit pitch bend.
    Globals.AxisX.Def = def(127, 0xB0, 2, 0);
    Globals.AxisY.Def = def(16383, 0xE0, 1, 2);
    Globals.Btn1.Def = def(127, 0x90, 2, 0);
    for (TAssignment* a : {&Globals.AxisX, &Globals.AxisY}) {
        a->Center = 5;
        a->Sens = 10;
    }
}

// Counts the messages it takes.
class CountingOutput final : public ShortMessageOutput {
public:
    uint32_t sendShortMessage(ShortMessage message) override {
        sum += message;
        ++count;
        return 0;
    }
    uint32_t sum = 0;
    long count = 0;
};

void reportAllocations(benchmark::State& state, long before) {
    const long count = allocations.load() - before;
    state.counters["allocs_per_event"] =
        benchmark::Counter(static_cast<double>(count) / static_cast<double>(state.iterations()));
}

// Times movement events that alternate between the two positions of `params` (each a
// joystick's packed X and Y), with the allocations they make.
void timeAlternatingMoves(benchmark::State& state, const std::array<uint32_t, 2>& params) {
    AcceptingOutput out;
    unsigned i = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        MoveResult r = translateMove(Globals, &out, params[i++ & 1]);
        benchmark::DoNotOptimize(r);
    }
    reportAllocations(state, before);
    benchmark::DoNotOptimize(out.sum);
}

// Both axes change on every event, so every event maps and sends two messages.
void BM_MoveEvent(benchmark::State& state) {
    setUp();
    timeAlternatingMoves(state, {0x00000000u, 0xFFFFFFFFu});
}
BENCHMARK(BM_MoveEvent);

// Equal values: mapping and change detection only, nothing sent.
void BM_MoveEventUnchanged(benchmark::State& state) {
    setUp();
    AcceptingOutput out;
    translateMove(Globals, &out, 0x80008000u);
    const long before = allocations.load();
    for (auto _ : state) {
        MoveResult r = translateMove(Globals, &out, 0x80008000u);
        benchmark::DoNotOptimize(r);
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_MoveEventUnchanged);

// Press and release alternately on button 1.
void BM_ButtonEvent(benchmark::State& state) {
    setUp();
    AcceptingOutput out;
    unsigned i = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        const ButtonEdge edge = (i++ & 1) ? ButtonEdge::Release : ButtonEdge::Press;
        ButtonResult r = translateButtons(Globals, &out, JOY_BUTTON1CHG, edge);
        benchmark::DoNotOptimize(r);
    }
    reportAllocations(state, before);
    benchmark::DoNotOptimize(out.sum);
}
BENCHMARK(BM_ButtonEvent);

// The two axes with a dead zone (first argument, percent; 0 is the anchor without one) in the
// classic (second argument 0) or the fine mapping (1): positions either side of the zone, so each
// event stretches the travel, maps the position and its side's end and takes the centre value.
void BM_MoveEventDeadZone(benchmark::State& state) {
    setUp();
    const auto percent = static_cast<uint8_t>(state.range(0));
    Globals.ZoneX = {percent, false};
    Globals.ZoneY = {percent, false};
    Globals.Mapping = state.range(1) ? AxisMapping::Fine : AxisMapping::Classic;
    timeAlternatingMoves(state, {0x10001000u, 0xF000F000u});
}
BENCHMARK(BM_MoveEventDeadZone)->Args({0, 0})->Args({10, 0})->Args({0, 1})->Args({10, 1});

// A gamepad's six axes in one movement: the two of the main window and four further ones
// (right stick, triggers), all changing on every event, so every event maps and sends six
// messages. Argument 0: classic mapping, 1: fine.
void BM_GamepadMoveEvent(benchmark::State& state) {
    setUp();
    Globals.Mapping = state.range(0) ? AxisMapping::Fine : AxisMapping::Classic;
    for (int n = 2; n < 6; ++n) {
        Globals.Extra.ensure(axisInput(n));
        Globals.Extra.axis(n)->A.Def = def(n % 2 ? 16383 : 127, 0xB0, 2, n % 2 ? 1 : 0);
        Globals.Extra.axis(n)->A.Channel = static_cast<uint8_t>(n);
    }
    AcceptingOutput out;
    const uint32_t params[2] = {0x00000000u, 0xFFFFFFFFu};
    const AxisPosition extra[2][4] = {{{2, 0}, {3, 0}, {4, 0}, {5, 0}},
                                      {{2, 65535}, {3, 65535}, {4, 65535}, {5, 65535}}};
    std::optional<int16_t> shown[4];
    unsigned i = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        const unsigned k = i++ & 1;
        MoveResult r = translateMove(Globals, &out, params[k]);
        translateExtraAxes(Globals, &out, extra[k], shown);
        benchmark::DoNotOptimize(r);
        benchmark::DoNotOptimize(shown);
    }
    reportAllocations(state, before);
    benchmark::DoNotOptimize(out.sum);
}
BENCHMARK(BM_GamepadMoveEvent)->Arg(0)->Arg(1);

// A further button pressed and released alternately.
void BM_ExtraButtonEvent(benchmark::State& state) {
    setUp();
    Globals.Extra.ensure(buttonInput(7));
    *Globals.Extra.assignment(buttonInput(7)) = Globals.Btn1;
    AcceptingOutput out;
    unsigned i = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        const ButtonEdge edge = (i++ & 1) ? ButtonEdge::Release : ButtonEdge::Press;
        InputResult r = translateInput(Globals, &out, buttonInput(7), edge);
        benchmark::DoNotOptimize(r);
    }
    reportAllocations(state, before);
    benchmark::DoNotOptimize(out.sum);
}
BENCHMARK(BM_ExtraButtonEvent);

// One further axis through a cycle of three samples, 5 ms apart: a little off rest, full travel,
// back to rest. As a slider (the anchor) each sample sends its value; as a pad the second strikes
// (timing the pull and computing its velocity) and the third lets go, the first only starts the
// timing. Argument 0: slider, 1: pad. Both count the messages each event sent.
void BM_TriggerCycle(benchmark::State& state) {
    setUp();
    Globals.Extra.ensure(axisInput(2));
    ExtraAxis& trigger = *Globals.Extra.axis(2);
    trigger.Pad.Enabled = state.range(0) == 1;
    trigger.A.Def = trigger.Pad.Enabled ? def(127, 0x90, 2, 0) : def(127, 0xB0, 2, 0);
    trigger.A.Center = 5;
    trigger.A.Sens = 10;
    CountingOutput out;
    const uint16_t cycle[3] = {3277, 65535, 0};
    uint32_t time = 0;
    unsigned i = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        AxisPosition moved{2, cycle[i++ % 3], time += 5000};
        translateExtraAxes(Globals, &out, std::span(&moved, 1));
    }
    reportAllocations(state, before);
    state.counters["messages_per_event"] = benchmark::Counter(
        static_cast<double>(out.count) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_TriggerCycle)->Arg(0)->Arg(1);

// A further note button pressed and released alternately, its notes transposed an octave (the
// anchor is BM_ExtraButtonEvent, untransposed).
void BM_TransposedButtonEvent(benchmark::State& state) {
    setUp();
    Globals.Extra.ensure(buttonInput(7));
    *Globals.Extra.assignment(buttonInput(7)) = Globals.Btn1;
    Globals.Transpose.Shift = 12;
    AcceptingOutput out;
    unsigned i = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        const ButtonEdge edge = (i++ & 1) ? ButtonEdge::Release : ButtonEdge::Press;
        InputResult r = translateInput(Globals, &out, buttonInput(7), edge);
        benchmark::DoNotOptimize(r);
    }
    reportAllocations(state, before);
    benchmark::DoNotOptimize(out.sum);
}
BENCHMARK(BM_TransposedButtonEvent);

// Shows that the counter sees allocations: one per iteration here.
void BM_AllocationCounterCheck(benchmark::State& state) {
    const long before = allocations.load();
    for (auto _ : state) {
        int* p = new int(1);
        benchmark::DoNotOptimize(p);
        delete p;
    }
    reportAllocations(state, before);
}
BENCHMARK(BM_AllocationCounterCheck);

// The velocity of pulls from rest to full travel, each curve: it must fall as the pull slows.
void printVelocityTable() {
    const uint32_t pullsMs[] = {1, 2, 5, 10, 20, 40, 80, 150, 300, 600, 1000, 2000};
    std::printf("pad velocity by pull time (rest to full)\n%8s %7s %7s %7s\n", "pull ms", "linear",
                "soft", "hard");
    bool monotone = true;
    int last[3] = {128, 128, 128};
    for (const uint32_t ms : pullsMs) {
        int v[3];
        for (int c = 0; c < 3; ++c) {
            v[c] = padVelocity(static_cast<PadCurve>(c), ms * 1000);
            if (v[c] > last[c] || v[c] < 1) monotone = false;
            last[c] = v[c];
        }
        std::printf("%8u %7d %7d %7d\n", ms, v[0], v[1], v[2]);
    }
    std::printf("never rising as the pull slows, never 0: %s\n\n", monotone ? "yes" : "NO");
}

} // namespace

int main(int argc, char** argv) {
    printVelocityTable();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
