// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_handle_output.h"

#include "midi_services_state.h"

// Forwards translated messages to the layer under the stored handle and counts dropped ones in a
// shared atomic.
uint32_t MidiHandleOutput::sendShortMessage(ShortMessage message) {
    return midiOutShortMsg(handle_, message);
}

void MidiHandleOutput::messageDropped(ShortMessage) {
    midiDroppedMessages().fetch_add(1, std::memory_order_relaxed);
}
