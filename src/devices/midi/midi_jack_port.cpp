// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_jack_port.h"

#include <algorithm>

#include "midi_events.h"

JackOutputPort::JackOutputPort(JackClient& client, std::string destination)
    : client_(client), destination_(std::move(destination)) {}

JackOutputPort::~JackOutputPort() {
    close();
}

bool JackOutputPort::attach() {
    slot_ = client_.addPort(kJackPortName, ownName_);
    session_ = client_.session();
    connections_.clear();
    toDestination_ = false;
    awaitingDestination_ = true;
    connectRefused_ = false;
    disconnectedOutside_ = false;
    linkPending_ = false;
    connectAsked_ = 0;
    connectNumber_ = 0;
    leaveToJudge_ = false;
    retryAt_.reset();
    retriesLeft_ = kRefusedRetries;
    if (slot_ == nullptr) {
        lastError_ = client_.lastError();
        return false;
    }
    if (isVirtual()) slot_->mode.store(JackPortSlot::Free, std::memory_order_release);
    return true;
}

void JackOutputPort::detach() {
    if (slot_ == nullptr) return;
    deliveredBefore_ += slot_->delivered.load(std::memory_order_relaxed);
    droppedBefore_ += slot_->dropped.load(std::memory_order_relaxed);
    if (!client_.alive() && slot_->ring) droppedBefore_ += slot_->ring->size();
    client_.removePort(slot_);
    slot_ = nullptr;
}

MMRESULT JackOutputPort::open() {
    if (!client_.alive() && !client_.open()) {
        lastError_ = client_.lastError();
        return MIDIERR_NOJACK;
    }
    if (!isVirtual() && !client_.hasPort(destination_)) {
        lastError_ = "JACK: " + destination_ + " is gone";
        return MIDIERR_NOTREADY;
    }
    if (!attach()) return MMSYSERR_ERROR;
    if (isVirtual()) return MMSYSERR_NOERROR;
    if (!client_.connect(ownName_, destination_)) {
        // The destination may have gone after we looked: a refused connect is a round trip to
        // the server, and the server tells our client of a port that went before it answers.
        const bool gone = !client_.hasPort(destination_);
        lastError_ = gone ? "JACK: " + destination_ + " is gone" : client_.lastError();
        detach();
        return gone ? MIDIERR_NOTREADY : MMSYSERR_ALLOCATED;
    }
    toDestination_ = true;
    connectNumber_ = client_.connectsMade();
    linkPending_ = !connectionSeen();
    awaitingDestination_ = false;
    destinationIdentity_ = client_.portIdentity(destination_);
    slot_->mode.store(JackPortSlot::Hold, std::memory_order_release);
    return MMSYSERR_NOERROR;
}

MMRESULT JackOutputPort::send(const uint8_t* bytes, std::size_t size) {
    if (slot_ == nullptr || !client_.alive()) return MIDIERR_NOJACK;
    const int mode = slot_->mode.load(std::memory_order_acquire);
    if (mode == JackPortSlot::Lost)
        return disconnectedOutside_ ? MIDIERR_DISCONNECTED : MIDIERR_NOTREADY;
    if (mode == JackPortSlot::Hold && slot_->ring->size() >= kHeldLimit) return MIDIERR_BUSY;
    uint32_t message = 0;
    for (std::size_t i = 0; i < size; ++i)
        message |= uint32_t{bytes[i]} << (8 * i);
    return slot_->ring->push(message) ? MMSYSERR_NOERROR : MIDIERR_BUSY;
}

void JackOutputPort::close() {
    if (slot_ == nullptr) return;
    const int mode = slot_->mode.load(std::memory_order_acquire);
    // What was accepted goes out first: a few cycles at most.
    if (mode != JackPortSlot::Lost) client_.drain(slot_, mode == JackPortSlot::Hold ? 6 : 3);
    detach();
}

bool JackOutputPort::connectionSeen() const {
    // A view of the graph from before our last connect may still show the connection of an
    // earlier open of this port (which its close removed), or miss the one just made.
    return client_.seenAfter(connectNumber_) && client_.isConnected(ownName_, destination_);
}

bool JackOutputPort::connected() const {
    if (slot_ == nullptr || !client_.alive()) return false;
    return isVirtual() || toDestination_ || !connections_.empty();
}

void JackOutputPort::updateMode() {
    if (slot_ == nullptr || isVirtual()) return;
    const int mode = slot_->mode.load(std::memory_order_acquire);
    const bool any = toDestination_ || !connections_.empty();
    if (any && mode == JackPortSlot::Lost) {
        slot_->mode.store(JackPortSlot::Hold, std::memory_order_release);
    } else if (!any && mode != JackPortSlot::Lost) {
        // What is still in the ring was meant for the connection that went: never sent later.
        slot_->staleBefore.store(slot_->ring->pushed(), std::memory_order_release);
        slot_->mode.store(JackPortSlot::Lost, std::memory_order_release);
    }
}

bool JackOutputPort::waiting() const {
    return judgeAt_.has_value() || retryAt_.has_value();
}

