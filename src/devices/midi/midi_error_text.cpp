// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_error_text.h"

#include "devices/synth/synth_output.h"

#include <algorithm>
#include <cstring>

namespace {

// Turns a result number into readable text, looking in a fixed table first and then asking
// synthErrorText. One remembered failure is shared by the whole process: rememberMidiFailure
// overwrites it, forgetMidiFailure clears it, and its reason is appended only when the number
// asked about is the same. A failure therefore has to be remembered before its text is fetched,
// and a newer one hides the older reason. No lock guards this state, so the calls need to stay on
// one thread.
struct ErrorText {
    MMRESULT number;
    const char* text;
};

constexpr ErrorText kErrorTexts[] = {
    {MMSYSERR_NOERROR, "The operation completed successfully."},
    {MMSYSERR_ERROR, "The MIDI system reported an error."},
    {MMSYSERR_BADDEVICEID, "There is no MIDI output with this number."},
    {MMSYSERR_ALLOCATED,
     "The MIDI port is busy: another program holds it or it refused the connection."},
    {MMSYSERR_INVALHANDLE, "The handle is not an open MIDI output."},
    {MMSYSERR_NODRIVER, "The MIDI system is not available: the ALSA sequencer cannot be opened."},
    {MMSYSERR_BADERRNUM, "There is no text for this error number."},
    {MMSYSERR_INVALPARAM, "An invalid parameter was passed to the MIDI system."},
    {MIDIERR_NOTREADY,
     "The MIDI destination is gone, so nothing went to it. Pick it again when the list shows "
     "it, or pick another output."},
    {MIDIERR_NOJACK,
     "The JACK server is not running, so nothing went to the JACK output. Start JACK: its "
     "destinations come back in the list. Or pick an ALSA output or the Korvane synth."},
    {MIDIERR_BADMESSAGE, "The message is not valid MIDI and was not sent."},
    {MIDIERR_BUSY, "The MIDI output has more messages in flight than it can carry."},
    {MIDIERR_DISCONNECTED,
     "Another program disconnected the MIDI output from its destination; Korvane leaves it so. "
     "Connect it again in the patchbay, or pick the output again in the list."},
    {JOYERR_NOCANDO, "The joystick could not be captured."},
    {JOYERR_UNPLUGGED, "No joystick is connected."},
};

struct Failure {
    MMRESULT number = MMSYSERR_NOERROR;
    std::string reason;
};

Failure& lastFailure() {
    static Failure f;
    return f;
}

// The text with the reason of the last failure of that number, cut to fit.
MMRESULT copyWithReason(std::string full, MMRESULT error, char* text, uint32_t textSize) {
    const Failure& f = lastFailure();
    // With MIDIERR_NOJACK remembered, asking for MIDIERR_BUSY gives the plain text. A cleared
    // record holds MMSYSERR_NOERROR, and success never carries a reason.
    if (f.number == error && error != MMSYSERR_NOERROR && !f.reason.empty())
        full += " (" + f.reason + ")";
    // textSize must be at least 1, which the caller checks, since 0 - 1 would wrap to a huge
    // limit. A size of 8 leaves 7 bytes of text and the terminator; a longer text is cut silently
    // and still reports success.
    const std::size_t n = std::min<std::size_t>(full.size(), textSize - 1);
    std::memcpy(text, full.data(), n);
    text[n] = '\0';
    return MMSYSERR_NOERROR;
}

} // namespace

void rememberMidiFailure(MMRESULT error, std::string reason) {
    lastFailure() = Failure{error, std::move(reason)};
}

void forgetMidiFailure() {
    lastFailure() = Failure{};
}

MMRESULT midiOutGetErrorText(MMRESULT error, char* text, uint32_t textSize) {
    if (text == nullptr || textSize == 0) return MMSYSERR_INVALPARAM;
    for (const auto& e : kErrorTexts) {
        if (e.number != error) continue;
        return copyWithReason(e.text, error, text, textSize);
    }
    if (const char* synthText = synthErrorText(error))
        return copyWithReason(synthText, error, text, textSize);
    // An unknown number still leaves a valid, empty string in the buffer.
    text[0] = '\0';
    return MMSYSERR_BADERRNUM;
}
