// SPDX-License-Identifier: GPL-3.0-or-later
// The program's pictures, drawn with QPainter on a 32 x 32 grid and scaled as needed.
#include "ui/widgets/icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

// Maps each KorvaneIcon value to a drawing function and hands that function either to a lazy icon
// engine or straight to a caller's painter. On the first route korvaneIcon() wraps it in a
// DrawnIconEngine, which calls render() when a pixmap is asked for and keeps the result. On the
// second, drawKorvaneIcon() runs the function at once, with no cache and with whatever scale the
// painter already has. The drawing functions work in grid units and pass their colours through
// tint(), so one function yields both the coloured and the greyed picture. They change the
// painter's pen and brush and do not restore them.
constexpr int Grid = 32;
const int Sizes[] = {16, 24, 32, 48, 64};

using Drawing = void (*)(QPainter&, bool disabled, bool down);

// The grey level is squeezed into 160 to 223, so a disabled picture is pale but keeps its
// contrasts: black gives 160, white gives 160 + 63 = 223, and the ball's red (210, 30, 30) has
// grey 91 and gives 182. Alpha is carried over separately because rgb() drops it.
QColor tint(const QColor& c, bool disabled) {
    if (!disabled) return c;
    const int g = qGray(c.rgb());
    return QColor(160 + g / 4, 160 + g / 4, 160 + g / 4, c.alpha());
}

// Shared by two pictures and lacking the down parameter, so it cannot serve as a Drawing itself.
// Later shapes cover earlier ones: the ball hides the stick's upper end, and the fire button keeps
// the ball's dark red outline.
void drawJoystick(QPainter& p, bool disabled) {
    // Base.
    p.setPen(QPen(tint(QColor(30, 30, 30), disabled), 1.2));
    p.setBrush(tint(QColor(70, 70, 80), disabled));
    p.drawRoundedRect(QRectF(5, 21, 22, 8), 3, 3);
    // Stick and ball.
    p.setPen(QPen(tint(QColor(40, 40, 40), disabled), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 22), QPointF(19, 9));
    p.setPen(QPen(tint(QColor(120, 0, 0), disabled), 1));
    p.setBrush(tint(QColor(210, 30, 30), disabled));
    p.drawEllipse(QPointF(19.5, 7.5), 4.5, 4.5);
    // Fire button.
    p.setBrush(tint(QColor(240, 200, 0), disabled));
    p.drawEllipse(QPointF(9, 21), 2.5, 1.6);
}

void drawProgram(QPainter& p, bool disabled, bool) {
    // A joystick in front of a note: the stick plays MIDI.
    p.setPen(Qt::NoPen);
    p.setBrush(tint(QColor(40, 90, 170), disabled));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setPen(QPen(tint(Qt::white, disabled), 2));
    p.drawLine(QPointF(25, 4), QPointF(25, 15));
    p.setBrush(tint(Qt::white, disabled));
    p.drawEllipse(QPointF(22.5, 15.5), 3, 2.2);
    p.drawLine(QPointF(25, 4), QPointF(29, 7));
    // Comes last so that the joystick covers the tile and the note.
    drawJoystick(p, disabled);
}

void drawHelp(QPainter& p, bool disabled, bool) {
    p.setPen(QPen(tint(QColor(0, 60, 150), disabled), 1.5));
    p.setBrush(tint(QColor(60, 130, 230), disabled));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    QFont f(QStringLiteral("Sans Serif"), 1);
    f.setStyleHint(QFont::SansSerif);
    f.setBold(true);
    // Replaces the size of 1 given above. A pixel size counts in the painter's scaled units, so
    // the mark keeps its share of the disc: 22 of 32 units is 11 pixels in a 16-pixel icon.
    f.setPixelSize(22);
    p.setFont(f);
    p.setPen(tint(Qt::white, disabled));
    p.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
}

