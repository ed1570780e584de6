// SPDX-License-Identifier: GPL-3.0-or-later
// A pad's velocity curve drawn: the time a pull from rest to full travel takes (1 ms to 1 s, on
// a logarithmic scale: a fast pull on the left) against the velocity it strikes with, as the
// core computes it. The pad's own curve on top of the other two.
#pragma once

#include "core/joy_input.h"
#include "core/records.h"

#include <QWidget>

class QPainter;

// Draws the three curves into `area`, `curve` the one in use.
void drawPadCurves(QPainter& p, const QRectF& area, PadCurve curve);

class PadCurvePlot : public QWidget {
    Q_OBJECT
public:
    explicit PadCurvePlot(QWidget* parent = nullptr);

    void setCurve(PadCurve curve);
    PadCurve curve() const { return curve_; }
    void setInput(JoyInput input) { input_ = input; }
    JoyInput input() const { return input_; }

    QSize sizeHint() const override { return {360, 220}; }

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    PadCurve curve_ = PadCurve::Linear;
    JoyInput input_{};
};
