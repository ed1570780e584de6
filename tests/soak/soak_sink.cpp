// SPDX-License-Identifier: GPL-3.0-or-later
// The soak's destination: a JACK client in a process of its own, so it outlives a restart of the
// JACK server (it opens its client again when the server is back) and can itself be restarted.
// Every MIDI message it receives goes to FILE as one line of hex bytes, flushed at once. With
// CYCLES, it also writes there what it read in each cycle that read something or that followed
// a late cycle reported by the server or a gap in the frames: "FRAME GAP EVENTS XRUNS LOST" (the
// cycle's first frame, the frames since the sink's cycle before, the events read, the server's
// late cycles so far for this client, jack_midi_get_lost_event_count of its input), and "open"
// before each new client's cycles.
//   korvane_soak_sink CLIENT_NAME FILE [CYCLES]
#include <jack/jack.h>
#include <jack/midiport.h>
#include <jack/ringbuffer.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

std::atomic<bool> quit{false};
std::atomic<bool> serverGone{false};
jack_port_t* port = nullptr;
jack_ringbuffer_t* ring = nullptr;
jack_ringbuffer_t* cycleRing = nullptr; // only with CYCLES
jack_client_t* client = nullptr;
std::atomic<uint32_t> xruns{0};
uint32_t xrunsWritten = 0; // process thread
jack_nframes_t lastFrame = 0;
bool anyFrame = false;

struct Cycle {
    jack_nframes_t frame, gap;
    uint32_t events, xruns, lost;
};

struct Message {
    uint8_t size;
    uint8_t bytes[3];
};

int process(jack_nframes_t frames, void*) {
    void* buffer = jack_port_get_buffer(port, frames);
    const uint32_t n = jack_midi_get_event_count(buffer);
    for (uint32_t i = 0; i < n; ++i) {
        jack_midi_event_t ev;
        if (jack_midi_event_get(&ev, buffer, i) != 0 || ev.size == 0 || ev.size > 3) continue;
        Message m{static_cast<uint8_t>(ev.size), {0, 0, 0}};
        std::memcpy(m.bytes, ev.buffer, ev.size);
        if (jack_ringbuffer_write_space(ring) >= sizeof m)
            jack_ringbuffer_write(ring, reinterpret_cast<const char*>(&m), sizeof m);
    }
    const uint32_t late = xruns.load(std::memory_order_relaxed);
    const jack_nframes_t frame = jack_last_frame_time(client);
    const jack_nframes_t gap = anyFrame ? frame - lastFrame : frames;
    lastFrame = frame;
    anyFrame = true;
    if (cycleRing && (n > 0 || late != xrunsWritten || gap != frames)) {
        const Cycle c{frame, gap, n, late, jack_midi_get_lost_event_count(buffer)};
        if (jack_ringbuffer_write_space(cycleRing) >= sizeof c) {
            jack_ringbuffer_write(cycleRing, reinterpret_cast<const char*>(&c), sizeof c);
            xrunsWritten = late;
        }
    }
    return 0;
}

int onXrun(void*) {
    xruns.fetch_add(1, std::memory_order_relaxed);
    return 0;
}

void onShutdown(void*) {
    serverGone = true;
}

void quiet(const char*) {}

// Writes what the process callback has taken; true when there was something.
bool drain(FILE* out) {
    Message m;
    bool any = false;
    while (jack_ringbuffer_read_space(ring) >= sizeof m) {
        jack_ringbuffer_read(ring, reinterpret_cast<char*>(&m), sizeof m);
        for (int i = 0; i < m.size; ++i)
            std::fprintf(out, i ? " %02X" : "%02X", m.bytes[i]);
        std::fputc('\n', out);
        any = true;
    }
    if (any) std::fflush(out);
    return any;
}

void drainCycles(FILE* out) {
    Cycle c;
    bool any = false;
    while (cycleRing && jack_ringbuffer_read_space(cycleRing) >= sizeof c) {
        jack_ringbuffer_read(cycleRing, reinterpret_cast<char*>(&c), sizeof c);
        std::fprintf(out, "%u %u %u %u %u\n", c.frame, c.gap, c.events, c.xruns, c.lost);
        any = true;
    }
    if (any) std::fflush(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: %s CLIENT_NAME FILE [CYCLES]\n", argv[0]);
        return 2;
    }
    std::signal(SIGTERM, [](int) { quit = true; });
    std::signal(SIGINT, [](int) { quit = true; });
    FILE* out = std::fopen(argv[2], "a");
    FILE* cycles = argc == 4 ? std::fopen(argv[3], "a") : nullptr;
    if (!out || (argc == 4 && !cycles)) return 1;
    if (cycles) cycleRing = jack_ringbuffer_create(1 << 20);
    jack_set_error_function(quiet);
    jack_set_info_function(quiet);
    ring = jack_ringbuffer_create(1 << 22);
    while (!quit) {
        serverGone = false;
        jack_status_t status{};
        xruns = 0;
        xrunsWritten = 0;
        anyFrame = false;
        client = jack_client_open(argv[1], JackNoStartServer, &status);
        if (!client) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        port = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, process, nullptr);
        jack_on_shutdown(client, onShutdown, nullptr);
        jack_set_xrun_callback(client, onXrun, nullptr);
        if (cycles) std::fprintf(cycles, "open\n"); // a new client: frames and counts anew
        if (!port || jack_activate(client) != 0) {
            jack_client_close(client);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            continue;
        }
        std::fprintf(out, "open\n");
        std::fflush(out);
        while (!quit && !serverGone) {
            drainCycles(cycles);
            if (!drain(out)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        drain(out);
        drainCycles(cycles);
        // A server that went away leaves a client that must not be closed into it.
        if (!serverGone) jack_client_close(client);
    }
    std::fclose(out);
    if (cycles) std::fclose(cycles);
    return 0;
}
