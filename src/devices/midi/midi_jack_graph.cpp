// SPDX-License-Identifier: GPL-3.0-or-later
// What our JACK client asks of the graph: the destinations, a port's presence and identity, a
// connection made or looked up.
#include "midi_jack_session.h"

#include <cerrno>
#include <string_view>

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
    if (!alive()) return false;
    takeJackLibraryMessage();
    const int r = jack_connect(session_->client, source.c_str(), destination.c_str());
    if (r == 0 || r == EEXIST) return true;
    lastError_ = "JACK refused to connect " + source + " to " + destination;
    if (const std::string said = takeJackLibraryMessage(); !said.empty())
        lastError_ += " (" + said + ")";
    return false;
}

bool JackClient::isConnected(const std::string& source, const std::string& destination) const {
    if (!alive()) return false;
    const jack_port_t* port = jack_port_by_name(session_->client, source.c_str());
    return port != nullptr && jack_port_connected_to(port, destination.c_str()) > 0;
}
