// SPDX-License-Identifier: GPL-3.0-or-later
#include "learn_button.h"

#include "player/player.h"

#include <QEvent>
#include <QPointer>
#include <QShortcut>

// A checkable button that ties its own state to the player's learning of one input. Going down
// starts learning through toggledTo; Escape, a click or the hiding of the window brings it up
// again and stops the player, while a learned input brings it up without that stop and is then
// passed to the owner's callback.
LearnButton::LearnButton(QWidget* window, Player& player, std::function<bool(JoyInput)> wanted,
                         std::function<void(JoyInput)> learned, QString text)
    : QToolButton(window), window_(window), player_(player), wanted_(std::move(wanted)),
      learned_(std::move(learned)), idleText_(std::move(text)) {
    setObjectName(QStringLiteral("learn"));
    setText(idleText_);
    setCheckable(true);
    // Wide enough for either text, so the row does not move when learning starts.
    setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("Learning… (Esc)")) + 16);
    setToolTip(QStringLiteral("Move or press an input of the joystick to choose it (Esc: stop "
                              "learning). Works with the switch at Stop too, sending nothing."));
    connect(this, &QToolButton::toggled, this, &LearnButton::toggledTo);
    // Only while learning, so Escape keeps its other uses in the window.
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, &LearnButton::stop);
    window->installEventFilter(this);
}

void LearnButton::stop() {
    setChecked(false);
}

void LearnButton::toggledTo(bool on) {
    if (on && !mayStart()) {
        // Unblocked, setChecked would run this handler again with false, and its off branch could
        // stop a learning the player runs for another button.
        const QSignalBlocker quiet(this);
        setChecked(false);
        return;
    }
    setText(on ? QStringLiteral("Learning… (Esc)") : idleText_);
    escape_->setEnabled(on);
    if (!on) {
        if (player_.learning()) player_.stopLearning();
        return;
    }
    // The player may call back after the button is deleted; the guarded pointer is then null and
    // the input is ignored.
    QPointer<LearnButton> self(this);
    player_.learn(
        [self](JoyInput input) {
            if (!self) return;
            {
                const QSignalBlocker quiet(self.data()); // learning has ended already
                self->setChecked(false);
                self->setText(self->idleText_);
                self->escape_->setEnabled(false);
            }
            // Called last, with the button already up, so the callback can start learning again.
            if (self->learned_) self->learned_(input);
        },
        wanted_);
}

bool LearnButton::eventFilter(QObject* watched, QEvent* e) {
    if (watched == window_ && e->type() == QEvent::Hide && isChecked()) stop();
    return QToolButton::eventFilter(watched, e);
}
