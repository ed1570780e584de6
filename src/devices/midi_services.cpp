// The MIDI half of the multimedia services: the list of destinations, the handles, the error
// texts and the diagnostics. The sending itself is in midi_rtmidi_port.cpp.
#include "midi_console.h"
#include "midi_handle_output.h"
#include "midi_jack_watch.h"
#include "midi_message.h"
#include "midi_names.h"
#include "midi_rtmidi_port.h"
#include "midi_services_state.h"
#include "mmsystem.h"

#include <alsa/asoundlib.h>
#include <rtmidi/RtMidi.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

struct OpenOutput {
    HMIDIOUT handle = 0;
    std::unique_ptr<RtMidiPort> port;
    std::array<std::bitset<128>, 16> soundingNotes; // notes this handle turned on and left on
};

struct MidiState {
    MidiState() {
        JackWatch::quietLibrary();
        snd_lib_error_set_handler(&ignoreAlsaMessage);
    }
    ~MidiState() { outputs.clear(); }

    std::mutex mutex;
    JackWatch watch;
    std::vector<MidiDestination> devices;
    bool listed = false;
    bool alsaLive = false;
    bool jackLive = false;
    std::string lastError;
    std::vector<OpenOutput> outputs;
    HMIDIOUT nextHandle = 1;
    HMIDIOUT lastOpened = 0;

    int jackOutputs() const {
        return static_cast<int>(std::count_if(outputs.begin(), outputs.end(), [](const auto& o) {
            return o.port->destination().api == MidiApiKind::Jack;
        }));
    }
    OpenOutput* find(HMIDIOUT h) {
        for (auto& o : outputs)
            if (o.handle == h && h != 0) return &o;
        return nullptr;
    }
};

MidiState& state() {
    static MidiState s;
    return s;
}

std::vector<std::string> alsaDestinations(MidiState& s) {
    std::vector<std::string> names;
    RtMidiConsoleCapture console;
    try {
        RtMidiOut out(RtMidi::LINUX_ALSA, kMidiClientName);
        out.setErrorCallback([](RtMidiError::Type, const std::string& text,
                                void* user) { static_cast<MidiState*>(user)->lastError = text; },
                             &s);
        const unsigned n = out.getPortCount();
        for (unsigned i = 0; i < n; ++i)
            names.push_back(out.getPortName(i));
        s.alsaLive = true;
    } catch (const std::exception& e) {
        s.alsaLive = false;
        s.lastError = e.what();
    }
    return names;
}

void takeList(MidiState& s) {
    std::vector<MidiDestination> list;
    s.jackLive = s.watch.alive() || s.watch.open();
    if (s.jackLive)
        for (auto& n : s.watch.destinations())
            list.push_back(MidiDestination{MidiApiKind::Jack, std::move(n), false, {}});
    if (s.jackOutputs() == 0) s.watch.close(); // no wakeups of ours while nothing is open
    for (auto& n : alsaDestinations(s))
        list.push_back(MidiDestination{MidiApiKind::Alsa, std::move(n), false, {}});
    if (s.jackLive || s.alsaLive)
        list.push_back(
            MidiDestination{s.jackLive ? MidiApiKind::Jack : MidiApiKind::Alsa, {}, true, {}});
    std::vector<std::string> names;
    for (const auto& d : list)
        names.push_back(d.isVirtual ? std::string("Korvane (virtual port)") : d.fullName);
    names = shortenMidiNames(names);
    for (std::size_t i = 0; i < list.size(); ++i)
        list[i].listName = names[i];
    s.devices = std::move(list);
    s.listed = true;
}

MMRESULT sendBytes(OpenOutput& o, const uint8_t* bytes, std::size_t n, bool mayWait) {
    const MMRESULT r = o.port->send(bytes, n, mayWait);
    if (r != MMSYSERR_NOERROR || n != 3) return r;
    const uint8_t kind = bytes[0] & 0xF0, channel = bytes[0] & 0x0F;
    if (kind == 0x90 && bytes[2] != 0)
        o.soundingNotes[channel].set(bytes[1]);
    else if (kind == 0x80 || kind == 0x90)
        o.soundingNotes[channel].reset(bytes[1]);
    return r;
}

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
    {MIDIERR_NOTREADY, "The MIDI destination is gone. Korvane connects again when it comes back."},
    {MIDIERR_NOJACK, "The JACK server is not running. Korvane connects again once it runs."},
    {MIDIERR_BADMESSAGE, "The message is not valid MIDI and was not sent."},
    {JOYERR_NOCANDO, "The joystick could not be captured."},
    {JOYERR_UNPLUGGED, "No joystick is connected."},
};

} // namespace

std::atomic<uint64_t>& midiDroppedMessages() {
    static std::atomic<uint64_t> dropped{0};
    return dropped;
}

uint32_t midiOutGetNumDevs() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    takeList(s);
    return static_cast<uint32_t>(s.devices.size());
}

