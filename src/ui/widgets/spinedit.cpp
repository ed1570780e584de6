// SPDX-License-Identifier: GPL-3.0-or-later
// The spin edit of the window's resolution and period.
#include "ui/widgets/spinedit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProxyStyle>

namespace {

// The application's style, with the auto-repeat delays of the spin edits.
class SpinRepeatStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        switch (hint) {
        case SH_SpinBox_ClickAutoRepeatThreshold:
            return TSpinEdit::RepeatDelay;
        case SH_SpinBox_ClickAutoRepeatRate:
        case SH_SpinBox_KeyPressAutoRepeatRate:
            return TSpinEdit::RepeatInterval;
        default:
            return QProxyStyle::styleHint(hint, option, widget, data);
        }
    }
};

// One style for all spin edits, owned by the application (a widget does not own its style).
QStyle* spinRepeatStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new SpinRepeatStyle;
        style->setParent(qApp);
    }
    return style;
}

} // namespace

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {
    setRange(10, 1000);
    setSingleStep(10);
    setWrapping(false);
    setAccelerated(false);
    setStyle(spinRepeatStyle());
    // The text is only ever written by the arrows: no typing, deleting, cutting, pasting or
    // dropping into it.
    lineEdit()->setReadOnly(true);
    lineEdit()->setAcceptDrops(false);
    setAcceptDrops(false);
}

void TSpinEdit::setMaxLength(int characters) {
    lineEdit()->setMaxLength(characters);
}

void TSpinEdit::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
        QSpinBox::keyPressEvent(e); // one step, clamped
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
        QSpinBox::keyPressEvent(e);
        return;
    default:
        break;
    }
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::SelectAll)) {
        QSpinBox::keyPressEvent(e);
        return;
    }
    // Characters, backspace, delete, cut, paste, undo, page steps: refused. Keys the spin
    // edit has no use for (F1, Escape, Enter) go on to the window.
    const bool editing = !e->text().isEmpty() || e->key() == Qt::Key_Backspace ||
                         e->key() == Qt::Key_Delete || e->key() == Qt::Key_PageUp ||
                         e->key() == Qt::Key_PageDown || e->matches(QKeySequence::Cut) ||
                         e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Undo) ||
                         e->matches(QKeySequence::Redo);
    if (editing && e->key() != Qt::Key_Escape && e->key() != Qt::Key_Return &&
        e->key() != Qt::Key_Enter) {
        e->accept();
        return;
    }
    e->ignore();
}

void TSpinEdit::contextMenuEvent(QContextMenuEvent* e) {
    // The line edit's menu is read-only (copy and select all); the steps are the arrows'.
    QPointer<QMenu> menu = lineEdit()->createStandardContextMenu();
    if (!menu) return;
    menu->addSeparator();
    QAction* up = menu->addAction(tr("&Step up"));
    QAction* down = menu->addAction(tr("Step &down"));
    up->setEnabled(value() < maximum());
    down->setEnabled(value() > minimum());
    menu->setAttribute(Qt::WA_DeleteOnClose);
    connect(up, &QAction::triggered, this, [this] { stepBy(1); });
    connect(down, &QAction::triggered, this, [this] { stepBy(-1); });
    menu->popup(e->globalPos());
    e->accept();
}
