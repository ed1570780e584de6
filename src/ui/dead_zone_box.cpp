// SPDX-License-Identifier: GPL-3.0-or-later
#include "dead_zone_box.h"

#include "core/records.h"
#include "core/translation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpinBox>

namespace {

// Ties percentage spin boxes to the dead zones in the axes' records. newDeadZoneBox() shows a
// record's value and writes changes back to it; DesignDeadZones sets out such boxes for axes 0 and
// 1. Both directions go through deadZoneOf(): when it gives null, the box shows 0 and a change is
// dropped.
void showZone(QSpinBox* box, KorvaneGlobals& g, int axis) {
    const AxisDeadZone* zone = deadZoneOf(g, axis);
    const QSignalBlocker quiet(box); // showing is not a change
    box->setValue(zone ? zone->Percent : 0);
}

} // namespace

QString deadZoneHint() {
    return QStringLiteral("Dead zone: the share of the way from rest to an end that sends the "
                          "rest value (a stick's center, a trigger's rest)");
}

QSpinBox* newDeadZoneBox(QWidget* parent, KorvaneGlobals& g, int axis) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QStringLiteral("deadZone%1").arg(axis + 1));
    box->setRange(0, kMaxDeadZone);
    box->setSuffix(QStringLiteral(" %"));
    // The special text stands in for the minimum, so 0 reads "none" and not "0 %".
    box->setSpecialValueText(QStringLiteral("none"));
    box->setToolTip(deadZoneHint());
    showZone(box, g, axis);
    // The lambda keeps a reference to `g`, which must outlive the box; the connection itself ends
    // with the box.
    QObject::connect(box, &QSpinBox::valueChanged, box, [&g, axis](int v) {
        // Looked up at each change: the further axes' records may have grown since.
        if (AxisDeadZone* zone = deadZoneOf(g, axis)) zone->Percent = static_cast<uint8_t>(v);
    });
    return box;
}

DesignDeadZones::DesignDeadZones(QWidget* parent, KorvaneGlobals& g) : QWidget(parent), g_(g) {
    setObjectName(QStringLiteral("designDeadZones"));
    horizontal = newDeadZoneBox(this, g, 0);
    vertical = newDeadZoneBox(this, g, 1);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(new QLabel(QStringLiteral("Dead zone of the main window's axes:"), this));
    row->addWidget(new QLabel(QStringLiteral("Horizontal"), this));
    row->addWidget(horizontal);
    row->addWidget(new QLabel(QStringLiteral("Vertical"), this));
    row->addWidget(vertical);
    row->addStretch(1);
}

// The boxes do not watch the records, so values replaced elsewhere stay unseen until this call.
void DesignDeadZones::refresh() {
    showZone(horizontal, g_, 0);
    showZone(vertical, g_, 1);
}
