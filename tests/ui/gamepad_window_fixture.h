// SPDX-License-Identifier: GPL-3.0-or-later
// The window playing an SDL virtual gamepad to the test's JACK client: the profile opened, the
// client picked as the output, the switch moved to Start, each change of the pad handled by the
// window, and what reached the client read up to a marker.
#pragma once

#include "joycntrl_fixture.h"

#include "devices/joystick/joystick_service.h"
#include "jack_midi_probe.h"
#include "probe_marker.h"
#include "ui/more_inputs.h"
#include "ui/widgets/biswitch.h"
#include "ui/workshop.h"
#include "virtual_gamepad.h"

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

#include <unistd.h>

class GamepadWindowTest : public JoyCntrlTest {
protected:
    // `client`: the start of the test's JACK client name, the process id follows.
    explicit GamepadWindowTest(const std::string& client)
        : probe_{"in", client + std::to_string(getpid())} {}

    void SetUp() override {
        JoyCntrlTest::SetUp();
        ASSERT_TRUE(korvane::test::jackServerRuns()) << "the JACK server of the tests is not up";
        pad_ = std::make_unique<VirtualGamepad>();
        ASSERT_TRUE(pad_->attached()) << "no SDL virtual gamepad";
        ASSERT_TRUE(probe_.open()) << "the test's JACK client could not be made";
    }
    void TearDown() override {
        window_.reset();
        pad_.reset();
        JoyCntrlTest::TearDown();
    }

    TJoyCntrl& openOn(const QString& profileText) {
        writeProfile(profileText);
        TJoyCntrl& w = open();
        // The window hears of the probe's port once the server has told our client of it.
        const QString probe = QString::fromStdString(probe_.portFullName());
        EXPECT_TRUE(QTest::qWaitFor([&] { return (probeEntry_ = w.outputEntry(probe)) > 0; }, 5000))
            << "the probe is not listed";
        return w;
    }

    void startPlaying() {
        window_->selectOutput(probeEntry_);
        ASSERT_NE(window_->hMidiOut(), 0u) << "the probe could not be opened";
        QTest::mouseClick(window_->Start, Qt::LeftButton);
        ASSERT_TRUE(window_->Running()) << "capture of the virtual gamepad failed";
        sent();
    }

    // The user opens "More inputs…" from a definition list's context menu (the shortcut is
    // tried in the window tests).
    MoreInputsWindow& openMoreInputs() {
        QAction* entry = window_->workshop()->moreInputsAction;
        EXPECT_TRUE(window_->b1Controllers->actions().contains(entry));
        entry->trigger();
        MoreInputsWindow* more = window_->workshop()->moreInputsWindow();
        EXPECT_TRUE(more && more->isVisible());
        return *more;
    }

    static uint64_t posted() { return joystickServiceState().messagesPosted; }

    // Changes the pad, waits until the message for it is posted and lets the window handle it.
    void act(const std::function<bool(VirtualGamepad&)>& change, const char* what) {
        const uint64_t before = posted();
        ASSERT_TRUE(change(*pad_)) << what;
        ASSERT_TRUE(QTest::qWaitFor([&] { return posted() > before; }, 5000))
            << "no message for " << what;
        QCoreApplication::sendPostedEvents(window_.get(), 0);
    }
    void axis(int a, int16_t v) {
        act([&](VirtualGamepad& p) { return p.setAxis(a, v); }, "an axis");
    }
    void button(int b, bool down) {
        act([&](VirtualGamepad& p) { return p.setButton(b, down); }, "a button");
    }
    void hat(uint8_t v) {
        act([&](VirtualGamepad& p) { return p.setHat(0, v); }, "the hat");
    }

    // What reached the probe since the last call, up to a marker sent after it.
    Messages sent() {
        const MarkedMessages r = receiveUpToMarker(window_->hMidiOut(), probe_, markers_);
        EXPECT_TRUE(r.seen) << "the marker did not arrive";
        return r.got;
    }

    korvane::test::JackMidiProbe probe_;
    std::unique_ptr<VirtualGamepad> pad_;
    int probeEntry_ = -1;
    int markers_ = 0;
};
