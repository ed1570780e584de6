// SPDX-License-Identifier: GPL-3.0-or-later
// "Learn": a checkable button that, while down, has the player learn the next input touched
// (Player::learn), so a window can pick or assign for it at once. The button comes back up when
// the input is learned, when it is clicked again, on Escape in its window and when that window
// is hidden.
#pragma once

#include "core/joy_input.h"

#include <QToolButton>

#include <functional>

class Player;

class LearnButton : public QToolButton {
    Q_OBJECT
public:
    // `wanted` (all inputs when empty) tells which inputs may be learned; `learned` is told the
    // one that was. `text` is the button's text while it is up.
    LearnButton(QWidget* window, Player& player, std::function<bool(JoyInput)> wanted,
                std::function<void(JoyInput)> learned, QString text = QStringLiteral("Learn"));

    bool learning() const { return isChecked(); }
    // Leaves learning, as Escape does.
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    // Asked when the button goes down: false leaves it up without learning.
    virtual bool mayStart() { return true; }

private:
    void toggledTo(bool on);

    QWidget* window_;
    class QShortcut* escape_;
    Player& player_;
    std::function<bool(JoyInput)> wanted_;
    std::function<void(JoyInput)> learned_;
    QString idleText_;
};
