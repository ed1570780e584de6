#include "midi_graveyard.h"

#include <rtmidi/RtMidi.h>

#include <mutex>
#include <vector>

namespace {

struct Graveyard {
    std::mutex mutex;
    std::vector<RtMidiOut*> outputs;
    std::vector<jack_client_t*> clients;
};

// Never destroyed on purpose: what it holds must not be cleaned up (see the header).
Graveyard& graveyard() {
    static Graveyard* g = new Graveyard;
    return *g;
}

} // namespace

void buryDeadJackOutput(std::unique_ptr<RtMidiOut> out) {
    if (!out) return;
    auto& g = graveyard();
    std::lock_guard lock(g.mutex);
    g.outputs.push_back(out.release());
}

void buryDeadJackClient(jack_client_t* client) {
    if (client == nullptr) return;
    auto& g = graveyard();
    std::lock_guard lock(g.mutex);
    g.clients.push_back(client);
}
