// SPDX-License-Identifier: GPL-3.0-or-later
// The list of axes the mapping plot can draw: the main window's two, then every further axis
// that has a record (loaded from the profile, set in More inputs or of the joystick in use),
// named as More inputs names it. Each entry's data is the joystick's axis number.
#pragma once

#include "core/records.h"

#include <QComboBox>

class PlotAxisBox : public QComboBox {
    Q_OBJECT
public:
    PlotAxisBox(const KorvaneGlobals& records, QWidget* parent);

    // Lists the axes again, the one shown kept; no change signal while it stays.
    void refill();
    // The axis number of the entry shown.
    int axis() const;

    // Listed afresh each time it opens: a further axis may have got its record since.
    void showPopup() override;

private:
    const KorvaneGlobals& g_;
};
