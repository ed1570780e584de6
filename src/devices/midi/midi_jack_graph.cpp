// SPDX-License-Identifier: GPL-3.0-or-later
// What our JACK client asks of the graph: the destinations, a port's presence and identity, a
// connection made (here or on the worker) or looked up in what the worker saw.
#include "midi_jack_session.h"

#include <cerrno>
#include <string_view>

namespace {

// `made` counts the connects answered; `number` is this one's place among them.
bool connectPorts(jack_client_t* client, std::atomic<uint64_t>& made, uint64_t& number,
                  const std::string& source, const std::string& destination, std::string& error) {
    takeJackLibraryMessage();
    const int r = jack_connect(client, source.c_str(), destination.c_str());
    number = made.fetch_add(1, std::memory_order_acq_rel) + 1;
    if (r == 0 || r == EEXIST) return true;
    error = "JACK refused to connect " + source + " to " + destination;
    if (const std::string said = takeJackLibraryMessage(); !said.empty())
        error += " (" + said + ")";
    return false;
}

} // namespace

std::vector<std::string> JackClient::destinations() const {
    std::vector<std::string> out;
    if (!alive()) return out;
    const char** ports =
        jack_get_ports(session_->client, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
    if (ports == nullptr) return out;
    const std::string own = std::string(jack_get_client_name(session_->client)) + ":";
    for (const char** p = ports; *p != nullptr; ++p)
        if (std::string_view(*p).substr(0, own.size()) != own) out.emplace_back(*p);
    jack_free(ports);
    return out;
}

bool JackClient::hasPort(const std::string& fullName) const {
    return alive() && jack_port_by_name(session_->client, fullName.c_str()) != nullptr;
}

uint64_t JackClient::portIdentity(const std::string& fullName) const {
    if (!alive()) return 0;
    const jack_port_t* port = jack_port_by_name(session_->client, fullName.c_str());
    return port ? jack_port_uuid(port) : 0;
}

bool JackClient::connect(const std::string& source, const std::string& destination) {
    uint64_t number = 0;
    return alive() && connectPorts(session_->client, session_->connectsMade, number, source,
                                   destination, lastError_);
}

uint64_t JackClient::connectsMade() const {
    return session_ ? session_->connectsMade.load(std::memory_order_acquire) : 0;
}

uint64_t JackClient::connectLater(const std::string& source, const std::string& destination) {
    if (!alive()) return 0;
    const uint64_t request = ++lastRequest_;
    Session* s = session_;
    s->worker.post([s, source, destination, request] {
        JackConnectAnswer answer{request, 0, false, {}};
        if (s->dead.load(std::memory_order_acquire))
            answer.error = "JACK: the server is not running";
        else
            answer.made = connectPorts(s->client, s->connectsMade, answer.number, source,
                                       destination, answer.error);
        // Handed on at once: the report of the connection follows with the worker's look at it
        // (a look now would wait for the change of the graph the connect made).
        {
            std::lock_guard lock(s->eventsMutex);
            s->ready.answers.push_back(std::move(answer));
        }
        s->wake->signal();
    });
    return request;
}

bool JackClient::isConnected(const std::string& source, const std::string& destination) const {
    if (!alive()) return false;
    const auto it = view_.find(source);
    return it != view_.end() && it->second.count(destination) > 0;
}
