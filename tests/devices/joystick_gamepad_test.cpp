// SPDX-License-Identifier: GPL-3.0-or-later
// A gamepad's further axes, buttons and hat directions through SDL's real event path: each
// reported with its number and name, by the same rules as the two axes and two buttons.
#include "joystick_test_support.h"
#include "virtual_gamepad.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every joystick message as one line of text, so a whole sequence compares at once.
class GamepadRecorder : public QObject {
public:
    std::vector<std::string> got;

    bool event(QEvent* e) override {
        if (e->type() != JoyMessage::eventType()) return QObject::event(e);
        auto* m = static_cast<JoyMessage*>(e);
        std::ostringstream line;
        switch (m->Msg) {
        case MM_JOY1MOVE:
            line << "move " << (m->LParam & 0xFFFF) << " " << (m->LParam >> 16);
            break;
        case MM_JOY1BUTTONDOWN:
            line << "down 0x" << std::hex << m->WParam;
            break;
        case MM_JOY1BUTTONUP:
            line << "up 0x" << std::hex << m->WParam;
            break;
        case MM_JOY1AXESMOVE:
            line << "axes";
            for (int i = 0; i < m->AxisCount; ++i)
                line << " " << m->Axes[i].axis << "=" << m->Axes[i].position;
            break;
        case MM_JOY1INPUTDOWN:
        case MM_JOY1INPUTUP:
            line << (m->Msg == MM_JOY1INPUTDOWN ? "input down " : "input up ")
                 << genericInputName(m->Input);
            break;
        default:
            line << "other 0x" << std::hex << m->Msg;
        }
        got.push_back(line.str());
        m->Result = 0;
        return true;
    }

    const std::vector<std::string>& handled() {
        QCoreApplication::sendPostedEvents(this, 0);
        return got;
    }
    std::vector<std::string> take() {
        handled();
        return std::exchange(got, {});
    }
};

using Lines = std::vector<std::string>;

class GamepadTest : public JoystickTest {};

std::string nameOf(const JoystickInputs& info, JoyInput input) {
    for (const JoystickInputInfo& i : info.inputs)
        if (i.input == input) return i.name;
    return "(none)";
}

TEST_F(GamepadTest, PlainJoystickInputsHaveNumberedNames) {
    VirtualGamepad pad({6, 15, 1, false, 0, 0, "Plain stick"});
    ASSERT_TRUE(pad.attached());
    const JoystickInputs info = joystickInputs();
    ASSERT_TRUE(info.present);
    EXPECT_EQ(info.device, "Plain stick");
    EXPECT_FALSE(info.gameController);
    EXPECT_EQ(info.axes, 6);
    EXPECT_EQ(info.buttons, 15);
    EXPECT_EQ(info.hats, 1);
    ASSERT_EQ(info.inputs.size(), 6u + 15u + 4u);
    EXPECT_EQ(nameOf(info, axisInput(0)), "Axis 1");
    EXPECT_EQ(nameOf(info, axisInput(2)), "Axis 3");
    EXPECT_EQ(nameOf(info, buttonInput(4)), "Button 5");
    EXPECT_EQ(nameOf(info, buttonInput(14)), "Button 15");
    EXPECT_EQ(nameOf(info, hatInput(0, HatDirection::Up)), "Hat 1 up");
    EXPECT_EQ(nameOf(info, hatInput(0, HatDirection::Left)), "Hat 1 left");
}

TEST_F(GamepadTest, GameControllerInputsCarryTheMappingsNames) {
    struct Row {
        JoyInput input;
        const char* name;
    };
    {
        // SDL's own layout for a virtual controller: the d-pad on buttons 11 to 14.
        VirtualGamepad pad({6, 15, 0, true, 0, 0, "Virtual pad"});
        const JoystickInputs info = joystickInputs();
        EXPECT_TRUE(info.gameController);
        const Row rows[] = {{axisInput(0), "Left stick X"},  {axisInput(2), "Right stick X"},
                            {axisInput(3), "Right stick Y"}, {axisInput(4), "Left trigger"},
                            {axisInput(5), "Right trigger"}, {buttonInput(0), "A"},
                            {buttonInput(3), "Y"},           {buttonInput(9), "Left shoulder"},
                            {buttonInput(11), "D-pad up"},   {buttonInput(14), "D-pad right"}};
        for (const Row& r : rows)
            EXPECT_EQ(nameOf(info, r.input), r.name) << genericInputName(r.input);
    }
    {
        // A pad SDL knows by its USB ids, with the d-pad on a hat and an unmapped second hat.
        VirtualGamepad pad({6, 11, 2, true, 0x045e, 0x028e, "Xbox 360 Controller"});
        const JoystickInputs info = joystickInputs();
        EXPECT_TRUE(info.gameController);
        const Row rows[] = {{axisInput(2), "Left trigger"},
                            {axisInput(3), "Right stick X"},
                            {buttonInput(7), "Start"},
                            {hatInput(0, HatDirection::Up), "D-pad up"},
                            {hatInput(0, HatDirection::Left), "D-pad left"},
                            {hatInput(1, HatDirection::Down), "Hat 2 down"}};
        for (const Row& r : rows)
            EXPECT_EQ(nameOf(info, r.input), r.name) << genericInputName(r.input);
    }
    EXPECT_FALSE(joystickInputs().present);
}

