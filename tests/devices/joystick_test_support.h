// SPDX-License-Identifier: GPL-3.0-or-later
// What the joystick tests share: a receiver that records the joystick messages it handles, and a
// fixture that starts each test with a fresh joystick service and no joystick.
#pragma once

#include "devices/joystick/joymessage.h"
#include "devices/joystick/joystick_service.h"
#include "devices/mmsystem.h"
#include "virtual_joystick.h"

#include <QCoreApplication>
#include <QObject>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

struct Recorded {
    uint32_t msg;
    uint16_t wParam;
    uint32_t lParam;
    bool operator==(const Recorded&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Recorded& r) {
    return out << std::hex << "{0x" << r.msg << ", 0x" << r.wParam << ", 0x" << r.lParam << "}"
               << std::dec;
}

inline Recorded move(uint16_t x, uint16_t y) {
    return {MM_JOY1MOVE, 0, uint32_t(x) | uint32_t(y) << 16};
}
inline Recorded down(uint16_t bits) {
    return {MM_JOY1BUTTONDOWN, bits, 0};
}
inline Recorded up(uint16_t bits) {
    return {MM_JOY1BUTTONUP, bits, 0};
}

class Recorder : public QObject {
public:
    std::vector<Recorded> got;

    bool event(QEvent* e) override {
        if (e->type() != JoyMessage::eventType()) return QObject::event(e);
        auto* m = static_cast<JoyMessage*>(e);
        got.push_back({m->Msg, m->WParam, m->LParam});
        m->Result = 0;
        return true;
    }

    // Handles what has been posted so far. The stick's calls return after their messages are
    // posted, so after this the receiver has seen everything they caused.
    const std::vector<Recorded>& handled() {
        QCoreApplication::sendPostedEvents(this, 0);
        return got;
    }

    bool waitForCount(size_t n, int timeoutMs = 5000) {
        return QTest::qWaitFor([&] { return handled().size() >= n; }, timeoutMs);
    }
};

class JoystickTest : public ::testing::Test {
protected:
    void SetUp() override {
        joySetThreshold(0, 0); // the service keeps it from one capture to the next
        if (joySetCapture(&probe_, 0, 10, true) == MMSYSERR_NOERROR) {
            joyReleaseCapture(0);
            GTEST_SKIP() << "a joystick is connected; these tests need a virtual one to be first";
        }
    }
    void TearDown() override {
        joyReleaseCapture(0);
        joystickServicesShutdown();
    }

    Recorder probe_;
};
