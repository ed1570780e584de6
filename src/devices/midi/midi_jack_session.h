// SPDX-License-Identifier: GPL-3.0-or-later
// Inside our JACK client (midi_jack_client.h): one connection to the server and what its
// callbacks share with the GUI thread. For the files of the client only.
#pragma once

#include "midi_jack_client.h"

#include <jack/jack.h>

struct JackClient::Session {
    // A connection made or removed, as the notification thread was told of it: the names are
    // looked up on the GUI thread.
    struct ConnectReport {
        jack_port_id_t source = 0, destination = 0;
        bool connected = false;
    };

    jack_client_t* client = nullptr;
    MidiWake* wake = nullptr;
    std::atomic<bool> dead{false};
    std::atomic<bool> graphChanged{false};
    std::atomic<bool> inProcess{false};
    std::atomic<uint64_t> cycles{0};
    std::atomic<uint64_t> xruns{0};
    std::atomic<uint32_t> bufferSize{0};
    uint32_t sampleRate = 0;
    uint64_t messagesPerCycle = UINT64_MAX;
    std::array<JackPortSlot, kMaxPorts> slots;
    std::atomic<JackAudioSource*> audio{nullptr};
    jack_port_t* audioLeft = nullptr;
    jack_port_t* audioRight = nullptr;
    std::mutex eventsMutex; // the notification thread and the GUI thread
    std::vector<ConnectReport> connections;
    std::vector<std::string> clientsGone;
};

// libjack's last message since the last call (its reason for a failure), taken away.
std::string takeJackLibraryMessage();
