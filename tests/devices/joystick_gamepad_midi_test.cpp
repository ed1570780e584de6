// SPDX-License-Identifier: GPL-3.0-or-later
// A gamepad through SDL's real event path into the translation: every input reaches the MIDI
// output with its own definition and channel, and the fine mapping gives a slow sweep every value.
#include "../core/recording_output.h"
#include "core/extra_inputs.h"
#include "joystick_test_support.h"
#include "virtual_gamepad.h"

#include <set>

namespace {

// Hands each joystick message to the translation, as the window does with its handlers.
class Translator : public QObject {
public:
    RecordingOutput out;

    // Consumes only joystick messages and leaves other events to QObject. The first two axes and
    // two buttons come in packed form (LParam holds X low and Y high, WParam the change bits), the
    // further inputs by number in Axes or Input.
    bool event(QEvent* e) override {
        if (e->type() != JoyMessage::eventType()) return QObject::event(e);
        auto* m = static_cast<JoyMessage*>(e);
        switch (m->Msg) {
        case MM_JOY1MOVE:
            translateMove(Globals, &out, m->LParam);
            break;
        case MM_JOY1BUTTONDOWN:
        case MM_JOY1BUTTONUP:
            translateButtons(Globals, &out, m->WParam,
                             m->Msg == MM_JOY1BUTTONDOWN ? ButtonEdge::Press : ButtonEdge::Release);
            break;
        case MM_JOY1AXESMOVE:
            // One message can carry several axes; only the first AxisCount entries of Axes belong
            // to it.
            translateExtraAxes(Globals, &out, std::span(m->Axes, m->AxisCount));
            break;
        case MM_JOY1INPUTDOWN:
        case MM_JOY1INPUTUP:
            translateInput(Globals, &out, m->Input,
                           m->Msg == MM_JOY1INPUTDOWN ? ButtonEdge::Press : ButtonEdge::Release);
            break;
        default:
            break;
        }
        m->Result = 0;
        return true;
    }

