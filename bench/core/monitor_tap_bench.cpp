// SPDX-License-Identifier: GPL-3.0-or-later
// What the MIDI monitor's tap adds to each message sent: one short message straight to an
// accepting output, and the same through the tap (with the monitor's draining counted in).
// With the monitor closed the tap is not in the path at all, so the first figure is that case.
#include "accepting_output.h"

#include "core/midi_tap.h"
#include "core/translation.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_MessageDirect(benchmark::State& state) {
    AcceptingOutput out;
    ShortMessageOutput& path = out;
    uint32_t m = 0x4001B0;
    for (auto _ : state) {
        sendShortWithRetry(path, m);
        m ^= 0x010000;
    }
    benchmark::DoNotOptimize(out.sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageDirect);

// The monitor drains ten times a second; here every 1024 messages, far more often than that
// at any rate a stick produces, so the draining's share is not understated.
void BM_MessageThroughTap(benchmark::State& state) {
    AcceptingOutput out;
    MonitorTap tap(out);
    std::vector<MonitoredMessage> drained;
    drained.reserve(1024);
    uint32_t m = 0x4001B0;
    unsigned n = 0;
    for (auto _ : state) {
        sendShortWithRetry(tap, m);
        m ^= 0x010000;
        if ((++n & 1023) == 0) {
            drained.clear();
            tap.drain(drained);
        }
    }
    benchmark::DoNotOptimize(out.sum);
    benchmark::DoNotOptimize(drained.data());
    state.counters["missed"] = static_cast<double>(tap.missed());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MessageThroughTap);

// A whole movement event (both axes change, two messages), without and with the tap.
void moveEvents(benchmark::State& state, bool tapped) {
    resetGlobals();
    for (TAssignment* a : {&Globals.AxisX, &Globals.AxisY}) {
        a->Center = 5;
        a->Sens = 10;
        a->Def.Top = 127;
        a->Def.Half = 63;
        a->Def.Msg[0] = 0xB0;
        a->Def.Msg[1] = 0x01;
        a->Def.Count = 3;
        a->Def.LowPos = 2;
    }
    AcceptingOutput out;
    MonitorTap tap(out);
    std::vector<MonitoredMessage> drained;
    drained.reserve(2048);
    ShortMessageOutput* path = tapped ? static_cast<ShortMessageOutput*>(&tap) : &out;
    const uint32_t params[2] = {0x00000000u, 0xFFFFFFFFu};
    unsigned i = 0;
    for (auto _ : state) {
        MoveResult r = translateMove(Globals, path, params[i++ & 1]);
        benchmark::DoNotOptimize(r);
        if ((i & 511) == 0) {
            drained.clear();
            tap.drain(drained);
        }
    }
    benchmark::DoNotOptimize(out.sum);
    state.SetItemsProcessed(2 * state.iterations()); // messages
}
void BM_MoveEventDirect(benchmark::State& state) {
    moveEvents(state, false);
}
void BM_MoveEventThroughTap(benchmark::State& state) {
    moveEvents(state, true);
}
BENCHMARK(BM_MoveEventDirect);
BENCHMARK(BM_MoveEventThroughTap);

} // namespace

BENCHMARK_MAIN();
