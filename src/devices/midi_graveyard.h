// Where JACK clients whose server died are kept. libjack must not be asked to clean up after a
// server that is gone: unregistering a port crashes on the vanished shared memory, and closing
// such a client may block or crash once a new server runs. So they are kept, untouched, for the
// rest of the run (a few kilobytes for each time the server stopped under an open output).
#pragma once

#include <jack/types.h>

#include <memory>

class RtMidiOut;

void buryDeadJackOutput(std::unique_ptr<RtMidiOut> out);
void buryDeadJackClient(jack_client_t* client);
