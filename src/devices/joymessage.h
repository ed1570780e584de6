// The joystick messages posted to the capturing receiver.
#pragma once

#include <QEvent>

#include <cstdint>

constexpr uint32_t MM_JOY1MOVE = 0x3A0;
constexpr uint32_t MM_JOY1BUTTONDOWN = 0x3B5;
constexpr uint32_t MM_JOY1BUTTONUP = 0x3B7;

class JoyMessage : public QEvent {
public:
    JoyMessage(uint32_t msg, uint16_t wParam, uint32_t lParam)
        : QEvent(eventType()), Msg(msg), WParam(wParam), LParam(lParam) {}

    static QEvent::Type eventType();

    uint32_t Msg;
    uint16_t WParam; // change bits of the button messages
    uint32_t LParam; // move: low 16 bits horizontal, high 16 bits vertical, both unsigned
    int Result = -1; // the handler's answer; 0 when handled
};
