// SPDX-License-Identifier: GPL-3.0-or-later
#include "pad_curve_plot.h"

#include "core/pad.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// Draws a pad's velocity curves over a logarithmic time axis. The widget keeps the curve in use;
// setCurve stores it and asks for a repaint, and paintEvent clears the background and passes
// drawPadCurves an area inset for the labels. The time marks and the sampled curves both go
// through xOf, and the velocities through yOf, so marks and curves share one scale.
constexpr double kFromUs = 1'000;   // the left edge: 1 ms
constexpr double kToUs = 1'000'000; // the right edge: 1 s

// The logarithm needs a time above zero. 20 ms lands at ln 20 / ln 1000, about 0.43 of the width.
double xOf(const QRectF& a, double us) {
    return a.left() + a.width() * std::log(us / kFromUs) / std::log(kToUs / kFromUs);
}

// Widget y grows downwards, so the height is taken off the bottom: velocity 0 is the bottom edge,
// 127 the top.
double yOf(const QRectF& a, int velocity) {
    return a.bottom() - a.height() * velocity / 127.0;
}

} // namespace

void drawPadCurves(QPainter& p, const QRectF& area, PadCurve curve) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::gray, 1));
    p.drawRect(area);
    p.setFont([&] {
        QFont f = p.font();
        f.setPixelSize(10);
        return f;
    }());
    // The time marks of the table a drummer would try: 5, 20, 80, 300 ms, and the edges.
    for (const double ms : {1.0, 5.0, 20.0, 80.0, 300.0, 1000.0}) {
        const double x = xOf(area, ms * 1000);
        p.setPen(QPen(QColor(220, 220, 220), 1));
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        p.setPen(Qt::darkGray);
        p.drawText(QRectF(x - 30, area.bottom() + 2, 60, 12), Qt::AlignHCenter,
                   QStringLiteral("%1 ms").arg(ms));
    }
    for (const int v : {1, 64, 127}) {
        p.setPen(Qt::darkGray);
        p.drawText(QRectF(area.left() - 34, yOf(area, v) - 6, 30, 12), Qt::AlignRight,
                   QString::number(v));
    }
    p.drawText(QRectF(area.left(), area.bottom() + 14, area.width(), 12), Qt::AlignHCenter,
               QStringLiteral("pull from rest to full (fast on the left)  →  velocity"));

    const PadCurve all[] = {PadCurve::Linear, PadCurve::Soft, PadCurve::Hard};
    const QColor colours[] = {QColor(0, 90, 200), QColor(0, 150, 60), QColor(200, 60, 0)};
    const char* names[] = {"linear", "soft", "hard"};
    for (int pass = 0; pass < 2; ++pass)
        for (int c = 0; c < 3; ++c) {
            const bool used = all[c] == curve;
            if (used != (pass == 1)) continue; // the one in use last, on top
            QPainterPath path;
            for (int i = 0; i <= 200; ++i) {
                // Equal steps of i are equal steps in x, so the fast end is sampled as finely as
                // the slow one: i = 100 gives about 31,623 us, mid-width.
                const double us = kFromUs * std::pow(kToUs / kFromUs, i / 200.0);
                const QPointF pt(xOf(area, us),
                                 yOf(area, padVelocity(all[c], static_cast<uint32_t>(us))));
                if (i == 0)
                    path.moveTo(pt);
                else
                    path.lineTo(pt);
            }
            QColor colour = colours[c];
            if (!used) colour.setAlpha(90);
            p.setPen(QPen(colour, used ? 2.5 : 1));
            p.drawPath(path);
            // The row follows c, not the drawing order, so the names keep their places whichever
            // curve is in use.
            p.drawText(QRectF(area.right() - 70, area.top() + 4 + 12 * c, 66, 12), Qt::AlignRight,
                       QString::fromLatin1(names[c]) + (used ? QStringLiteral(" ●") : QString()));
        }
}

PadCurvePlot::PadCurvePlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("padCurvePlot"));
    setMinimumSize(300, 180);
}

void PadCurvePlot::setCurve(PadCurve curve) {
    curve_ = curve;
    update();
}

void PadCurvePlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    // The left 40 hold the velocity numbers, which start 34 before the area; the lower 32 hold the
    // time marks and the caption, which ends 26 below it.
    drawPadCurves(p, QRectF(rect()).adjusted(40, 10, -26, -32), curve_);
}
