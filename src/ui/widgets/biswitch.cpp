// SPDX-License-Identifier: GPL-3.0-or-later
// The start switch: a slot with a lever, "Start" at the top end and "Stop" at the bottom end.
#include "ui/widgets/biswitch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

// A two-position lever worked by mouse or keyboard. pOn_ is the settled position; a press that
// moves far enough becomes a drag, during which dragPos_ follows the pointer, and the release
// settles it. Releases and keys go through userMovesTo, which signals a change, while setPOn
// called from code stays silent.
TBiSwitch::TBiSwitch(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

void TBiSwitch::setPOn(bool on) {
    if (pOn_ == on) return;
    pOn_ = on;
    // A drag under way is drawn from dragPos_, so it must take the new position too.
    dragPos_ = on;
    update();
}

void TBiSwitch::userMovesTo(bool on) {
    // A drag back to its starting end, or Up when already at "Start", ends here without a signal.
    if (on == pOn_) {
        update();
        return;
    }
    // Set before the signal, so a slot that reads pOn() gets the new position.
    setPOn(on);
    if (on)
        emit movedToStop();
    else
        emit movedToStart();
}

void TBiSwitch::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);

    // The slot: a sunken groove down the middle.
    const qreal slotW = qMax<qreal>(4, r.width() / 4);
    const QRectF slot(r.center().x() - slotW / 2, r.top() + 3, slotW, r.height() - 6);
    p.setPen(QPen(pal.color(QPalette::Dark), 1));
    p.setBrush(pal.color(QPalette::Shadow));
    p.drawRoundedRect(slot, slotW / 2, slotW / 2);

    // The lever: a knob at the end it points to, joined to the middle of the slot.
    const bool at = (pressed_ && dragging_) ? dragPos_ : pOn_;
    const qreal knobH = qMax<qreal>(8, r.height() * 0.38);
    // At 30 by 48 the knob is 17.48 high (0.38 of 46), its top at 1 for "Start" and 29.52 for
    // "Stop".
    const qreal knobY = at ? r.bottom() - knobH : r.top();
    const QRectF knob(r.left() + 2, knobY, r.width() - 4, knobH);
    const QPointF pivot(r.center().x(), r.center().y());
    p.setPen(QPen(pal.color(QPalette::Mid), slotW * 0.8, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(pivot, knob.center());

    QLinearGradient g(knob.topLeft(), knob.bottomLeft());
    const QColor face = isEnabled() ? pal.color(QPalette::Button) : pal.color(QPalette::Window);
    g.setColorAt(0, face.lighter(125));
    g.setColorAt(1, face.darker(125));
    p.setPen(QPen(pal.color(QPalette::Shadow), 1));
    p.setBrush(g);
    p.drawRoundedRect(knob, 3, 3);
    // Grip lines across the knob.
    p.setPen(QPen(pal.color(QPalette::Dark), 1));
    for (int i = -1; i <= 1; ++i) {
        const qreal y = knob.center().y() + i * 3;
        p.drawLine(QPointF(knob.left() + 4, y), QPointF(knob.right() - 4, y));
    }

    if (hasFocus()) {
        QStyleOptionFocusRect o;
        o.initFrom(this);
        o.rect = rect();
        o.backgroundColor = pal.color(QPalette::Window);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &o, &p, this);
    }
}

void TBiSwitch::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    pressed_ = true;
    dragging_ = false;
    dragPos_ = pOn_;
    pressAt_ = e->position().toPoint();
    e->accept();
}

void TBiSwitch::mouseMoveEvent(QMouseEvent* e) {
    if (!pressed_) return;
    const QPoint at = e->position().toPoint();
    // Once set, this holds until the release, so a drag brought back to its starting point does
    // not count as a click.
    if (!dragging_ && (at - pressAt_).manhattanLength() >= QApplication::startDragDistance())
        dragging_ = true;
    if (dragging_ && positionAt(at) != dragPos_) {
        dragPos_ = positionAt(at);
        update();
    }
}

void TBiSwitch::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    // Cleared before userMovesTo, so its repaint and the slots it reaches find the press over.
    pressed_ = false;
    if (dragging_) {
        // A drag leaves the lever at the end the pointer was last over.
        dragging_ = false;
        userMovesTo(dragPos_);
    } else if (rect().contains(e->position().toPoint())) {
        // A click flips the switch.
        userMovesTo(!pOn_);
    } else {
        // A press let go outside the switch without becoming a drag changes nothing.
        update();
    }
}

void TBiSwitch::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_Space:
        // A held Space would flip the switch again with each repeat; Up and Down name a fixed end,
        // so their repeats do nothing.
        if (!e->isAutoRepeat()) userMovesTo(!pOn_);
        break;
    case Qt::Key_Up:
        userMovesTo(false); // towards "Start"
        break;
    case Qt::Key_Down:
        userMovesTo(true); // towards "Stop"
        break;
    default:
        QWidget::keyPressEvent(e);
        // Returns before accept(), so a key not used here stays ignored and can reach the parent
        // widget.
        return;
    }
    e->accept();
}
