// SPDX-License-Identifier: GPL-3.0-or-later
// The output the user chose, kept by its name while destinations come and go: the live list of
// destinations, the open handle (its one record), and what to show for the chosen name when its
// destination is not there. The player owns one; the window and headless drive it through that.
#pragma once

#include "midi_layer.h"

#include <functional>
#include <string>
#include <vector>

// The name "None" stands for no output, in the profile and in the list.
inline constexpr const char* kNoOutputName = "None";

struct OutputEntry {
    std::string name; // what the profile keeps (savedOutputName, midi_destinations.h)
    MidiApiKind api = MidiApiKind::Jack;
    bool isVirtual = false;
};

// "JACK", "ALSA" or "built-in".
const char* apiLabel(MidiApiKind api);

class RememberedOutput {
public:
    enum class State {
        None,      // no output chosen
        Connected, // open and reaching its destination
        Waiting,   // chosen by name, not open since the start (not there, or its open failed):
                   // opened when the destinations change and it is there
        Gone,      // open, but its destination went: the layer connects it when it returns
    };
    struct Event {
        enum Kind {
            ListChanged, // destinations() changed
            Connected,   // the chosen output is open and connected (again)
            Waiting,     // the chosen name is not there; it is opened when it appears
            Gone,        // the destination of the open output went
            OpenFailed,  // opening the remembered name failed (`error`): it stays chosen and
                         // is tried again when the destinations change; told once per wait
        } kind = ListChanged;
        std::string name;
        MMRESULT error = MMSYSERR_NOERROR;
    };
    using Listener = std::function<void(const Event&)>;

    RememberedOutput() = default;
    // Resets and closes what is still open.
    ~RememberedOutput();
    RememberedOutput(const RememberedOutput&) = delete;
    RememberedOutput& operator=(const RememberedOutput&) = delete;

    // Takes the list and follows the layer's changes from now on (the layer's one change
    // handler). The listener hears of every change; it is never called from inside choose().
    void start(Listener listener);

    // The destinations now, in the layer's order (synth, then the virtual port, last).
    const std::vector<OutputEntry>& destinations() const { return list_; }
    // The chosen name; kNoOutputName when none.
    const std::string& chosen() const { return chosen_; }
    State state() const { return state_; }
    // The open output, 0 when none.
    HMIDIOUT handle() const { return handle_; }
    // Where the chosen name last was, when it is not in destinations() now.
    const OutputEntry& chosenEntry() const { return chosenEntry_; }

    // A choice made by the user: closes what is open and opens `name` (kNoOutputName or empty:
    // nothing). The result of the open; on a failure the choice is back to None.
    MMRESULT choose(const std::string& name);
    // The remembered name at start: opened when it is there, else waited for. A failed open
    // is reported as OpenFailed and waited for like a name that is not there.
    void remember(const std::string& name);
    // Resets and closes the open output, keeping the choice (for saving). The handle is
    // forgotten first; a failed reset is told to `resetFailed` before the close is tried.
    // Returns the close's result. `resetSent` is told each message of the reset.
    MMRESULT close(const std::function<void(MMRESULT)>& resetFailed = {},
                   const MidiResetObserver& resetSent = {});

private:
    void onChange(const MidiChange& change);
    void takeList();
    MMRESULT open(const OutputEntry& entry);
    // Opens the remembered name's entry and tells how it went; a failure leaves it waited for.
    void openRemembered(const OutputEntry& entry);
    void tell(Event::Kind kind, MMRESULT error = MMSYSERR_NOERROR);
    int find(const std::string& name) const;

    HMIDIOUT handle_ = 0;
    Listener listener_;
    std::vector<OutputEntry> list_;
    std::string chosen_ = kNoOutputName;
    OutputEntry chosenEntry_;
    State state_ = State::None;
    bool openFailedTold_ = false;
};
