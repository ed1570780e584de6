// Time and heap allocations of one joystick event through the translation.
#include "accepting_output.h"

#include "core/extra_inputs.h"
#include "core/translation.h"

#include <benchmark/benchmark.h>

#include <atomic>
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

void reportAllocations(benchmark::State& state, long before) {
    const long count = allocations.load() - before;
    state.counters["allocs_per_event"] =
        benchmark::Counter(static_cast<double>(count) / static_cast<double>(state.iterations()));
}

// Both axes change on every event, so every event maps and sends two messages.
void BM_MoveEvent(benchmark::State& state) {
    setUp();
    AcceptingOutput out;
    const uint32_t params[2] = {0x00000000u, 0xFFFFFFFFu};
    unsigned i = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        MoveResult r = translateMove(Globals, &out, params[i++ & 1]);
        benchmark::DoNotOptimize(r);
    }
    reportAllocations(state, before);
    benchmark::DoNotOptimize(out.sum);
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
    AcceptingOutput out;
    const uint32_t params[2] = {0x10001000u, 0xF000F000u};
    unsigned i = 0;
    const long before = allocations.load();
    for (auto _ : state) {
        MoveResult r = translateMove(Globals, &out, params[i++ & 1]);
        benchmark::DoNotOptimize(r);
    }
    reportAllocations(state, before);
    benchmark::DoNotOptimize(out.sum);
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

} // namespace

BENCHMARK_MAIN();
