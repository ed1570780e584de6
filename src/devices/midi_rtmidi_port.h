// One open MIDI output on RtMidi: a destination of the ALSA sequencer or of JACK, or our virtual
// port. It notices when the destination goes away and connects again when a destination of the
// same name is back. Errors of RtMidi stop here and come out as result numbers.
#pragma once

#include "mmsystem.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class RtMidiOut;
class JackWatch;

enum class MidiApiKind { Jack, Alsa };

struct MidiDestination {
    MidiApiKind api = MidiApiKind::Jack;
    std::string fullName; // as the MIDI system names it; empty for the virtual port
    bool isVirtual = false;
    std::string listName; // shortened, at most 31 characters
};

inline constexpr const char* kMidiClientName = "Korvane";
inline constexpr const char* kMidiPortName = "Korvane";

class RtMidiPort {
public:
    // `watch` is the JACK watch shared by all JACK outputs (unused for ALSA).
    RtMidiPort(MidiDestination destination, JackWatch& watch);
    ~RtMidiPort();
    RtMidiPort(const RtMidiPort&) = delete;
    RtMidiPort& operator=(const RtMidiPort&) = delete;

    MMRESULT open();
    // Sends 1 to 3 bytes of one well-formed message. With `mayWait`, waits (boundedly) for JACK
    // to take earlier messages instead of refusing when many are in flight.
    MMRESULT send(const uint8_t* bytes, std::size_t size, bool mayWait);
    bool connected() const { return connected_; }
    const MidiDestination& destination() const { return destination_; }
    // The full name of our virtual port as other programs see it (JACK), else "Korvane".
    const std::string& virtualPortName() const { return virtualPortName_; }
    // The last error text of RtMidi (for diagnostics).
    const std::string& lastError() const { return lastError_; }
    // Called from RtMidi's error callback.
    void recordError(int type, const std::string& text);

private:
    MMRESULT check();
    MMRESULT checkJack();
    MMRESULT checkAlsa();
    MMRESULT connect();
    MMRESULT openOn(RtMidiOut& out);
    MMRESULT openOnJack(RtMidiOut& out);
    void dropOutput(bool serverDead);
    bool roomInJack(std::size_t bytes, bool mayWait);
    void noteInFlight(std::size_t bytes);

    struct Flight {
        uint64_t cycle = 0;
        uint32_t bytes = 0;
    };

    MidiDestination destination_;
    JackWatch& watch_;
    std::unique_ptr<RtMidiOut> out_;
    bool connected_ = false;
    bool failed_ = false; // set by RtMidi's error callback
    int failedType_ = 0;
    std::string lastError_;
    std::string virtualPortName_ = kMidiPortName;
    std::string ownPortName_; // our JACK port as others see it
    uint32_t seenSession_ = 0;
    uint64_t seenGraph_ = 0;
    std::chrono::steady_clock::time_point lastAlsaCheck_{};
    std::array<Flight, 4> flights_{};
};
