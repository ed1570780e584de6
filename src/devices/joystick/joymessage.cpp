// SPDX-License-Identifier: GPL-3.0-or-later
#include "joymessage.h"

// The static registers once, so all JoyMessage objects share one type.
QEvent::Type JoyMessage::eventType() {
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}
