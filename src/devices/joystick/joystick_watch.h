// SPDX-License-Identifier: GPL-3.0-or-later
// Joystick capture that waits: capture is tried, and when there is no joystick yet it is tried
// again until one is plugged in; while captured, a joystick that goes and comes back is told.
// The window and the headless player both capture through it. GUI thread only.
#pragma once

#include "devices/mmsystem.h"

#include <functional>
#include <string>

class QObject;
class QTimer;

class JoystickWatch {
public:
    struct Event {
        enum Kind {
            Captured,  // capture is established (at once or after waiting): `name` in use
            Waiting,   // capture failed (`reason`): tried again until it works or stop()
            Unplugged, // the captured joystick went; capture resumes when one is back
            Replugged, // a joystick is back under the capture: `name`
            GaveUp,    // the waiting ended because it was no longer wanted (setStillWanted)
        } kind = Captured;
        MMRESULT reason = MMSYSERR_NOERROR;
        std::string name;
    };
    using Listener = std::function<void(const Event&)>;

    // How often it looks for a joystick while waiting, and at the captured one.
    static constexpr int IntervalMs = 200;

    // `receiver` gets the joystick messages.
    explicit JoystickWatch(QObject* receiver);
    ~JoystickWatch();
    JoystickWatch(const JoystickWatch&) = delete;
    JoystickWatch& operator=(const JoystickWatch&) = delete;

    void setListener(Listener listener) { listener_ = std::move(listener); }
    // Asked before a capture made after waiting; false ends the waiting instead.
    void setStillWanted(std::function<bool()> wanted) { wanted_ = std::move(wanted); }

    // Captures with these values; on a failure tells Waiting and keeps trying. The listener
    // is not told of a capture that succeeds here at once. True when captured now.
    bool capture(uint32_t periodMs, uint32_t threshold);
    // Releases capture (if any), ends any waiting and drops the joystick messages already
    // queued for the receiver, so nothing is handled after it.
    void stop();
    // Captures only to hear the joystick, while no capture is made or awaited: no waiting and
    // nothing told (the receiver plays nothing from it, see Player). A capture takes it over,
    // dropping what it had queued; stop() and stopListening() end it. True when it listens.
    bool listen(uint32_t periodMs, uint32_t threshold);
    void stopListening();
    bool listening() const { return listening_; }
    // Ends waiting without touching a capture.
    void stopWaiting();

    bool waiting() const { return waiting_; }
    bool captured() const { return captured_; }
    // While captured: a joystick is there.
    bool present() const { return present_; }
    // SDL's name of the joystick in use; empty when none.
    const std::string& name() const { return name_; }

private:
    void check();
    void tell(Event::Kind kind, MMRESULT reason = MMSYSERR_NOERROR);
    void takeName();
    void markCaptured(); // capture holds: no longer waiting, the joystick there, its name taken

    QObject* receiver_;
    QTimer* timer_;
    Listener listener_;
    std::function<bool()> wanted_;
    uint32_t period_ = 50;
    uint32_t threshold_ = 0;
    bool waiting_ = false;
    bool captured_ = false;
    bool listening_ = false;
    bool present_ = false;
    std::string name_;
};
