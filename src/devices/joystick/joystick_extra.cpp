// SPDX-License-Identifier: GPL-3.0-or-later
// The joystick's further inputs on the joystick thread: axes beyond the first two, buttons
// beyond the first two and the hats' directions, each reported as an input of its own.
#include "joystick_engine.h"

#include "joymessage.h"
#include "sdl_library.h"

#include <QCoreApplication>

#include <algorithm>
#include <memory>

using joystick::Clock;

namespace {

uint16_t toPosition(Sint16 value) {
    return static_cast<uint16_t>(value + 32768);
}

// The steady clock in microseconds, cut to 32 bits: only differences are used.
uint32_t microsecondsOf(Clock::time_point t) {
    using std::chrono::duration_cast;
    using std::chrono::microseconds;
    return static_cast<uint32_t>(duration_cast<microseconds>(t.time_since_epoch()).count());
}

uint32_t distance(uint16_t a, uint16_t b) {
    return a > b ? a - b : b - a;
}

} // namespace

// The further inputs start where the joystick stands: its axes' positions count as sent, and
// buttons and hat directions already down are down (their release is reported).
void JoystickEngine::openExtraInputs() {
    const int axes = sdl().JoystickNumAxes(joystick_);
    extraAxes_.assign(static_cast<size_t>(std::max(0, axes - kFirstExtraAxis)), {});
    for (size_t i = 0; i < extraAxes_.size(); ++i) {
        const auto p = toPosition(sdl().JoystickGetAxis(joystick_, int(i) + kFirstExtraAxis));
        extraAxes_[i].now = extraAxes_[i].sent = p;
        extraAxes_[i].readAt = Clock::now();
    }
    const int buttons = sdl().JoystickNumButtons(joystick_);
    extraHeld_.assign(static_cast<size_t>(std::max(0, buttons - kFirstExtraButton)), 0);
    for (size_t i = 0; i < extraHeld_.size(); ++i)
        extraHeld_[i] = sdl().JoystickGetButton(joystick_, int(i) + kFirstExtraButton) ? 1 : 0;
    hatsHeld_.assign(static_cast<size_t>(std::max(0, sdl().JoystickNumHats(joystick_))), 0);
    for (size_t h = 0; h < hatsHeld_.size(); ++h)
        hatsHeld_[h] = sdl().JoystickGetHat(joystick_, int(h)) & 0x0F;
}

void JoystickEngine::releaseExtraInputs() {
    for (size_t i = 0; i < extraHeld_.size(); ++i)
        if (extraHeld_[i]) setInput(buttonInput(int(i) + kFirstExtraButton), false);
    for (size_t h = 0; h < hatsHeld_.size(); ++h)
        for (int d = 0; d < 4; ++d) {
            const auto direction = static_cast<HatDirection>(d);
            if (hatsHeld_[h] & hatBit(direction)) setInput(hatInput(int(h), direction), false);
        }
}

// Posted at once, each change in a message of its own; a pending change of buttons 1 and 2
// goes first, so every message arrives in the order the changes came.
void JoystickEngine::setInput(JoyInput input, bool down) {
    if (input.kind == JoyInputKind::Button) {
        extraHeld_[input.number - kFirstExtraButton] = down ? 1 : 0;
    } else {
        uint8_t& held = hatsHeld_[static_cast<size_t>(hatOf(input))];
        held = static_cast<uint8_t>(down ? held | hatBit(directionOf(input))
                                         : held & ~hatBit(directionOf(input)));
    }
    flushButtons();
    postInput(down ? MM_JOY1INPUTDOWN : MM_JOY1INPUTUP, input);
}

// Directions let go first, then those pressed: a hat rolled from up to right reads as up
// released, right pressed.
void JoystickEngine::handleHat(int hat, uint8_t value) {
    if (hat < 0 || static_cast<size_t>(hat) >= hatsHeld_.size()) return;
    const uint8_t was = hatsHeld_[static_cast<size_t>(hat)];
    const uint8_t now = value & 0x0F;
    for (const bool down : {false, true})
        for (int d = 0; d < 4; ++d) {
            const auto direction = static_cast<HatDirection>(d);
            const bool before = was & hatBit(direction), after = now & hatBit(direction);
            if (before != after && after == down) setInput(hatInput(hat, direction), down);
        }
}

// Each further axis by the rules of the two: a move beyond the threshold goes out at once after a
// quiet spell, then at most once per period. Those due in the same turn share messages. With
// `tick` (not only on change) every further axis goes out.
void JoystickEngine::checkExtraAxes(Clock::time_point now, bool tick) {
    std::unique_ptr<JoyMessage> message; // made when the first axis is due
    auto flush = [&] {
        if (!message) return;
        if (receiver_) {
            QCoreApplication::postEvent(receiver_, message.release());
            ++posted_;
        }
        message.reset();
    };
    for (size_t i = 0; i < extraAxes_.size(); ++i) {
        ExtraAxisState& a = extraAxes_[i];
        if (!tick) {
            if (distance(a.now, a.sent) <= threshold_) {
                a.due.reset();
                continue;
            }
            const int number = static_cast<int>(i) + kFirstExtraAxis;
            const bool immediate =
                std::find(immediate_.begin(), immediate_.end(), number) != immediate_.end();
            if (a.sentOnce && now - a.last < period_ && !immediate) {
                a.due = a.last + period_;
                continue;
            }
        }
        if (!message) message = std::make_unique<JoyMessage>(MM_JOY1AXESMOVE, 0, 0);
        message->Axes[message->AxisCount++] = {static_cast<uint16_t>(i + kFirstExtraAxis), a.now,
                                               microsecondsOf(a.readAt)};
        a.sent = a.now;
        a.last = now;
        a.sentOnce = true;
        a.due.reset();
        if (message->AxisCount == kAxesPerMessage) flush();
    }
    flush();
}

void JoystickEngine::postInput(uint32_t msg, JoyInput input) {
    if (!receiver_) return;
    auto* message = new JoyMessage(msg, 0, 0);
    message->Input = input;
    QCoreApplication::postEvent(receiver_, message);
    ++posted_;
}

std::vector<uint16_t> JoystickEngine::axisPositions() {
    std::vector<uint16_t> positions;
    sdl().JoystickUpdate();
    SDL_Joystick* joystick = joystick_;
    const bool borrowed = !joystick && sdl().NumJoysticks() > 0;
    if (borrowed) joystick = sdl().JoystickOpen(preferredIndex());
    if (!joystick) return positions;
    const int axes = std::max(0, sdl().JoystickNumAxes(joystick));
    for (int a = 0; a < axes; ++a)
        positions.push_back(toPosition(sdl().JoystickGetAxis(joystick, a)));
    if (borrowed) sdl().JoystickClose(joystick);
    return positions;
}
