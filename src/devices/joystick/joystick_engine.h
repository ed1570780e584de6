// SPDX-License-Identifier: GPL-3.0-or-later
// Joystick capture on the joystick thread: turns SDL's joystick events into the three joystick
// messages for the capturing receiver. Every member runs on the joystick thread only.
#pragma once

#include "core/joy_input.h"
#include "devices/mmsystem.h"
#include "joystick_service.h"
#include "joystick_thread.h"

#include <SDL.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QObject;

class JoystickEngine {
public:
    // A joystick without a device node to wait on is pumped at this interval.
    static constexpr std::chrono::microseconds PumpInterval{1000};

    explicit JoystickEngine(int wakeFd);
    ~JoystickEngine();
    JoystickEngine(const JoystickEngine&) = delete;
    JoystickEngine& operator=(const JoystickEngine&) = delete;

    // Captures the first joystick for `receiver`; a receiver that holds the capture may capture
    // again with new values, another one gets JOYERR_NOCANDO.
    MMRESULT capture(QObject* receiver, uint32_t periodMs, bool changed, uint32_t threshold);
    void setThreshold(uint32_t threshold) { threshold_ = threshold; }
    // SDL's name or GUID of the joystick to take; empty: the first (joySetPreferred).
    void setPreferred(std::string nameOrGuid) { preferred_ = std::move(nameOrGuid); }
    // The axes whose every change goes out at once (joySetImmediateAxes).
    void setImmediateAxes(std::vector<int> axes) { immediate_ = std::move(axes); }
    void release();
    bool captured() const { return receiver_ != nullptr; }
    QObject* receiver() const { return receiver_; }

    // Lets SDL read the joystick and posts what changed. Does nothing while not captured.
    void service(joystick::Clock::time_point now);
    // While captured: sleeps until the joystick's device node, the hotplug watch, the wake fd or
    // the next due time (a held-back movement, the pump interval) needs attention.
    void wait();

    JoystickServiceState state() const;
    // The open joystick (or, while nothing is open, the first one) and its inputs' names.
    JoystickInputs inputs();
    // The open joystick's (or, while nothing is open, the preferred one's) axes where they stand.
    std::vector<uint16_t> axisPositions();

private:
    void openFirst(); // the preferred joystick when it is there, else the first
    int preferredIndex() const;
    void closeJoystick();
    void handle(const SDL_Event& event);
    void addButtons(uint32_t msg, uint16_t bit);
    void flushButtons();
    void checkMove(joystick::Clock::time_point now);
    void postMove(joystick::Clock::time_point now);
    void post(uint32_t msg, uint16_t wParam, uint32_t lParam);
    void postInput(uint32_t msg, JoyInput input);
    void setInput(JoyInput input, bool down); // a further button or hat direction changed
    void handleHat(int hat, uint8_t value);
    void openExtraInputs();
    void releaseExtraInputs(); // posts button-up for what is held
    void checkExtraAxes(joystick::Clock::time_point now, bool tick);
    void openDeviceNode();
    void closeDeviceNode();
    void openHotplugWatch();
    void closeHotplugWatch();

    const int wakeFd_;
    QObject* receiver_ = nullptr;
    joystick::Clock::duration period_{};
    bool changed_ = true;
    uint32_t threshold_ = 0;
    std::string preferred_;
    std::vector<int> immediate_; // axis numbers

    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID instance_ = -1;
    uint16_t held_ = 0; // change bits of the buttons that are down

    uint16_t x_ = 0x8000, y_ = 0x8000;         // the stick now
    uint16_t sentX_ = 0x8000, sentY_ = 0x8000; // the last move message
    bool moveSent_ = false;
    joystick::Clock::time_point lastMove_{};
    std::optional<joystick::Clock::time_point> moveDue_; // a held-back movement goes out then
    joystick::Clock::time_point nextTick_{};             // when not only on change

    // The further axes, buttons and hats: [i] is axis (button) kFirstExtraAxis (Button) + i.
    struct ExtraAxisState {
        uint16_t now = 0x8000;
        // The service turn that read `now` from SDL: the time a pad measures its pull by. Ours
        // rather than SDL's event timestamp, which counts whole milliseconds: a fast pull lasts
        // only a few.
        joystick::Clock::time_point readAt{};
        uint16_t sent = 0x8000;
        bool sentOnce = false;
        joystick::Clock::time_point last{};
        std::optional<joystick::Clock::time_point> due;
    };
    std::vector<ExtraAxisState> extraAxes_;
    std::vector<uint8_t> extraHeld_; // 1 while the button is down
    std::vector<uint8_t> hatsHeld_;  // the directions down, in SDL's hat bits

    uint32_t pendingMsg_ = 0; // button changes of this update not yet posted
    uint16_t pendingBits_ = 0;

    int deviceFd_ = -1;  // our own descriptor on the joystick's device node, only to wait on
    int hotplugFd_ = -1; // inotify on /dev/input
    joystick::Clock::time_point settleUntil_{}; // pump a while after a hotplug sign
    joystick::Clock::time_point nextRescan_{};  // no joystick and no hotplug watch
    joystick::Clock::time_point lastPump_{};    // the last service: pumps keep their own beat
    uint64_t posted_ = 0;
};
