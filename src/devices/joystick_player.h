// Hands the joystick messages to the translation: the stick and the two buttons, and the
// further axes, buttons and hat directions, on the given records and the open output.
#pragma once

#include "core/records.h"
#include "joymessage.h"
#include "midi_handle_output.h"

#include <QObject>

// Plays one message; sets its Result to 0. With no output open nothing is sent.
void playJoyMessage(KorvaneGlobals& g, ShortMessageOutput* out, JoyMessage& message);

// A receiver for joySetCapture that plays every message it gets through `handle` (the one record
// of the open output, 0 = none).
class JoyMessagePlayer : public QObject {
public:
    JoyMessagePlayer(KorvaneGlobals& g, HMIDIOUT& handle) : g_(g), handle_(handle) {}
    uint64_t played() const { return played_; }

protected:
    bool event(QEvent* e) override;

private:
    KorvaneGlobals& g_;
    HMIDIOUT& handle_;
    CurrentHandleOutput output_{handle_};
    uint64_t played_ = 0;
};
