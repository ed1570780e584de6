// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_destinations.h"

#include "midi_backends.h"
#include "midi_names.h"

// Builds the list afresh on each call, gathering the real destinations before at most one virtual
// entry. That entry goes to the first running backend with a virtualName. Entries point into the
// backend table, whose rows must outlive the list.
std::vector<MidiDestination> listDestinations(const MidiSystems& systems) {
    std::vector<MidiDestination> list;
    for (const MidiBackend& b : midiBackends())
        for (auto& n : b.destinations(systems))
            list.push_back(MidiDestination{&b, std::move(n), false, {}});
    for (const MidiBackend& b : midiBackends())
        if (!b.virtualName.empty() && b.running(systems)) {
            list.push_back(MidiDestination{&b, {}, true, {}});
            break;
        }
    std::vector<std::string> names;
    for (const auto& d : list)
        names.push_back(d.isVirtual ? std::string(kVirtualPortListName) : d.fullName);
    // Names are matched back by index, so the result must keep the count and order.
    names = shortenMidiNames(names);
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].listName = names[i];
    return list;
}

std::string savedOutputName(const MidiDestinationInfo& destination) {
    if (destination.isVirtual) return kVirtualPortListName;
    const MidiBackend& b = midiBackend(destination.api);
    return b.lastingName ? b.lastingName(destination.fullName) : destination.fullName;
}
