/*
 * Picks the joystick messages out of a receiver's Qt events, counts them and passes each to the
 * translation that fits its message number, leaving a result in the message. Other events go on to
 * QObject.
 */
#include "joystick_player.h"

#include "core/extra_inputs.h"
#include "core/translation.h"

#include <span>

void playJoyMessage(KorvaneGlobals& g, ShortMessageOutput* out, JoyMessage& m) {
    m.Result = 0;
    switch (m.Msg) {
    case MM_JOY1MOVE:
        translateMove(g, out, m.LParam);
        break;
    case MM_JOY1BUTTONDOWN:
    case MM_JOY1BUTTONUP:
        translateButtons(g, out, m.WParam,
                         m.Msg == MM_JOY1BUTTONDOWN ? ButtonEdge::Press : ButtonEdge::Release);
        break;
    case MM_JOY1AXESMOVE:
        translateExtraAxes(g, out, std::span<const AxisPosition>(m.Axes, m.AxisCount));
        break;
    case MM_JOY1INPUTDOWN:
    case MM_JOY1INPUTUP:
        translateInput(g, out, m.Input,
                       m.Msg == MM_JOY1INPUTDOWN ? ButtonEdge::Press : ButtonEdge::Release);
        break;
    default:
        // Replaces the 0 set at the top, so an unknown message can be told from a played one.
        m.Result = -1;
        break;
    }
}

bool JoyMessagePlayer::event(QEvent* e) {
    if (e->type() != JoyMessage::eventType()) return QObject::event(e);
    ++played_;
    // The handle is read for each message, so an output opened or closed in between counts from
    // the next message on.
    playJoyMessage(g_, handle_ != 0 ? &output_ : nullptr, *static_cast<JoyMessage*>(e));
    return true;
}
