// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_backends.h"

#include "midi_alsa_port.h"
#include "midi_jack_port.h"
#include "midi_names.h"
#include "midi_synth_port.h"
#include "midi_systems.h"

namespace {

// The functions are lambdas without captures, kept as plain pointers; whatever they need comes in
// through `systems`. A null `running` must be tested before it is called; the row that has it also
// has an empty virtualName.
const MidiBackend kBackends[] = {
    {
        .kind = MidiApiKind::Jack,
        .label = "JACK",
        .destinations = [](const MidiSystems& s) { return s.jack.destinations(); },
        .makePort = [](MidiSystems& s,
                       const std::string& destination) -> std::unique_ptr<MidiOutputPort> {
            return std::make_unique<JackOutputPort>(s.jack, destination);
        },
        .exclusive = false,
        .synthesizer = false,
        .virtualName = std::string(kJackClientName) + ":" + kJackPortName,
        .running = [](const MidiSystems& s) { return s.jack.alive(); },
        .lastingName = nullptr,
    },
    {
        .kind = MidiApiKind::Alsa,
        .label = "ALSA",
        .destinations = [](const MidiSystems& s) { return s.alsa.destinations(); },
        .makePort = [](MidiSystems& s,
                       const std::string& destination) -> std::unique_ptr<MidiOutputPort> {
            // The port keeps a reference to s.alsa, so the systems must outlive it. An empty
            // destination passes through unchanged and makes the port a virtual one. Nothing is
            // opened until open() is called.
            return std::make_unique<AlsaOutputPort>(s.alsa, destination);
        },
        .exclusive = false,
        .synthesizer = false,
        .virtualName = std::string(kAlsaClientName) + ":" + kAlsaPortName,
        .running = [](const MidiSystems& s) { return s.alsa.alive(); },
        // ALSA's client and port numbers change when a program restarts; its names do not.
        .lastingName = &withoutAlsaNumbers,
    },
    {
        // Always listed: without a soundfont or an audio output its open fails with a text that
        // says what is missing.
        .kind = MidiApiKind::Builtin,
        .label = "built-in",
        .destinations = [](const MidiSystems&) { return std::vector<std::string>{kSynthListName}; },
        .makePort = [](MidiSystems& s, const std::string&) -> std::unique_ptr<MidiOutputPort> {
            // The destination is ignored, as this kind lists just one. The soundfont is the one
            // set in the systems when the port is made.
            return std::make_unique<SynthOutputPort>(s.synth, s.jack, s.soundFont);
        },
        .exclusive = true,
        .synthesizer = true,
        .virtualName = {},
        .running = nullptr,
        .lastingName = nullptr,
    },
};

} // namespace

// A view of the static table, not a copy: it and the references from midiBackend() stay valid
// while the program runs.
std::span<const MidiBackend> midiBackends() {
    return kBackends;
}

const MidiBackend& midiBackend(MidiApiKind kind) {
    for (const MidiBackend& b : kBackends)
        if (b.kind == kind) return b;
    // Gives the function a value on every path; a new MidiApiKind without a row would end up here
    // and be treated as JACK.
    return kBackends[0]; // not reached: every kind has its row
}
