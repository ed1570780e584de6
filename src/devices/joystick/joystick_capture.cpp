// SPDX-License-Identifier: GPL-3.0-or-later
// joySetCapture, joySetThreshold, joyReleaseCapture: the window thread's side. The work itself
// runs on the joystick thread (joystick_engine.cpp); these calls wait for its answer.
#include "devices/mmsystem.h"
#include "joystick_engine.h"
#include "joystick_service.h"
#include "joystick_thread.h"

#include <QObject>

#include <atomic>
#include <mutex>
#include <string>

namespace {

std::atomic<uint32_t> threshold{0}; // kept for the next capture, as the service keeps it
std::mutex preferredMutex;
std::string preferred;          // joySetPreferred's choice, handed to the engine at each capture
std::vector<int> immediateAxes; // joySetImmediateAxes's, likewise (under preferredMutex)

// A receiver destroyed while it holds the capture gives it up on the way, so nothing is posted
// to a dead object.
std::mutex watchMutex;
QObject* watched = nullptr;
QMetaObject::Connection watchConnection;

void releaseFor(QObject* receiver) {
    joystick::callIfRunning([receiver](JoystickEngine& engine) {
        if (engine.receiver() == receiver) engine.release();
    });
}

void watchReceiver(QObject* receiver) {
    std::lock_guard lock(watchMutex);
    if (watched == receiver) return;
    QObject::disconnect(watchConnection);
    watched = receiver;
    watchConnection = QObject::connect(receiver, &QObject::destroyed, [receiver] {
        releaseFor(receiver);
        std::lock_guard lock(watchMutex);
        if (watched == receiver) {
            QObject::disconnect(watchConnection);
            watched = nullptr;
        }
    });
}

} // namespace

MMRESULT joySetCapture(QObject* receiver, uint32_t joyId, uint32_t periodMs, bool changed) {
    if (joyId != 0) return MMSYSERR_BADDEVICEID;
    if (!receiver) return MMSYSERR_INVALPARAM;
    MMRESULT result = JOYERR_NOCANDO;
    const uint32_t limit = threshold.load();
    std::string choice;
    std::vector<int> immediate;
    {
        std::lock_guard lock(preferredMutex);
        choice = preferred;
        immediate = immediateAxes;
    }
    if (!joystick::call([&](JoystickEngine& engine) {
            engine.setPreferred(choice);
            engine.setImmediateAxes(immediate);
            result = engine.capture(receiver, periodMs, changed, limit);
        })) {
        return JOYERR_NOCANDO;
    }
    if (result == MMSYSERR_NOERROR) watchReceiver(receiver);
    return result;
}

MMRESULT joySetThreshold(uint32_t joyId, uint32_t value) {
    if (joyId != 0) return MMSYSERR_BADDEVICEID;
    threshold = value;
    joystick::callIfRunning([value](JoystickEngine& engine) { engine.setThreshold(value); });
    return MMSYSERR_NOERROR;
}

MMRESULT joyReleaseCapture(uint32_t joyId) {
    if (joyId != 0) return MMSYSERR_BADDEVICEID;
    joystick::callIfRunning([](JoystickEngine& engine) { engine.release(); });
    return MMSYSERR_NOERROR;
}

void joySetPreferred(const std::string& nameOrGuid) {
    {
        std::lock_guard lock(preferredMutex);
        preferred = nameOrGuid;
    }
    // Does not start the joystick service: the next capture takes it.
    joystick::callIfRunning([&](JoystickEngine& engine) { engine.setPreferred(nameOrGuid); });
}

void joySetImmediateAxes(std::vector<int> axes) {
    {
        std::lock_guard lock(preferredMutex);
        immediateAxes = axes;
    }
    joystick::callIfRunning(
        [&](JoystickEngine& engine) { engine.setImmediateAxes(std::move(axes)); });
}

void joystickServicesShutdown() {
    joystick::shutdown();
}

JoystickServiceState joystickServiceState() {
    JoystickServiceState state;
    joystick::call([&](JoystickEngine& engine) { state = engine.state(); }, false);
    state.wakeups = joystick::wakeups();
    return state;
}

JoystickInputs joystickInputs() {
    JoystickInputs inputs;
    joystick::call([&](JoystickEngine& engine) { inputs = engine.inputs(); }, false);
    return inputs;
}

std::vector<uint16_t> joystickAxisPositions() {
    std::vector<uint16_t> positions;
    joystick::call([&](JoystickEngine& engine) { positions = engine.axisPositions(); }, false);
    return positions;
}
