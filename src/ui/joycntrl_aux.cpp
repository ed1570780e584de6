// SPDX-License-Identifier: GPL-3.0-or-later
// The commands that do not touch MIDI: help, joystick setup, stay on top, About; and F1.
#include "joycntrl.h"

#include "ui/widgets/aboutbox.h"
#include "ui/widgets/helpviewer.h"
#include "ui/widgets/launcher.h"

#include <QApplication>
#include <QComboBox>
#include <QToolButton>
#include <QToolTip>

void TJoyCntrl::HelpClick() {
    help::showIndex(this);
}

void TJoyCntrl::evSetJoy() {
    (void)startJoystickSetup(this);
}

void TJoyCntrl::AboutButtonClick() {
    if (AboutBox) AboutBox->exec();
}

namespace {

// A Wayland client has no way to keep its window above the others: the compositor alone
// stacks windows, and xdg-shell has no request that keeps one above.
bool compositorStacksWindows() {
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace

QString TJoyCntrl::onTopHint() {
    if (compositorStacksWindows())
        return QStringLiteral(
            "On Top: not on Wayland, where only the desktop keeps a window on top");
    return QStringLiteral("On Top");
}

void TJoyCntrl::OnTopClick() {
    if (compositorStacksWindows()) {
        // Rebuilding the window would change nothing there; the button says why it stays up.
        OnTop->setChecked(false);
        QToolTip::showText(OnTop->mapToGlobal(QPoint(0, OnTop->height())), onTopHint(), OnTop);
        return;
    }
    releaseCapture();

    QComboBox* lists[] = {XControllers, YControllers, b1Controllers, b2Controllers, OutPuts};
    int selected[5];
    for (int i = 0; i < 5; ++i)
        selected[i] = lists[i]->currentIndex();

    // Changing the flags rebuilds the native window, which hides it.
    const QPoint at = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, OnTop->isChecked());
    move(at);
    show();

    // From code: the lists' change handlers do not run.
    for (int i = 0; i < 5; ++i)
        lists[i]->setCurrentIndex(selected[i]);

    establishCapture();
}

void TJoyCntrl::helpForFocus() {
    // The focused control's help context, or that of its nearest enclosing control.
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget()) {
        if (w->window() != this) return;
        if (const int context = helpContextOf(w); context != 0) {
            if (helpContext_) helpContext_(this, context);
            return;
        }
    }
}
