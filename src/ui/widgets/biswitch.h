// SPDX-License-Identifier: GPL-3.0-or-later
// The two-position start switch.
#pragma once

#include <QWidget>

class TBiSwitch : public QWidget {
    Q_OBJECT
public:
    explicit TBiSwitch(QWidget* parent = nullptr);

    // true is the stopped position, the initial one. Setting it from code raises no event.
    bool pOn() const { return pOn_; }
    void setPOn(bool on);

    QSize sizeHint() const override { return QSize(30, 48); }
    QSize minimumSizeHint() const override { return QSize(16, 24); }

signals:
    // Raised once for each position change the user makes (mouse or keyboard).
    void movedToStop();  // pOn became true
    void movedToStart(); // pOn became false

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    // The user put the switch at `on`: one event when that is a change.
    void userMovesTo(bool on);
    // The position under a point of the widget: the lower half is the stopped end.
    bool positionAt(const QPoint& p) const { return p.y() >= height() / 2; }

    bool pOn_ = true;
    bool pressed_ = false;  // the left button went down on the switch
    bool dragging_ = false; // and has moved far enough to count as a drag
    bool dragPos_ = true;   // where a drag would leave the lever
    QPoint pressAt_;
};
