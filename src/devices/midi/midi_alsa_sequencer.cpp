// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_alsa_sequencer.h"

#include <alsa/asoundlib.h>

#include <poll.h>
#include <unistd.h>

namespace {
snd_seq_t* seqOf(void* p) {
    return static_cast<snd_seq_t*>(p);
}
} // namespace

AlsaSequencer::~AlsaSequencer() {
    if (seq_) snd_seq_close(seqOf(seq_));
}

// Calling it again once open changes nothing. seq_ is set last, so after a failure alive() stays
// false, the handle is closed and a later call starts afresh.
bool AlsaSequencer::open() {
    if (seq_) return true;
    snd_seq_t* seq = nullptr;
    if (const int r = snd_seq_open(&seq, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK); r < 0) {
        lastError_ = std::string("ALSA sequencer: ") + snd_strerror(r);
        return false;
    }
    snd_seq_set_client_name(seq, "Korvane watch");
    // The write capability lets the system's announcements be delivered to this port; NO_EXPORT
    // asks other programs to leave it out of their connections.
    const int port = snd_seq_create_simple_port(seq, "announcements",
                                                SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_NO_EXPORT,
                                                SND_SEQ_PORT_TYPE_APPLICATION);
    if (port < 0 ||
        snd_seq_connect_from(seq, port, SND_SEQ_CLIENT_SYSTEM, SND_SEQ_PORT_SYSTEM_ANNOUNCE) < 0) {
        lastError_ = "ALSA sequencer: the announcements cannot be followed";
        snd_seq_close(seq);
        return false;
    }
    pollfd p{};
    // Without exactly one descriptor fd_ stays -1, yet the open still succeeds and takeEvents()
    // can be called.
    if (snd_seq_poll_descriptors(seq, &p, 1, POLLIN) == 1) fd_ = p.fd;
    seq_ = seq;
    return true;
}

std::vector<std::string> AlsaSequencer::destinations() const {
    std::vector<std::string> out;
    if (!seq_) return out;
    snd_seq_t* seq = seqOf(seq_);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    // These records live on the stack until the function returns: nothing is freed, and the
    // allocation must stay outside the loops.
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    // The query moves to the next higher number, so -1 makes it start with client 0. The ports
    // below start the same way for each client.
    snd_seq_client_info_set_client(client, -1);
    const int self = snd_seq_client_id(seq);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        const int id = snd_seq_client_info_get_client(client);
        if (id == self || id == SND_SEQ_CLIENT_SYSTEM) continue;
        // The id test above covers only this watching client. RtMidi opens further clients in this
        // process, and the process id keeps those out too.
        if (snd_seq_client_info_get_pid(client) == getpid()) continue;
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0) {
            const unsigned caps = snd_seq_port_info_get_capability(port);
            // Both bits are needed: one allows writing to the port, the other allows a
            // subscription to be made for it.
            const unsigned want = SND_SEQ_PORT_CAP_WRITE | SND_SEQ_PORT_CAP_SUBS_WRITE;
            if ((caps & want) != want || (caps & SND_SEQ_PORT_CAP_NO_EXPORT)) continue;
            if (!(snd_seq_port_info_get_type(port) & SND_SEQ_PORT_TYPE_MIDI_GENERIC)) continue;
            // Client "Synth" with number 128 and port "in" with number 0 become "Synth:in 128:0".
            // AlsaOutputPort compares this text with RtMidi's port names and addressIn() reads the
            // numbers back, so the format must fit both.
            out.push_back(std::string(snd_seq_client_info_get_name(client)) + ":" +
                          snd_seq_port_info_get_name(port) + " " + std::to_string(id) + ":" +
                          std::to_string(snd_seq_port_info_get_port(port)));
        }
    }
    return out;
}

// Looks only at clients with this process's id, so a port of the same name in another program is
// passed over. The first match is returned.
AlsaAddress AlsaSequencer::ownPort(const std::string& portName) const {
    if (!seq_) return {};
    snd_seq_t* seq = seqOf(seq_);
    snd_seq_client_info_t* client;
    snd_seq_port_info_t* port;
    snd_seq_client_info_alloca(&client);
    snd_seq_port_info_alloca(&port);
    snd_seq_client_info_set_client(client, -1);
    while (snd_seq_query_next_client(seq, client) >= 0) {
        if (snd_seq_client_info_get_pid(client) != getpid()) continue;
        const int id = snd_seq_client_info_get_client(client);
        snd_seq_port_info_set_client(port, id);
        snd_seq_port_info_set_port(port, -1);
        while (snd_seq_query_next_port(seq, port) >= 0)
            if (portName == snd_seq_port_info_get_name(port))
                return {id, snd_seq_port_info_get_port(port)};
    }
    return {};
}

AlsaAddress AlsaSequencer::addressIn(const std::string& name) {
    const std::size_t blank = name.rfind(' ');
    const std::size_t colon = name.rfind(':');
    // Searching from the end lets names hold blanks and colons: "My Synth:in 1 128:0" still gives
    // 128 and 0. A last colon before the last blank means that no address follows.
    if (blank == std::string::npos || colon == std::string::npos || colon < blank) return {};
    try {
        return {std::stoi(name.substr(blank + 1, colon - blank - 1)),
                std::stoi(name.substr(colon + 1))};
    } catch (const std::exception&) {
        return {};
    }
}

AlsaSequencer::Events AlsaSequencer::takeEvents() {
    Events e;
    if (!seq_) return e;
    snd_seq_t* seq = seqOf(seq_);
    snd_seq_event_t* ev = nullptr;
    // Asking for pending events first, with 1 to fetch from the sequencer, avoids reading when
    // nothing is there. The loop empties the queue, so the watched descriptor does not keep
    // reporting old events.
    while (snd_seq_event_input_pending(seq, 1) > 0 && snd_seq_event_input(seq, &ev) >= 0 && ev) {
        switch (ev->type) {
        case SND_SEQ_EVENT_CLIENT_START:
        case SND_SEQ_EVENT_CLIENT_EXIT:
        case SND_SEQ_EVENT_PORT_START:
        case SND_SEQ_EVENT_PORT_EXIT:
        case SND_SEQ_EVENT_PORT_CHANGE:
            e.changed = true;
            break;
        case SND_SEQ_EVENT_PORT_SUBSCRIBED:
        case SND_SEQ_EVENT_PORT_UNSUBSCRIBED: {
            const auto& c = ev->data.connect;
            // Kept in order of arrival, because AlsaOutputPort::follow() applies them one by one
            // and the last one about its connection decides.
            e.subscriptions.push_back({{c.sender.client, c.sender.port},
                                       {c.dest.client, c.dest.port},
                                       ev->type == SND_SEQ_EVENT_PORT_SUBSCRIBED});
            break;
        }
        default:
            break;
        }
    }
    return e;
}
