// SPDX-License-Identifier: GPL-3.0-or-later
#include "plot_axis_box.h"

#include "devices/joystick/joystick_service.h"

#include <QSignalBlocker>

// Lists the axes in a combo box, each entry carrying its axis number as data, which axis() reads
// back. The constructor and each opening of the popup call refill, which compares the records with
// the entries and rebuilds only on a difference. The records are held by reference and must
// outlive the box.
PlotAxisBox::PlotAxisBox(const KorvaneGlobals& records, QWidget* parent)
    : QComboBox(parent), g_(records) {
    refill();
}

// An empty list has index -1 and counts as axis 0, so the first refill starts there.
int PlotAxisBox::axis() const {
    return currentIndex() < 0 ? 0 : currentData().toInt();
}

void PlotAxisBox::refill() {
    const int shown = axis();
    std::vector<std::pair<QString, int>> items = {{QStringLiteral("Horizontal axis"), 0},
                                                  {QStringLiteral("Vertical axis"), 1}};
    const JoystickInputs pad =
        g_.Extra.Axes.empty() ? JoystickInputs{} : joystickInputs(); // its names, if it is there
    for (size_t i = 0; i < g_.Extra.Axes.size(); ++i) {
        const JoyInput input = axisInput(kFirstExtraAxis + static_cast<int>(i));
        std::string name = genericInputName(input);
        for (const JoystickInputInfo& info : pad.inputs)
            if (info.input == input) name = info.name;
        items.emplace_back(QString::fromStdString(name), input.number);
    }
    bool same = count() == static_cast<int>(items.size());
    for (int i = 0; same && i < count(); ++i)
        same =
            itemText(i) == items[size_t(i)].first && itemData(i).toInt() == items[size_t(i)].second;
    if (same) return;
    int keep = 0;
    {
        // Clearing and adding move the current index; listeners must not see those passing values.
        const QSignalBlocker quiet(this);
        clear();
        for (const auto& [name, number] : items) {
            if (number == shown) keep = count();
            addItem(name, number);
        }
        setCurrentIndex(keep);
    }
    // The shown axis has gone and entry 0 replaced it; the blocker swallowed that change, so it is
    // announced here.
    if (items[size_t(keep)].second != shown) emit currentIndexChanged(keep);
}

void PlotAxisBox::showPopup() {
    refill();
    QComboBox::showPopup();
}