TEST_F(GamepadTest, TriggersAreTheAxesTheMappingBindsAsTriggers) {
    const auto triggers = [] {
        std::vector<int> out;
        for (const JoystickInputInfo& i : joystickInputs().inputs)
            if (i.trigger) out.push_back(i.input.number);
        return out;
    };
    {
        VirtualGamepad pad({6, 15, 0, true, 0, 0, "Virtual pad"});
        EXPECT_EQ(triggers(), (std::vector<int>{4, 5}));
    }
    {
        VirtualGamepad pad({6, 11, 2, true, 0x045e, 0x028e, "Xbox 360 Controller"});
        EXPECT_EQ(triggers(), (std::vector<int>{2, 5}));
    }
    {
        // Without a mapping nothing tells: every axis counts as centred.
        VirtualGamepad pad({6, 15, 1, false, 0, 0, "Plain stick"});
        EXPECT_TRUE(triggers().empty());
    }
}

TEST_F(GamepadTest, EveryInputIsReportedAndTheFourKeepTheirMessages) {
    VirtualGamepad pad;
    GamepadRecorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    for (int a = 0; a < 6; ++a)
        ASSERT_TRUE(pad.setAxis(a, 32767));
    for (int b = 0; b < 15; ++b)
        ASSERT_TRUE(pad.setButton(b, true));
    ASSERT_TRUE(pad.setHat(0, SDL_HAT_UP));
    ASSERT_TRUE(pad.setHat(0, SDL_HAT_RIGHTDOWN));
    ASSERT_TRUE(pad.setHat(0, SDL_HAT_CENTERED));
    ASSERT_TRUE(pad.setButton(4, false));
    ASSERT_TRUE(pad.setButton(1, false));

    Lines expected = {"move 65535 32768", "move 65535 65535", "axes 2=65535", "axes 3=65535",
                      "axes 4=65535",     "axes 5=65535",     "down 0x100",   "down 0x200"};
    for (int b = 2; b < 15; ++b)
        expected.push_back("input down Button " + std::to_string(b + 1));
    for (const char* line : {"input down Hat 1 up", "input up Hat 1 up", "input down Hat 1 right",
                             "input down Hat 1 down", "input up Hat 1 right", "input up Hat 1 down",
                             "input up Button 5", "up 0x200"})
        expected.push_back(line);
    EXPECT_EQ(r.take(), expected);
}

TEST_F(GamepadTest, AxesMovingTogetherShareAMessageAndKeepTheirOwnThreshold) {
    VirtualGamepad pad;
    GamepadRecorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    joySetThreshold(0, 600);
    ASSERT_TRUE(pad.change([](SDL_Joystick* j) {
        return SDL_JoystickSetVirtualAxis(j, 2, 1000) == 0 &&
               SDL_JoystickSetVirtualAxis(j, 3, 600) == 0 && // exactly the threshold: not more
               SDL_JoystickSetVirtualAxis(j, 5, -1000) == 0 &&
               SDL_JoystickSetVirtualAxis(j, 0, 700) == 0;
    }));
    EXPECT_EQ(r.take(), (Lines{"move 33468 32768", "axes 2=33768 5=31768"}));
    // Axis 3 adds up against its own last message; axis 2 stays within its threshold.
    ASSERT_TRUE(pad.change([](SDL_Joystick* j) {
        return SDL_JoystickSetVirtualAxis(j, 3, 601) == 0 &&
               SDL_JoystickSetVirtualAxis(j, 2, 1500) == 0;
    }));
    EXPECT_EQ(r.take(), (Lines{"axes 3=33369"}));
}