bool JackOutputPort::follow(const MidiEvents& reported) {
    const JackClient::Events& events = reported.jack;
    const bool before = connected();
    if (events.serverGone || !client_.alive()) {
        detach();
        connections_.clear();
        toDestination_ = false;
        return before != connected();
    }
    if (slot_ == nullptr || session_ != client_.session()) {
        slot_ = nullptr; // a slot of a dead session is left to it
        if (!attach()) return before != connected();
    }
    // The answer to the connect asked last (an earlier one was given up when its destination
    // went, and the connect asked since stands for it).
    for (const auto& answer : events.answers) {
        if (answer.request == 0 || answer.request != connectAsked_) continue;
        connectAsked_ = 0;
        if (answer.made) {
            awaitingDestination_ = false;
            connectRefused_ = false;
            toDestination_ = true;
            connectNumber_ = answer.number;
            linkPending_ = !connectionSeen();
            slot_->mode.store(JackPortSlot::Hold, std::memory_order_release);
        } else {
            connectRefused_ = true;
            lastError_ = answer.error;
            if (retriesLeft_ > 0) {
                const unsigned done = kRefusedRetries - retriesLeft_;
                const auto delay = std::min<std::chrono::milliseconds>(
                    kRefusedRetryDelay * (1u << std::min(done, 4u)), kRefusedRetryLongest);
                --retriesLeft_;
                retryAt_ = std::chrono::steady_clock::now() + delay;
            }
        }
    }
    // A report says that a connection of ours changed; what stands is read from the graph as the
    // worker saw it after the report. The report may come late: PipeWire tells of the removal of
    // the connection of an earlier open after this open has connected the same two ports again.
    bool destinationReported = false;
    for (const auto& ev : events.connections) {
        if (ev.source != ownName_ || ev.destination.empty()) continue;
        if (client_.isConnected(ownName_, ev.destination))
            connections_.insert(ev.destination);
        else
            connections_.erase(ev.destination);
        if (ev.destination != destination_) continue;
        destinationReported = true;
        if (ev.connected) linkPending_ = false;
    }
    if (destinationReported) {
        if (client_.isConnected(ownName_, destination_)) {
            linkPending_ = false;
            toDestination_ = true;
            disconnectedOutside_ = false;
            judgeAt_.reset();
        } else if (toDestination_ && !linkPending_ && client_.seenAfter(connectNumber_)) {
            // Some servers remove the connections of a client that closes before its ports:
            // it was another program's doing only if the destination is still there a moment
            // later.
            toDestination_ = false;
            judgeAt_ = std::chrono::steady_clock::now() + kJudgeDelay;
        }
    }
    for (auto it = connections_.begin(); it != connections_.end();)
        it = client_.hasPort(*it) ? std::next(it) : connections_.erase(it);
    if (!isVirtual()) {
        // A destination that went (or went and came back as a new port, which is all some
        // servers let us see) is connected again; one that stayed is left as the patchbay put it.
        const uint64_t identity = client_.portIdentity(destination_);
        const std::string destinationClient = destination_.substr(0, destination_.find(':'));
        // Its client left and is back, and we are not connected to it now (the report of the
        // leaving can come after we have connected to its return: then nothing is to be done).
        // Whether we are is judged on connections seen after our last connect: the leaving may
        // have come before it, with a view of the graph taken before it.
        if (std::find(events.clientsGone.begin(), events.clientsGone.end(), destinationClient) !=
            events.clientsGone.end())
            leaveToJudge_ = true;
        bool restarted = false;
        if (leaveToJudge_ && client_.seenAfter(connectNumber_)) {
            leaveToJudge_ = false;
            restarted = !client_.isConnected(ownName_, destination_);
        }
        if (identity == 0 || identity != destinationIdentity_ || restarted) {
            toDestination_ = false;
            linkPending_ = false;
            disconnectedOutside_ = false;
            awaitingDestination_ = true;
            connectRefused_ = false;
            retryAt_.reset();
            retriesLeft_ = kRefusedRetries;
            connectAsked_ = 0;
            leaveToJudge_ = false; // the connect to come settles it
            judgeAt_.reset();
        } else if (judgeAt_ && std::chrono::steady_clock::now() >= *judgeAt_) {
            disconnectedOutside_ = true;
            judgeAt_.reset();
        }
        // Most JACK programs register their ports before they activate their client, and jackd
        // refuses to connect to a client that is not active yet; it tells of the client's ports
        // again when it activates. So a refused connect is tried again on the next graph change.
        // And a few times a moment later: jackd tells of the ports before the client counts as
        // active, and a connect asked in between is refused with nothing more to come.
        const bool graphChanged = events.graphChanged || !events.connections.empty();
        if (graphChanged) retriesLeft_ = kRefusedRetries;
        const bool retryDue = retryAt_ && std::chrono::steady_clock::now() >= *retryAt_;
        if (identity != 0 && awaitingDestination_ && !toDestination_ && connectAsked_ == 0 &&
            (!connectRefused_ || graphChanged || retryDue)) {
            destinationIdentity_ = identity;
            retryAt_.reset();
            connectAsked_ = client_.connectLater(ownName_, destination_);
        }
        if (identity == 0 || !awaitingDestination_) retryAt_.reset();
        updateMode();
    }
    return before != connected();
}

MidiPortStatus JackOutputPort::status() const {
    MidiPortStatus s;
    s.serverAlive = client_.alive();
    s.connected = connected();
    s.disconnectedOutside = disconnectedOutside_;
    s.delivered = deliveredBefore_;
    s.dropped = droppedBefore_;
    if (slot_ != nullptr && s.serverAlive) {
        s.delivered += slot_->delivered.load(std::memory_order_relaxed);
        s.dropped += slot_->dropped.load(std::memory_order_relaxed);
    }
    s.lastError = lastError_;
    return s;
}

std::string JackOutputPort::name() const {
    return isVirtual() ? ownName_ : destination_;
}
