// SPDX-License-Identifier: GPL-3.0-or-later
// Setting an axis's dead zone: a spin box of 0 to 99 % per axis, and for the main window's two
// axes (whose window keeps its design) a row of their own in More inputs. A change goes into the
// axis's record at once, so it plays from the next movement.
#pragma once

#include <QString>
#include <QWidget>

class QSpinBox;
struct KorvaneGlobals;

// The spin box's tooltip.
QString deadZoneHint();
// The spin box of axis `axis` (0 and 1 the main window's), showing what its record holds.
QSpinBox* newDeadZoneBox(QWidget* parent, KorvaneGlobals& g, int axis);

// "Dead zone of the main window's axes: Horizontal … Vertical …".
class DesignDeadZones : public QWidget {
    Q_OBJECT
public:
    DesignDeadZones(QWidget* parent, KorvaneGlobals& g);
    // Shows the records again (a profile loaded since).
    void refresh();

    QSpinBox* horizontal;
    QSpinBox* vertical;

private:
    KorvaneGlobals& g_;
};
