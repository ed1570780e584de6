// SPDX-License-Identifier: GPL-3.0-or-later
// "Assign to…" in the definitions window: the definition saved under the editor's key goes to
// the next input touched that takes its kind (a slider to an axis, a button to a button, a hat
// direction or an axis played as a pad), the main window's four included, as a pick in its list
// would give it.
#pragma once

#include "learn_button.h"

#include <functional>

class QSpinBox;
class Workshop;

class AssignByTouch : public LearnButton {
    Q_OBJECT
public:
    // `key` is the editor's key; `tell` shows what happened (or why nothing did).
    AssignByTouch(QWidget* window, Workshop& workshop, QSpinBox* key,
                  std::function<void(const QString&)> tell);

protected:
    bool mayStart() override;

private:
    void assign(JoyInput input);

    Workshop& workshop_;
    QSpinBox* key_;
    std::function<void(const QString&)> tell_;
};
