// SPDX-License-Identifier: GPL-3.0-or-later
// The window and headless play alike: one table of profiles, each played through the window and
// through headless (the harness runs the program's own runHeadless) from the same gamepad
// script, the bytes at the test's JACK client compared whole, up to the reset that ends each.
#include "devices/joystick/joystick_service.h"
#include "headless_process.h"
#include "jack_midi_probe.h"
#include "joycntrl_fixture.h"
#include "ui/widgets/biswitch.h"
#include "virtual_gamepad.h"

#include <QCoreApplication>
#include <QTest>

#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;
using Messages = std::vector<Bytes>;

QString scriptDefinitions() {
    return QStringLiteral("[Controllers]\r\n"
                          "1=SLIDER Mod B 0 T 127 176 1 L\r\n"
                          "2=SLIDER Bend B 0 T 16383 224 L H\r\n"
                          "3=BUTTON Sustain B 0 T 127 176 64 L\r\n"
                          "4=BUTTON Off64 B 0 T 127 128 64 L\r\n"
                          "5=SLIDER Vol B 64 T 127 176 7 L\r\n"
                          "6=BUTTON HoldX T 0 255\r\n");
}

struct Row {
    const char* what;
    const char* settings;         // after the definitions and the Output line
    const char* logged = nullptr; // a line headless's log must have
};

const Row kRows[] = {
    {"no sections at all", ""},
    {"further inputs' channels out of range",
     "[HorisontalAxis]\r\nxControllerID=0\r\n[VerticalAxis]\r\nyControllerID=4\r\n"
     "[Button1]\r\nb1ControllerID=0\r\n[Button2]\r\nb2ControllerID=1\r\n"
     "[Axis3]\r\nControllerID=0\r\nChannel=20\r\n"
     "[Button14]\r\nControllerID=1\r\nChannel=17\r\n"
     "[Hat1Down]\r\nControllerID=1\r\nChannel=0\r\n"},
    {"design values out of range, fine mapping",
     "[Settings]\r\nMapping=fine\r\nResolution=5\r\nPeriod=3\r\n"
     "[HorisontalAxis]\r\nxChannel=40\r\nxReverse=1\r\nxCenterPosition=12\r\n"
     "xSensitivityPosition=3\r\nxControllerID=2\r\n"
     "[VerticalAxis]\r\nyChannel=0\r\nyStop=1\r\nyControllerID=9\r\n"
     "[Button1]\r\nb1ControllerID=2\r\nb1Channel=300\r\n"
     "[Button2]\r\nb2ControllerID=0\r\nb2Channel=17\r\n"
     "[Axis4]\r\nControllerID=1\r\nReverse=1\r\nCenterPosition=2\r\nSensitivityPosition=7\r\n"},
    {"a hold button and a paused further axis",
     "[HorisontalAxis]\r\nxControllerID=0\r\n[Button1]\r\nb1ControllerID=2\r\n"
     "[Axis3]\r\nControllerID=4\r\nStop=1\r\n[Axis5]\r\nControllerID=0\r\nChannel=3\r\n"
     "[Button3]\r\nControllerID=0\r\nChannel=5\r\n"},
    // The trigger leaves rest in one step: the loudest strike, the same on both faces.
    {"a pad, and a button transposing the notes of a button, a hat and the pad",
     "[Axis3]\r\nPad=1\r\nControllerID=1\r\n[Button3]\r\nControllerID=1\r\n"
     "[Button14]\r\nControllerID=-2\r\n[Hat1Down]\r\nControllerID=1\r\n",
     "notes transposed +12 semitones"},
    {"dead zones on a pitch bend, a slider (beyond 99 %) and a further axis",
     "[HorisontalAxis]\r\nxControllerID=1\r\nxDeadZone=10\r\n"
     "[VerticalAxis]\r\nyControllerID=0\r\nyDeadZone=500\r\n"
     "[Axis5]\r\nControllerID=0\r\nChannel=3\r\nDeadZone=20\r\n"},
};

// The script both faces play, as harness commands (values in SDL's units).
const char* const kScript[] = {
    "axis 0 32767",  "axis 1 -32768", "axis 0 -20000", "axis 1 12000",  "axis 2 32767",
    "axis 3 -32768", "axis 4 16000",  "button 0 1",    "axis 0 30000",  "button 0 0",
    "button 1 1",    "button 1 0",    "button 2 1",    "button 2 0",    "button 13 1",
    "button 13 0",   "hat 0 4",       "hat 0 0",       "axis 2 -32768", "axis 4 -16000",
    "axis 0 2000",   "axis 0 -3277",  "axis 0 3276",   "axis 1 30000",  "axis 4 5000",
    "axis 4 -6600",
};