    // Delivers what is posted to this object before reading, so the bytes of all earlier input are
    // in. Clearing afterwards means each call returns only what was sent since the last one.
    std::vector<Bytes> take() {
        QCoreApplication::sendPostedEvents(this, 0);
        std::vector<Bytes> b = out.bytes();
        out.clear();
        return b;
    }
};

// A three-byte control change whose value, 0 to 127, goes into byte 2 (LowPos). The status byte is
// given for channel 0; the assignment's channel is added when sending, so 0xB0 on channel 3
// becomes 0xB3.
TControllerDef controlChange(uint8_t controller) {
    TControllerDef d{};
    d.Top = 127;
    d.Half = 63;
    d.Count = 3;
    d.Msg[0] = 0xB0;
    d.Msg[1] = controller;
    d.LowPos = 2;
    return d;
}

// Here the varying value is the status byte itself, as LowPos stays 0: Top 144 (0x90, note on) for
// a press and Bottom 128 (0x80, note off) for a release. Key and velocity 100 are the same in
// both.
TControllerDef note(uint8_t key) {
    TControllerDef d{};
    d.Bottom = 128;
    d.Top = 144;
    d.Count = 3;
    d.Msg[1] = key;
    d.Msg[2] = 100;
    return d;
}

class GamepadMidiTest : public JoystickTest {
protected:
    void SetUp() override {
        JoystickTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // as well.
        if (IsSkipped()) return;
        resetGlobals();
        // Axis n on controller 20 + n, channel n; button n plays key 40 + n on channel n % 16;
        // hat direction d plays key 90 + d on channel 9.
        Globals.AxisX = {controlChange(20), 0, 10, 5, false, false, 0};
        Globals.AxisY = {controlChange(21), 1, 10, 5, false, false, 0};
        // X and Y travel in one move message, so moving X alone also hands over the centred Y,
        // which would otherwise add a second control change.
        Globals.LastX = Globals.LastY = 60; // where the centred stick maps: no send for it
        Globals.Btn1.Def = note(40);
        Globals.Btn2.Def = note(41);
        Globals.Btn2.Channel = 1;
        for (int n = 2; n < 6; ++n) {
            // The entry must exist before the pointer from axis(n) is dereferenced.
            Globals.Extra.ensure(axisInput(n));
            Globals.Extra.axis(n)->A = {
                controlChange(uint8_t(20 + n)), uint8_t(n), 10, 5, false, false, 0};
        }
        for (int n = 2; n < 15; ++n) {
            Globals.Extra.ensure(buttonInput(n));
            *Globals.Extra.assignment(buttonInput(n)) = {
                note(uint8_t(40 + n)), uint8_t(n), 10, 5, false, false, 0};
        }
        for (int d = 0; d < 4; ++d) {
            const JoyInput hat = hatInput(0, HatDirection(d));
            Globals.Extra.ensure(hat);
            *Globals.Extra.assignment(hat) = {note(uint8_t(90 + d)), 9, 10, 5, false, false, 0};
        }
    }
    // Globals outlives the fixture, so these assignments are cleared for the tests that follow.
    void TearDown() override {
        JoystickTest::TearDown();
        resetGlobals();
    }
};

TEST_F(GamepadMidiTest, EveryInputSendsItsDefinitionOnItsChannel) {
    VirtualGamepad pad;
    Translator t;
    ASSERT_EQ(joySetCapture(&t, 0, 0, true), MMSYSERR_NOERROR);
    for (int a = 0; a < 6; ++a) {
        ASSERT_TRUE(pad.setAxis(a, 32767));
        // Full deflection gives 120, not 127, because the values here go in steps of 10.
        EXPECT_EQ(t.take(), (std::vector<Bytes>{{uint8_t(0xB0 + a), uint8_t(20 + a), 120}}))
            << "axis " << a;
    }
    for (int b = 0; b < 15; ++b) {
        const uint8_t channel = b == 0 ? 0 : uint8_t(b);
        ASSERT_TRUE(pad.setButton(b, true));
        ASSERT_TRUE(pad.setButton(b, false));
        EXPECT_EQ(t.take(), (std::vector<Bytes>{{uint8_t(0x90 + channel), uint8_t(40 + b), 100},
                                                {uint8_t(0x80 + channel), uint8_t(40 + b), 100}}))
            << "button " << b;
    }
    // A diagonal presses two directions, keys 90 and 91. Going straight to left releases both
    // before key 93 is pressed.
    ASSERT_TRUE(pad.setHat(0, SDL_HAT_RIGHTUP));
    ASSERT_TRUE(pad.setHat(0, SDL_HAT_LEFT));
    EXPECT_EQ(
        t.take(),
        (std::vector<Bytes>{
            {0x99, 90, 100}, {0x99, 91, 100}, {0x89, 90, 100}, {0x89, 91, 100}, {0x99, 93, 100}}));
}

TEST_F(GamepadMidiTest, FineMappingSweepsThroughEverySevenBitValue) {
    for (const AxisMapping mapping : {AxisMapping::Fine, AxisMapping::Classic}) {
        SCOPED_TRACE(mapping == AxisMapping::Fine ? "fine" : "classic");
        Globals.Mapping = mapping;
        // No value from 0 to 127 equals -1, so the first one is sent even if it is 0, and the end
        // value of the previous round is forgotten.
        Globals.Extra.axis(3)->Last = -1;
        VirtualGamepad pad;
        Translator t;
        ASSERT_EQ(joySetCapture(&t, 0, 0, true), MMSYSERR_NOERROR);
        // Not taken here: the resulting value is collected by the first take() in the loop, whose
        // own first step moves nothing.
        ASSERT_TRUE(pad.setAxis(3, -32768));
        std::vector<int> values;
        // Each seven-bit value spans 512 positions, so steps of 97 cannot jump over one. The last
        // step lands on 32707, hence the separate move to 32767 below.
        for (int v = -32768; v <= 32767; v += 97) {
            ASSERT_TRUE(pad.setAxis(3, int16_t(v)));
            for (const Bytes& b : t.take())
                values.push_back(b[2]);
        }
        ASSERT_TRUE(pad.setAxis(3, 32767));
        for (const Bytes& b : t.take())
            values.push_back(b[2]);
        joyReleaseCapture(0);

        EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
        const std::set<int> distinct(values.begin(), values.end());
        EXPECT_EQ(distinct.size(), values.size()); // each value sent once
        if (mapping == AxisMapping::Fine) {
            // 128 different values with 127 as the highest leave no gap down to 0.
            EXPECT_EQ(distinct.size(), 128u);
            EXPECT_EQ(*distinct.rbegin(), 127);
        } else {
            // The classic steps of 10: 0, 10, ... 120.
            EXPECT_EQ(distinct,
                      (std::set<int>{0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120}));
        }
    }
}

TEST_F(GamepadMidiTest, UnplugWithButtonsHeldSendsTheirRelease) {
    auto pad = std::make_unique<VirtualGamepad>();
    Translator t;
    ASSERT_EQ(joySetCapture(&t, 0, 0, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(pad->setButton(0, true));
    ASSERT_TRUE(pad->setButton(12, true));
    ASSERT_TRUE(pad->setHat(0, SDL_HAT_DOWN));
    // Drops the three presses, so that only releases are counted below.
    t.take();
    ASSERT_TRUE(pad->detach());
    // The wait delivers posted messages itself, since the releases reach the output only once the
    // translator has handled them.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents(&t, 0);
            return t.out.accepted.size() >= 3;
        },
        5000));
    std::vector<Bytes> got = t.take();
    // The order of the releases is not part of this test. Sorted by status byte, they are button 0
    // on channel 0, hat down on channel 9 and button 12 on channel 12 (0x8C, key 52).
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<Bytes>{{0x80, 40, 100}, {0x89, 92, 100}, {0x8C, 52, 100}}));
}

} // namespace
