// SPDX-License-Identifier: GPL-3.0-or-later
#include "wheel_guard.h"

#include <QComboBox>
#include <QEvent>

namespace {

// Installed on one closed list, owned by it.
class WheelGuard final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject*, QEvent* e) override { return e->type() == QEvent::Wheel; }
};

} // namespace

void ignoreWheelWhileClosed(QComboBox* list) {
    list->installEventFilter(new WheelGuard(list));
}