// The reset ends with All Notes Off on channel 16: all before it has arrived.
bool endsWithReset(const Messages& m) {
    return !m.empty() && m.back() == Bytes{0xBF, 0x7B, 0x00};
}

std::string dump(const Messages& messages) {
    std::ostringstream out;
    for (const Bytes& m : messages) {
        for (uint8_t b : m)
            out << std::hex << int(b) << ' ';
        out << "| ";
    }
    return out.str();
}

class TwoFacesTest : public JoyCntrlTest {
protected:
    void SetUp() override {
        JoyCntrlTest::SetUp();
        ASSERT_TRUE(korvane::test::jackServerRuns()) << "the JACK server of the tests is not up";
        ASSERT_TRUE(probe_.open()) << "the test's JACK client could not be made";
    }

    QString profile(const Row& row) const {
        return scriptDefinitions() +
               QStringLiteral("[Settings]\r\nOutput=%1\r\n")
                   .arg(QString::fromStdString(probe_.portFullName())) +
               QString::fromLatin1(row.settings);
    }

    bool waitForReset() {
        return QTest::qWaitFor([&] { return endsWithReset(probe_.messages()); }, 10000);
    }

    Messages throughTheWindow(const Row& row) {
        writeProfile(profile(row));
        TJoyCntrl& w = open();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.hMidiOut() != 0; }, 5000))
            << "the remembered output did not open";
        VirtualGamepad pad;
        EXPECT_TRUE(pad.attached());
        QTest::mouseClick(w.Start, Qt::LeftButton);
        EXPECT_TRUE(w.Running());
        for (const char* line : kScript) {
            const uint64_t before = joystickServiceState().messagesPosted;
            const bool done = pad.play(line);
            EXPECT_TRUE(done) << line;
            // A change that maps to nothing new posts nothing: wait only for what comes.
            (void)QTest::qWaitFor([&] { return joystickServiceState().messagesPosted > before; },
                                  200);
            QCoreApplication::sendPostedEvents(&w, 0);
        }
        QCoreApplication::sendPostedEvents(&w, 0);
        w.close();
        EXPECT_TRUE(waitForReset()) << "no reset after the window closed";
        window_.reset();
        const Messages got = probe_.messages();
        probe_.clear();
        return got;
    }

    Messages throughHeadless(const Row& row) {
        writeProfile(profile(row));
        Headless h(QStringLiteral(KORVANE_HEADLESS_HARNESS),
                   {QStringLiteral("--profile"), iniPath_});
        EXPECT_TRUE(h.started());
        EXPECT_TRUE(h.saidOnStderr(QStringLiteral("connected (JACK)"))) << h.log().toStdString();
        EXPECT_TRUE(h.command(QStringLiteral("pad"))) << h.log().toStdString();
        EXPECT_TRUE(h.saidOnStderr(QStringLiteral("plugged in; playing"))) << h.log().toStdString();
        for (const char* line : kScript)
            EXPECT_TRUE(h.command(QString::fromLatin1(line))) << line;
        if (row.logged) {
            EXPECT_TRUE(h.saidOnStderr(QString::fromLatin1(row.logged))) << h.log().toStdString();
        }
        EXPECT_EQ(h.endWith(SIGTERM), 0) << h.log().toStdString();
        EXPECT_TRUE(waitForReset()) << "no reset after SIGTERM";
        const Messages got = probe_.messages();
        probe_.clear();
        return got;
    }

    korvane::test::JackMidiProbe probe_{"in", "k2f" + std::to_string(getpid())};
};

} // namespace

TEST_F(TwoFacesTest, TheWindowAndHeadlessSendTheSameBytesForEveryProfile) {
    // The window's JACK client stays in this process after the window goes; on PipeWire the
    // headless process's client then has the same name, and a connect by name may take the
    // idle one. The faces are compared on jackd.
    if (std::getenv("KORVANE_JACK_IS_PIPEWIRE"))
        GTEST_SKIP() << "two clients named Korvane at once on PipeWire's JACK";
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.what);
        const Messages window = throughTheWindow(row);
        resetGlobals();
        const Messages headless = throughHeadless(row);
        EXPECT_GT(window.size(), 32u) << "the script played nothing: " << dump(window);
        EXPECT_EQ(dump(headless), dump(window));
    }
}
