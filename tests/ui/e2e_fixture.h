// SPDX-License-Identifier: GPL-3.0-or-later
// The window on the real device layer: a JACK MIDI client of the test as the destination (on the
// JACK server of the test run, dummy driver) and an SDL virtual joystick as the stick.
#pragma once

#include "joycntrl_fixture.h"

#include "../devices/midi_test_util.h"
#include "devices/joystick/joystick_service.h"
#include "devices/midi/midi_handle_output.h"
#include "devices/mmsystem.h"
#include "jack_midi_probe.h"
#include "probe_marker.h"
#include "ui/widgets/biswitch.h"
#include "virtual_joystick.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

inline std::string hexOf(const Bytes& b) {
    std::string s;
    char part[4];
    for (uint8_t v : b) {
        std::snprintf(part, sizeof part, "%02X", v);
        if (!s.empty()) s += ' ';
        s += part;
    }
    return s;
}

inline std::string hexOf(const Messages& m) {
    std::string s = "{";
    for (const Bytes& b : m)
        s += (s.size() > 1 ? ", " : "") + hexOf(b);
    return s + "}";
}

// The bytes the output reset sends after the note-offs: sustain off and all notes off on every
// channel, channel by channel.
inline Messages controllerReset() {
    Messages m;
    for (uint8_t ch = 0; ch < 16; ++ch) {
        m.push_back({static_cast<uint8_t>(0xB0 | ch), 0x40, 0x00});
        m.push_back({static_cast<uint8_t>(0xB0 | ch), 0x7B, 0x00});
    }
    return m;
}

// Button definitions by list index.
enum ButtonDefinition { Sustain = 0, HoldX = 1, HoldY = 2, Note = 3 };

struct E2eSetup {
    int b1 = Sustain; // button 1 on channel 1
    int b2 = Note;    // button 2 on channel 3
    bool xPaused = false;
    bool yPaused = false;
};

class E2eTest : public JoyCntrlTest {
protected:
    // The definitions every test has, and the settings: the horizontal axis on the 7-bit
    // modulation (channel 1), the vertical axis on the 14-bit pitch bend (channel 2, not
    // reversed), the smallest threshold and period.
    static QString profile(const E2eSetup& s) {
        return QStringLiteral("[Controllers]\r\n"
                              "1=SLIDER Mod B 0 T 127 176 1 L\r\n"
                              "2=SLIDER Bend B 0 T 16383 224 L H\r\n"
                              "3=BUTTON Sustain B 0 T 127 176 64 L\r\n"
                              "4=BUTTON HoldX T 0 255\r\n"
                              "5=BUTTON HoldY T 0 254\r\n"
                              "6=BUTTON Note B 128 T 144 0 60 100\r\n"
                              "[Settings]\r\nResolution=10\r\nPeriod=10\r\n"
                              "[HorisontalAxis]\r\nxChannel=1\r\nxReverse=0\r\nxStop=%3\r\n"
                              "xControllerID=0\r\n"
                              "[VerticalAxis]\r\nyChannel=2\r\nyReverse=0\r\nyStop=%4\r\n"
                              "yControllerID=1\r\n"
                              "[Button1]\r\nb1ControllerID=%1\r\nb1Channel=1\r\n"
                              "[Button2]\r\nb2ControllerID=%2\r\nb2Channel=3\r\n")
            .arg(s.b1)
            .arg(s.b2)
            .arg(s.xPaused ? 1 : 0)
            .arg(s.yPaused ? 1 : 0);
    }

    void SetUp() override {
        JoyCntrlTest::SetUp();
        ASSERT_TRUE(korvane::test::jackServerRuns()) << "the JACK server of the tests is not up";
        ASSERT_TRUE(stick_.attached()) << "no SDL virtual joystick";
        ASSERT_TRUE(probe_.open()) << "the test's JACK client could not be made";
    }

    // Writes the profile, opens the window (which lists the outputs) and finds the probe's
    // entry in OutPuts.
    TJoyCntrl& openOn(const E2eSetup& setup = {}) {
        writeProfile(profile(setup));
        TJoyCntrl& w = open();
        probeEntry_ = w.outputEntry(QString::fromStdString(probe_.portFullName()));
        EXPECT_GT(probeEntry_, 0) << "the probe " << probe_.portFullName()
                                  << " is not listed; the list: " << listed(w);
        return w;
    }

    // The user moves the start switch with the mouse.
    void clickStart() { QTest::mouseClick(window_->Start, Qt::LeftButton); }

    static std::string listed(const TJoyCntrl& w) {
        std::string s;
        for (int i = 0; i < w.OutPuts->count(); ++i)
            s += "[" + w.OutPuts->itemText(i).toStdString() + "]";
        return s;
    }

    // The user picks the probe in OutPuts and moves the switch to Start.
    void startPlaying() {
        window_->selectOutput(probeEntry_);
        ASSERT_NE(window_->hMidiOut(), 0u) << "the probe could not be opened";
        clickStart();
        ASSERT_TRUE(window_->Running()) << "capture of the virtual joystick failed";
        ASSERT_FALSE(window_->Start->pOn());
    }

    uint64_t posted() const { return joystickServiceState().messagesPosted; }

    // Moves the stick to the positions of the move message and waits until the move message has
    // been posted (at once or at the next tick of the period) and handled by the window.
    void moveTo(uint16_t x, uint16_t y) {
        const uint64_t before = posted();
        ASSERT_TRUE(stick_.setAxes(VirtualJoystick::toSdl(x), VirtualJoystick::toSdl(y)));
        ASSERT_TRUE(QTest::qWaitFor([&] { return posted() > before; }, 5000))
            << "no move message for " << x << "," << y;
        QCoreApplication::sendPostedEvents(window_.get(), 0);
        showLabels();
    }

    // The labels follow at screen rate: waits until the latest values are on the screen.
    void showLabels() {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window_->labelsPending(); }, 2000));
    }

    void setButtons(bool first, bool second) {
        const uint64_t before = posted();
        ASSERT_TRUE(stick_.setButtons(first, second));
        ASSERT_EQ(posted(), before + 1) << "one button message for the change";
        QCoreApplication::sendPostedEvents(window_.get(), 0);
        showLabels();
    }

    // What reached the probe since the last call: sends a marker through the window's open
    // output after everything the window sent, waits for it and returns what came before it.
    Messages sent() {
        EXPECT_NE(window_->hMidiOut(), 0u) << "no output open to send the marker";
        const MarkedMessages r = receiveUpToMarker(window_->hMidiOut(), probe_, markers_);
        EXPECT_TRUE(r.seen) << "the marker did not arrive; got " << hexOf(r.got) << "; "
                            << korvane::test::layerState();
        return r.got;
    }

    // Waits for `count` messages (for sends after which the output is closed) and takes them.
    Messages receive(std::size_t count) {
        EXPECT_TRUE(probe_.waitForEvents(count, std::chrono::seconds(5)))
            << "got " << hexOf(probe_.messages());
        Messages got = probe_.messages();
        probe_.clear();
        return got;
    }

    // A client name of this process alone: the destination keeps its name when it comes back.
    korvane::test::JackMidiProbe probe_{"in", "kp" + std::to_string(getpid())};
    VirtualJoystick stick_;
    int probeEntry_ = -1;
    int markers_ = 0;
};