TEST_F(GamepadTest, EachAxisHasItsOwnPeriodWithALeadingEdge) {
    VirtualGamepad pad;
    GamepadRecorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 300, true), MMSYSERR_NOERROR);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(pad.setAxis(2, 1000)); // out at once
    ASSERT_TRUE(pad.setAxis(4, 1000)); // another axis: its own first movement, out at once
    ASSERT_TRUE(pad.setAxis(2, 2000)); // within the period: held back
    EXPECT_EQ(r.take(), (Lines{"axes 2=33768", "axes 4=33768"}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !r.handled().empty(); }, 5000));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
    EXPECT_EQ(r.take(), (Lines{"axes 2=34768"}));
}

// A velocity pad's axis sends every change at once, the period notwithstanding: its strike must
// not wait. The others keep their period.
TEST_F(GamepadTest, AnImmediateAxisIsNotHeldBackByThePeriod) {
    VirtualGamepad pad;
    GamepadRecorder r;
    joySetImmediateAxes({2});
    ASSERT_EQ(joySetCapture(&r, 0, 300, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(pad.setAxis(2, 1000));
    ASSERT_TRUE(pad.setAxis(2, 2000));
    ASSERT_TRUE(pad.setAxis(4, 1000));
    ASSERT_TRUE(pad.setAxis(4, 2000)); // held back
    EXPECT_EQ(r.take(), (Lines{"axes 2=33768", "axes 2=34768", "axes 4=33768"}));
    // Told while captured, too: axis 2 keeps its period again, axis 5 goes at once.
    joySetImmediateAxes({5});
    ASSERT_TRUE(pad.setAxis(2, 3000)); // held back
    ASSERT_TRUE(pad.setAxis(5, 1000));
    ASSERT_TRUE(pad.setAxis(5, 2000));
    EXPECT_EQ(r.take(), (Lines{"axes 5=33768", "axes 5=34768"}));
    joySetImmediateAxes({});
}

TEST_F(GamepadTest, QuickPressesBeforeOneServiceAllArriveInOrder) {
    VirtualGamepad pad;
    GamepadRecorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    // SDL takes each change in an update of its own; the capture layer sees all of them at once.
    ASSERT_TRUE(pad.change([](SDL_Joystick* j) {
        SDL_JoystickSetVirtualButton(j, 0, 1);
        SDL_JoystickSetVirtualButton(j, 6, 1);
        SDL_JoystickUpdate();
        SDL_JoystickSetVirtualButton(j, 6, 0);
        SDL_JoystickSetVirtualButton(j, 0, 0);
        SDL_JoystickUpdate();
        return SDL_JoystickSetVirtualButton(j, 6, 1) == 0;
    }));
    // SDL reports the changes of one update in button order.
    EXPECT_EQ(r.take(), (Lines{"down 0x100", "input down Button 7", "up 0x100", "input up Button 7",
                               "input down Button 7"}));
}

TEST_F(GamepadTest, UnplugReleasesEveryHeldButtonAndHatDirection) {
    auto pad = std::make_unique<VirtualGamepad>();
    GamepadRecorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    ASSERT_TRUE(pad->setButton(1, true));
    ASSERT_TRUE(pad->setButton(9, true));
    ASSERT_TRUE(pad->setButton(13, true));
    ASSERT_TRUE(pad->setHat(0, SDL_HAT_LEFTUP));
    r.take();
    ASSERT_TRUE(pad->detach());
    ASSERT_TRUE(QTest::qWaitFor([&] { return r.handled().size() >= 5; }, 5000));
    Lines got = r.take();
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (Lines{"input up Button 10", "input up Button 14", "input up Hat 1 left",
                          "input up Hat 1 up", "up 0x200"}));
}

TEST_F(GamepadTest, InputsHeldAtCaptureAreReleasedOnce) {
    VirtualGamepad pad;
    ASSERT_TRUE(pad.setButton(8, true));
    ASSERT_TRUE(pad.setAxis(3, 20000));
    GamepadRecorder r;
    ASSERT_EQ(joySetCapture(&r, 0, 0, true), MMSYSERR_NOERROR);
    // Where the stick stands at capture counts as sent; the held button is down.
    ASSERT_TRUE(pad.setButton(8, false));
    ASSERT_TRUE(pad.setButton(8, false));
    ASSERT_TRUE(pad.setAxis(3, 20000));
    EXPECT_EQ(r.take(), (Lines{"input up Button 9"}));
}

} // namespace