MMRESULT midiOutGetDevCaps(uint32_t deviceId, MIDIOUTCAPS* caps, uint32_t capsSize) {
    if (caps == nullptr || capsSize == 0) return MMSYSERR_INVALPARAM;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.listed) takeList(s);
    if (deviceId >= s.devices.size()) return MMSYSERR_BADDEVICEID;
    MIDIOUTCAPS c{};
    c.wMid = 0xFFFF;
    c.vDriverVersion = 0x0100;
    const std::string& name = s.devices[deviceId].listName;
    std::memcpy(c.szPname, name.data(), std::min(name.size(), sizeof c.szPname - 1));
    c.wTechnology = 1; // a MIDI port
    c.wChannelMask = 0xFFFF;
    std::memcpy(caps, &c, std::min<std::size_t>(capsSize, sizeof c));
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutOpen(HMIDIOUT* handle, uint32_t deviceId, uintptr_t callback, uintptr_t instance,
                     uint32_t flags) {
    if (handle == nullptr) return MMSYSERR_INVALPARAM;
    *handle = 0;
    if (callback != 0 || instance != 0 || flags != 0) return MMSYSERR_INVALPARAM;
    auto& s = state();
    std::lock_guard lock(s.mutex);
    if (!s.listed) takeList(s);
    if (deviceId >= s.devices.size()) return MMSYSERR_BADDEVICEID;
    const MidiDestination& dest = s.devices[deviceId];
    if (dest.isVirtual)
        for (const auto& o : s.outputs)
            if (o.port->destination().isVirtual) return MMSYSERR_ALLOCATED;
    if (dest.api == MidiApiKind::Jack && !s.watch.alive() && !s.watch.open()) {
        s.jackLive = false;
        return MIDIERR_NOJACK;
    }
    OpenOutput o;
    o.port = std::make_unique<RtMidiPort>(dest, s.watch);
    const MMRESULT r = o.port->open();
    if (r != MMSYSERR_NOERROR) {
        s.lastError = o.port->lastError();
        o.port.reset();
        if (dest.api == MidiApiKind::Jack && s.jackOutputs() == 0) s.watch.close();
        return r;
    }
    o.handle = s.nextHandle++;
    *handle = o.handle;
    s.lastOpened = o.handle;
    s.outputs.push_back(std::move(o));
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutShortMsg(HMIDIOUT handle, uint32_t message) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    OpenOutput* o = s.find(handle);
    if (o == nullptr) return MMSYSERR_INVALHANDLE;
    uint8_t bytes[3];
    const std::size_t n = unpackShortMessage(message, bytes);
    if (n == 0) return MIDIERR_BADMESSAGE;
    return sendBytes(*o, bytes, n, false);
}

MMRESULT midiOutReset(HMIDIOUT handle) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    OpenOutput* o = s.find(handle);
    if (o == nullptr) return MMSYSERR_INVALHANDLE;
    const auto notes = o->soundingNotes;
    o->soundingNotes = {};
    for (uint8_t ch = 0; ch < 16; ++ch)
        for (uint8_t note = 0; note < 128; ++note)
            if (notes[ch].test(note)) {
                const uint8_t off[3] = {static_cast<uint8_t>(0x80 | ch), note, 0};
                if (const MMRESULT r = o->port->send(off, 3, true)) return r;
            }
    for (uint8_t ch = 0; ch < 16; ++ch) {
        const uint8_t sustainOff[3] = {static_cast<uint8_t>(0xB0 | ch), 64, 0};
        const uint8_t allNotesOff[3] = {static_cast<uint8_t>(0xB0 | ch), 123, 0};
        if (const MMRESULT r = o->port->send(sustainOff, 3, true)) return r;
        if (const MMRESULT r = o->port->send(allNotesOff, 3, true)) return r;
    }
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutClose(HMIDIOUT handle) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    auto it = std::find_if(s.outputs.begin(), s.outputs.end(),
                           [handle](const auto& o) { return handle != 0 && o.handle == handle; });
    if (it == s.outputs.end()) return MMSYSERR_INVALHANDLE;
    s.outputs.erase(it);
    if (s.lastOpened == handle) s.lastOpened = 0;
    if (s.jackOutputs() == 0) s.watch.close();
    return MMSYSERR_NOERROR;
}

MMRESULT midiOutGetErrorText(MMRESULT error, char* text, uint32_t textSize) {
    if (text == nullptr || textSize == 0) return MMSYSERR_INVALPARAM;
    for (const auto& e : kErrorTexts) {
        if (e.number != error) continue;
        const std::size_t n = std::min<std::size_t>(std::strlen(e.text), textSize - 1);
        std::memcpy(text, e.text, n);
        text[n] = '\0';
        return MMSYSERR_NOERROR;
    }
    text[0] = '\0';
    return MMSYSERR_BADERRNUM;
}

MidiDiagnostics midiDiagnostics() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    MidiDiagnostics d;
    d.alsaLive = s.alsaLive;
    d.jackLive = s.jackOutputs() > 0 ? s.watch.alive() : s.jackLive;
    if (OpenOutput* o = s.find(s.lastOpened)) {
        const auto& dest = o->port->destination();
        d.openDestination = dest.isVirtual ? o->port->virtualPortName() : dest.fullName;
        d.connected = o->port->connected();
        if (!o->port->lastError().empty()) d.lastError = o->port->lastError();
    }
    if (d.lastError.empty()) d.lastError = s.lastError;
    d.droppedMessages = midiDroppedMessages().load(std::memory_order_relaxed);
    return d;
}
