// SPDX-License-Identifier: GPL-3.0-or-later
#include "joystick_watch.h"

#include "joymessage.h"
#include "joystick_service.h"

#include <QCoreApplication>
#include <QTimer>

// The timer has no parent, so the destructor deletes it; that also ends the calls of check() on
// this object. It does not run until capture() starts it.
JoystickWatch::JoystickWatch(QObject* receiver) : receiver_(receiver), timer_(new QTimer) {
    timer_->setInterval(IntervalMs);
    QObject::connect(timer_, &QTimer::timeout, [this] { check(); });
}

JoystickWatch::~JoystickWatch() {
    delete timer_;
}

void JoystickWatch::takeName() {
    name_ = joystickServiceState().joystickName;
}

// Takes the joystick as present; should it be gone already, the next check() finds it closed and
// reports Unplugged.
void JoystickWatch::markCaptured() {
    waiting_ = false;
    captured_ = true;
    present_ = true;
    takeName();
}

bool JoystickWatch::capture(uint32_t periodMs, uint32_t threshold) {
    // What was heard while listening is not played.
    if (listening_) QCoreApplication::removePostedEvents(receiver_, JoyMessage::eventType());
    listening_ = false;
    // Kept for the retries in check().
    period_ = periodMs;
    threshold_ = threshold;
    const MMRESULT e = joySetCapture(receiver_, 0, period_, true);
    joySetThreshold(0, threshold_);
    // Runs in both outcomes: after a success it watches for unplugging, after a failure it tries
    // again.
    timer_->start();
    if (e == MMSYSERR_NOERROR) {
        markCaptured();
        return true;
    }
    captured_ = false;
    waiting_ = true;
    name_.clear();
    tell(Event::Waiting, e);
    return false;
}

void JoystickWatch::stop() {
    listening_ = false;
    waiting_ = false;
    captured_ = false;
    present_ = false;
    name_.clear();
    timer_->stop();
    joyReleaseCapture(0);
    // Nothing is posted after the release returns; what was posted before is not handled.
    QCoreApplication::removePostedEvents(receiver_, JoyMessage::eventType());
}

bool JoystickWatch::listen(uint32_t periodMs, uint32_t threshold) {
    // A running capture or wait comes first and gives false. Listening already gives true, and the
    // new values are not taken.
    if (captured_ || waiting_ || listening_) return listening_;
    listening_ = joySetCapture(receiver_, 0, periodMs, true) == MMSYSERR_NOERROR;
    if (listening_) joySetThreshold(0, threshold);
    return listening_;
}

void JoystickWatch::stopListening() {
    if (!listening_) return;
    listening_ = false;
    joyReleaseCapture(0);
    QCoreApplication::removePostedEvents(receiver_, JoyMessage::eventType());
}

void JoystickWatch::stopWaiting() {
    waiting_ = false;
    if (!captured_) timer_->stop();
}

// One timer turn: retries the capture while waiting, otherwise compares whether the joystick is
// open with what was last told.
void JoystickWatch::check() {
    if (waiting_) {
        // Without a wanted_ callback the retries go on until stop() or stopWaiting().
        if (wanted_ && !wanted_()) {
            stopWaiting();
            tell(Event::GaveUp);
            return;
        }
        // A failed retry is silent; capture() has already told Waiting.
        if (joySetCapture(receiver_, 0, period_, true) != MMSYSERR_NOERROR) return;
        joySetThreshold(0, threshold_);
        markCaptured();
        tell(Event::Captured);
        return;
    }
    if (!captured_) {
        timer_->stop();
        return;
    }
    const bool open = joystickServiceState().joystickOpen;
    // Only a change is told: open, closed, closed, open gives one Unplugged and one Replugged.
    if (open == present_) return;
    present_ = open;
    if (open) {
        // Asked anew, since another joystick may have been plugged in.
        takeName();
        tell(Event::Replugged);
    } else {
        name_.clear();
        tell(Event::Unplugged, JOYERR_UNPLUGGED);
    }
}

// Callers settle the state and name_ first, so a listener that calls back into the watch finds
// them current.
void JoystickWatch::tell(Event::Kind kind, MMRESULT reason) {
    if (listener_) listener_(Event{kind, reason, name_});
}
