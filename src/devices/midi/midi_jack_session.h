// SPDX-License-Identifier: GPL-3.0-or-later
// Inside our JACK client (midi_jack_client.h): one connection to the server, its worker, and
// what its callbacks and its worker share with the GUI thread. For the files of the client only.
#pragma once

#include "midi_jack_client.h"
#include "midi_jack_worker.h"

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
    std::atomic<bool> inProcess{false};
    std::atomic<uint64_t> cycles{0};
    std::atomic<uint64_t> xruns{0};
    std::atomic<uint64_t> connectsMade{0}; // connects answered so far, here and on the worker
    std::atomic<uint32_t> bufferSize{0};
    uint32_t sampleRate = 0;
    uint64_t messagesPerCycle = UINT64_MAX;
    std::array<JackPortSlot, kMaxPorts> slots;
    std::atomic<JackAudioSource*> audio{nullptr};
    jack_port_t* audioLeft = nullptr;
    jack_port_t* audioRight = nullptr;
    // What the notification thread was told, for the worker to look at (eventsMutex).
    std::vector<ConnectReport> reports;
    std::vector<std::string> clientsLeft;
    bool graphTold = false;
    // What the worker hands the GUI thread (eventsMutex): the reports with their names, with
    // the connections of our ports as it saw them after those (the view), and the answers to
    // the connects it made.
    struct Ready {
        std::vector<JackConnectionEvent> connections;
        std::vector<std::string> clientsGone;
        std::vector<JackConnectAnswer> answers;
        bool graphChanged = false;
        bool viewTaken = false;
        uint64_t viewAfterConnects = 0; // the connects answered before the view was taken
        JackConnectionsView view;
    } ready;
    std::mutex eventsMutex;              // the notification thread, the worker and the GUI thread
    std::atomic<bool> lookPosted{false}; // a look at the graph waits in the worker's mailbox
    // Last, so that it goes first: its commands use what is above. Its thread runs from before
    // the callbacks are set; closeSession() stops it before the client closes.
    JackWorker worker;
};

// libjack's last message since the last call (its reason for a failure), taken away.
std::string takeJackLibraryMessage();