void drawJoystickSetup(QPainter& p, bool disabled, bool) {
    drawJoystick(p, disabled);
    // A spanner over the base: setting up.
    p.setPen(QPen(tint(QColor(90, 90, 100), disabled), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(4, 4), QPointF(12, 12));
    p.setPen(QPen(tint(QColor(90, 90, 100), disabled), 1.5));
    p.setBrush(Qt::NoBrush);
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
    // Starting at 45 and sweeping 270 degrees leaves a 90-degree gap on the right, the spanner's
    // open jaw.
    p.drawArc(QRectF(1, 1, 7, 7), 45 * 16, 270 * 16);
}

void drawOnTop(QPainter& p, bool disabled, bool) {
    // Two windows, the front one on top of the other, with a pin.
    p.setPen(QPen(tint(QColor(60, 60, 60), disabled), 1));
    p.setBrush(tint(QColor(200, 200, 210), disabled));
    p.drawRect(QRectF(3, 12, 18, 15));
    p.setBrush(tint(QColor(250, 250, 255), disabled));
    p.drawRect(QRectF(11, 5, 18, 15));
    p.setBrush(tint(QColor(40, 90, 170), disabled));
    p.drawRect(QRectF(11, 5, 18, 3));
    p.setPen(QPen(tint(QColor(170, 0, 0), disabled), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 14), QPointF(20, 26));
    p.setPen(Qt::NoPen);
    p.setBrush(tint(QColor(220, 30, 30), disabled));
    p.drawEllipse(QPointF(20, 13), 3, 3);
}

void drawPanic(QPainter& p, bool disabled, bool) {
    // A red octagon with a white bar: stop everything.
    QPolygonF octagon;
    for (int i = 0; i < 8; ++i) {
        // The 22.5-degree offset gives flat sides at the top, bottom, left and right; without it
        // corners would point there. Corners 0 and 7 lie at 22.5 and 337.5 degrees and share x =
        // 28.9, which makes the right side vertical.
        const double a = (22.5 + 45.0 * i) * 3.14159265358979 / 180.0;
        octagon << QPointF(16 + 14 * std::cos(a), 16 + 14 * std::sin(a));
    }
    p.setPen(QPen(tint(QColor(120, 0, 0), disabled), 1.5));
    p.setBrush(tint(QColor(210, 20, 20), disabled));
    p.drawPolygon(octagon);
    p.setPen(Qt::NoPen);
    p.setBrush(tint(Qt::white, disabled));
    p.drawRect(QRectF(7, 13.5, 18, 5));
}

void drawAbout(QPainter& p, bool disabled, bool) {
    p.setPen(QPen(tint(QColor(0, 90, 40), disabled), 1.5));
    p.setBrush(tint(QColor(40, 160, 80), disabled));
    p.drawEllipse(QRectF(2, 2, 28, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(tint(Qt::white, disabled));
    p.drawEllipse(QPointF(16, 9), 2.5, 2.5);
    p.drawRoundedRect(QRectF(13.5, 13, 5, 12), 1.5, 1.5);
}

void drawPause(QPainter& p, bool disabled, bool down) {
    // A key cap with two bars; pressed, it sits lower, darker and its bars turn amber.
    const QRectF cap = down ? QRectF(3, 5, 27, 26) : QRectF(2, 2, 27, 26);
    p.setPen(QPen(tint(QColor(60, 60, 60), disabled), 1));
    p.setBrush(tint(down ? QColor(150, 150, 160) : QColor(225, 225, 232), disabled));
    p.drawRoundedRect(cap, 4, 4);
    // The line below the cap gives the raised key its thickness. It lies 1.5 under the cap's
    // bottom edge, at 29.5; under the pressed cap, which ends at 31, it would fall at 32.5,
    // outside the grid.
    if (!down) {
        p.setPen(QPen(tint(QColor(120, 120, 120), disabled), 2));
        p.drawLine(cap.bottomLeft() + QPointF(3, 1.5), cap.bottomRight() + QPointF(-3, 1.5));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(tint(down ? QColor(230, 140, 0) : QColor(50, 50, 60), disabled));
    // The bars are placed from the cap's centre, so they move with it: (15.5, 15) when up, (16.5,
    // 18) when pressed.
    const QPointF c = cap.center();
    p.drawRect(QRectF(c.x() - 7, c.y() - 7, 5, 14));
    p.drawRect(QRectF(c.x() + 2, c.y() - 7, 5, 14));
}

QPixmap render(Drawing draw, int size, bool disabled, bool down) {
    QPixmap pm(size, size);
    // A new pixmap's content is undefined, so it must be cleared before the antialiased edges are
    // blended onto it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // Maps grid units to pixels: a 48-pixel icon gets the factor 1.5.
    p.scale(double(size) / Grid, double(size) / Grid);
    draw(p, disabled, down);
    return pm;
}

// Draws a picture when a size of it is first asked for, not all of them up front: the window has
// seven pictures in five sizes and up to four states, and few of them are ever shown.
class DrawnIconEngine : public QIconEngine {
public:
    DrawnIconEngine(Drawing draw, bool fourStates) : draw_(draw), fourStates_(fourStates) {}

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // The pictures are square, so the shorter side counts, and at least 1 pixel is used even
        // for an empty size: 40 x 24 gives a 24-pixel picture.
        const int side = std::max(1, std::min(size.width(), size.height()));
        const bool disabled = mode == QIcon::Disabled;
        // Without four states, On is treated as Off and shares its cache entry. Likewise, modes
        // other than Disabled share the normal picture.
        const bool down = fourStates_ && state == QIcon::On;
        // The two low bits hold the state, so different pictures cannot collide: side 24 takes
        // keys 96 to 99, side 25 starts at 100. A further state would need a larger factor.
        const int key = side * 4 + (disabled ? 2 : 0) + (down ? 1 : 0);
        auto it = cache_.find(key);
        if (it == cache_.end()) it = cache_.emplace(key, render(draw_, side, disabled, down)).first;
        return it->second;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
    }

    // Reports the standard sizes only for the modes and states that have a picture of their own.
    // It does not limit pixmap(), which renders other sizes too.
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        QList<QSize> sizes;
        if (mode != QIcon::Normal && mode != QIcon::Disabled) return sizes;
        if (state == QIcon::On && !fourStates_) return sizes;
        for (int side : Sizes)
            sizes << QSize(side, side);
        return sizes;
    }

    // The copy starts with an empty cache and draws its pictures again on demand; the caller owns
    // it.
    QIconEngine* clone() const override { return new DrawnIconEngine(draw_, fourStates_); }
    QString key() const override { return QStringLiteral("KorvaneDrawnIcon"); }

private:
    Drawing draw_;
    bool fourStates_;
    std::map<int, QPixmap> cache_;
};

QIcon build(Drawing draw, bool fourStates) {
    // QIcon takes ownership of the engine.
    return QIcon(new DrawnIconEngine(draw, fourStates));
}

Drawing drawingOf(KorvaneIcon which) {
    switch (which) {
    case KorvaneIcon::Program:
        return drawProgram;
    case KorvaneIcon::Help:
        return drawHelp;
    case KorvaneIcon::JoystickSetup:
        return drawJoystickSetup;
    case KorvaneIcon::OnTop:
        return drawOnTop;
    case KorvaneIcon::Panic:
        return drawPanic;
    case KorvaneIcon::About:
        return drawAbout;
    case KorvaneIcon::Pause:
        return drawPause;
    }
    // Reached only by a value outside the enumerators; both callers test for null before using the
    // result.
    return nullptr;
}

} // namespace

void drawKorvaneIcon(QPainter& p, KorvaneIcon which, bool disabled, bool down) {
    if (Drawing draw = drawingOf(which)) draw(p, disabled, down);
}

QIcon korvaneIcon(KorvaneIcon which) {
    Drawing draw = drawingOf(which);
    return draw ? build(draw, which == KorvaneIcon::Pause) : QIcon();
}
