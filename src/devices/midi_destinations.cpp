// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_destinations.h"

#include "midi_alsa_sequencer.h"
#include "midi_jack_client.h"
#include "midi_names.h"
#include "midi_synth_port.h"

std::vector<MidiDestination> listDestinations(const JackClient& jack, const AlsaSequencer& alsa) {
    std::vector<MidiDestination> list;
    for (auto& n : jack.destinations())
        list.push_back(MidiDestination{MidiApiKind::Jack, std::move(n), false, {}});
    for (auto& n : alsa.destinations())
        list.push_back(MidiDestination{MidiApiKind::Alsa, std::move(n), false, {}});
    list.push_back(MidiDestination{MidiApiKind::Builtin, kSynthListName, false, {}});
    // The virtual port needs a running system: with neither JACK nor ALSA alive the list ends at
    // the synth, with both alive it goes on JACK.
    if (jack.alive() || alsa.alive())
        list.push_back(
            MidiDestination{jack.alive() ? MidiApiKind::Jack : MidiApiKind::Alsa, {}, true, {}});
    std::vector<std::string> names;
    for (const auto& d : list)
        names.push_back(d.isVirtual ? std::string(kVirtualPortListName) : d.fullName);
    // Shortened as one batch, in list order, so names[i] belongs to list[i]. The virtual port's
    // empty full name was replaced by its label above.
    names = shortenMidiNames(names);
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].listName = names[i];
    return list;
}
