// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapping_plot.h"

#include "core/extra_inputs.h"
#include "joycntrl.h"
#include "pad_curve_plot.h"
#include "workshop.h"

#include <QComboBox>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

// Draws one axis's position-to-value curve by running sample positions through the core's
// axisValue, so the picture follows the same arithmetic as the translation. The settings are read
// afresh from the workshop's records at each repaint, and a timer repaints while the widget is
// visible, so no change notice is needed. A definition being typed can stand in for the selected
// one without touching the records. An axis played as a pad leaves this path early and gets its
// velocity curves instead.
constexpr int kMargin = 8;
constexpr int kLeftLabels = 44;
constexpr int kBottomLabels = 18;
constexpr int kRightMargin = 24; // room for the half of "65535" that lies past the plot

// Axis 0 is horizontal and 1 vertical; any other number counts as a further axis.
AxisKind kindOf(int axis) {
    return axis == 0 ? AxisKind::Horizontal : axis == 1 ? AxisKind::Vertical : kExtraAxisKind;
}

} // namespace

MappingPlot::MappingPlot(Workshop& workshop, QWidget* parent)
    : QWidget(parent), workshop_(workshop), refresh_(new QTimer(this)) {
    setObjectName(QStringLiteral("mappingPlot"));
    setMinimumSize(240, 150);
    // The scroll bars, the reverse box, the list and the stick change what is drawn: look
    // again a few times a second while the plot is visible.
    refresh_->setInterval(40);
    connect(refresh_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void MappingPlot::setAxis(int axis) {
    // A negative number falls back to the horizontal axis. A typed definition stays in force
    // across a change of axis until showDefinition clears it.
    axis_ = axis < 0 ? 0 : axis;
    update();
}

// Works on a copy of the record, so putting a definition into it for drawing leaves the axis's
// real assignment alone.
TAssignment MappingPlot::assignment() const {
    KorvaneGlobals& g = workshop_.window().records();
    if (axis_ >= kFirstExtraAxis) {
        const ExtraAxis* axis = g.Extra.axis(axis_);
        // An axis without a record yet is drawn with the defaults a further axis starts from.
        TAssignment a = axis ? axis->A : extraAssignmentDefaults();
        selectDefinition(g.Sliders, g.SliderCount, a.ControllerID, a.Def);
        return a;
    }
    TAssignment a = axis_ == 0 ? g.AxisX : g.AxisY;
    // The two main axes take the definition from the list's current row rather than from the
    // record's ControllerID, so the plot follows the list directly.
    selectDefinition(g.Sliders, g.SliderCount, workshop_.sliderList(axis_)->currentIndex(), a.Def);
    return a;
}

void MappingPlot::showDefinition(std::optional<TControllerDef> def) {
    typed_ = def;
    update();
}

TAssignment MappingPlot::drawnAssignment() const {
    TAssignment a = assignment();
    // Just the definition is replaced; centre, range, reverse and channel stay the axis's own.
    if (typed_) a.Def = *typed_;
    return a;
}

AxisDeadZone MappingPlot::deadZone() const {
    const AxisDeadZone* zone = deadZoneOf(workshop_.window().records(), axis_);
    // An axis with no zone of its own gets a default-constructed one, so callers need no null
    // check.
    return zone ? *zone : AxisDeadZone{};
}

std::optional<PadCurve> MappingPlot::padCurve() const {
    const ExtraAxis* axis =
        axis_ >= kFirstExtraAxis ? workshop_.window().records().Extra.axis(axis_) : nullptr;
    // Empty for the two main axes, for a further axis without a record and for one whose pad is
    // switched off; paintEvent then draws the slider mapping.
    if (axis == nullptr || !axis->Pad.Enabled) return std::nullopt;
    return axis->Pad.Curve;
}

AxisMapping MappingPlot::mappingInUse() const {
    return workshop_.window().records().Mapping;
}

std::vector<PlotSample> MappingPlot::samples() const {
    return samples(mappingInUse());
}

std::vector<PlotSample> MappingPlot::samples(AxisMapping mapping) const {
    // Settings are read once before the loop, so all 257 points belong to the same state.
    const TAssignment a = drawnAssignment();
    const AxisDeadZone zone = deadZone();
    std::vector<PlotSample> out;
    out.reserve(257);
    for (int i = 0; i <= 256; ++i) {
        // Step 256 would give 65536, which wraps to 0 in 16 bits, so the last sample is set to
        // 65535 and the curve reaches the right edge.
        const auto p = static_cast<uint16_t>(i == 256 ? 65535 : i * 256);
        out.push_back({p, axisValue(a, p, kindOf(axis_), mapping, zone)});
    }
    return out;
}

// Empty while capture is stopped and until a position for this axis is known, so no marker is
// drawn at a made-up place.
std::optional<PlotSample> MappingPlot::liveSample() const {
    if (!workshop_.window().Running()) return std::nullopt;
    std::optional<uint16_t> at;
    if (axis_ >= kFirstExtraAxis) {
        at = workshop_.window().player().lastAxisPosition(axis_);
    } else if (const std::optional<uint32_t> move = workshop_.lastMove()) {
        // Both main axes share one 32-bit word, horizontal in the low half and vertical in the
        // high half: 0x8000FFFF gives 65535 and 32768.
        at = static_cast<uint16_t>(axis_ == 0 ? (*move & 0xFFFF) : (*move >> 16));
    }
    if (!at) return std::nullopt;
    const uint16_t p = *at;
    return PlotSample{p,
                      axisValue(drawnAssignment(), p, kindOf(axis_), mappingInUse(), deadZone())};
}

// The top of the value scale, common to both curves so that they can be compared. It does not
// depend on which mapping is in use.
int MappingPlot::maxValue() const {
    // Classic reaches 2 x Half at most, fine the definition's Top (within 7 or 14 bits).
    int max = static_cast<int16_t>(static_cast<uint16_t>(2 * drawnAssignment().Def.Half));
    for (const PlotSample& s : samples(AxisMapping::Fine))
        max = std::max<int>(max, s.value);
    // pointOf divides by this, so it must never be zero.
    return max > 0 ? max : 1;
}

QRectF MappingPlot::area() const {
    return QRectF(kLeftLabels, kMargin, width() - kLeftLabels - kRightMargin,
                  height() - kMargin - kBottomLabels);
}

// At the size hint of 360 x 220 the area is 292 x 194 with its corner at (44, 8). Position 32768
// with half the maximum value lands at about x 190, y 105; y is measured up from the bottom
// because widget coordinates grow downwards.
QPointF MappingPlot::pointOf(const PlotSample& s) const {
    const QRectF r = area();
    const double x = r.left() + r.width() * s.position / 65535.0;
    const double y = r.bottom() - r.height() * s.value / static_cast<double>(maxValue());
    return {x, y};
}

void MappingPlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    if (const std::optional<PadCurve> curve = padCurve()) {
        // Room for the velocities on the left and two lines of time marks below.
        drawPadCurves(p, QRectF(rect()).adjusted(40, kMargin, -kRightMargin, -32), *curve);
        // A pad has no grid, dead zone band or live marker from the code below.
        return;
    }
    const QRectF r = area();
    const int max = maxValue();

    p.setPen(QPen(palette().mid().color(), 1, Qt::DotLine));
    for (int i = 1; i < 4; ++i) {
        const double x = r.left() + r.width() * i / 4;
        const double y = r.top() + r.height() * i / 4;
        p.drawLine(QPointF(x, r.top()), QPointF(x, r.bottom()));
        p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
    }
    // The dead zone: a band over its positions, named at its foot.
    const QFontMetrics fm = p.fontMetrics();
    if (const std::optional<PositionSpan> zone = deadZoneSpan(deadZone())) {
        // The value 0 is a filler here; just the x of the two points is used.
        const double left = pointOf({zone->first, 0}).x();
        const double right = pointOf({zone->last, 0}).x();
        // At least one pixel wide, so a zone covering very few positions can still be seen.
        const QRectF band(QPointF(left, r.top()), QPointF(std::max(right, left + 1), r.bottom()));
        p.fillRect(band, QColor(120, 120, 120, 50));
        p.setPen(palette().mid().color());
        const QString text = QStringLiteral("dead zone");
        p.drawText(QRectF(band.center().x() - 40, r.bottom() - fm.height() - 2, 80, fm.height()),
                   Qt::AlignHCenter, text);
    }
    p.setPen(palette().text().color());
    p.drawRect(r);
    for (int i = 0; i <= 2; ++i) {
        // Integer halves: a maximum of 127 is labelled 0, 63 and 127.
        const int v = max * i / 2;
        const double y = r.bottom() - r.height() * i / 2;
        p.drawText(QRectF(0, y - fm.height() / 2.0, kLeftLabels - 4, fm.height()),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
        // The middle mark is 32768, but the last must be 65535 because twice 32768 lies past the
        // end of the axis.
        const int pos = i == 2 ? 65535 : 32768 * i;
        const double x = r.left() + r.width() * i / 2;
        p.drawText(QRectF(x - 30, r.bottom() + 2, 60, kBottomLabels - 2), Qt::AlignHCenter,
                   QString::number(pos));
    }

    // The other mapping thin and orange beneath, the one in use blue on top.
    const AxisMapping inUse = mappingInUse();
    const AxisMapping other = inUse == AxisMapping::Fine ? AxisMapping::Classic : AxisMapping::Fine;
    p.setRenderHint(QPainter::Antialiasing);
    const QColor otherColour(230, 140, 30), inUseColour(0, 90, 200);
    for (const AxisMapping m : {other, inUse}) {
        const std::vector<PlotSample> curve = samples(m);
        QPainterPath path(pointOf(curve.front()));
        for (size_t i = 1; i < curve.size(); ++i)
            path.lineTo(pointOf(curve[i]));
        p.setPen(m == inUse ? QPen(inUseColour, 2) : QPen(otherColour, 1.5, Qt::DashLine));
        p.drawPath(path);
    }
    const auto nameOf = [](AxisMapping m) {
        return m == AxisMapping::Fine ? QStringLiteral("fine") : QStringLiteral("classic");
    };
    const QString inUseText = nameOf(inUse) + QStringLiteral(" (in use)");
    const double legendY = r.top() + 4 + fm.ascent();
    double x = r.left() + 8;
    for (const auto& [colour, text] :
         {std::pair{inUseColour, inUseText}, std::pair{otherColour, nameOf(other)}}) {
        p.setPen(QPen(colour, 2));
        p.drawLine(QPointF(x, legendY - fm.ascent() / 2.0),
                   QPointF(x + 16, legendY - fm.ascent() / 2.0));
        p.setPen(palette().text().color());
        p.drawText(QPointF(x + 20, legendY), text);
        // Moves past the line sample, the text and a gap, so the second entry follows however wide
        // the first one is.
        x += 20 + fm.horizontalAdvance(text) + 14;
    }

    if (const std::optional<PlotSample> live = liveSample()) {
        const QPointF at = pointOf(*live);
        p.setPen(QPen(QColor(200, 40, 40), 1));
        p.drawLine(QPointF(at.x(), r.top()), QPointF(at.x(), r.bottom()));
        // The brush is set this late because drawPath fills with the current brush; set earlier,
        // it would colour the area under the curves.
        p.setBrush(QColor(200, 40, 40));
        p.drawEllipse(at, 4, 4);
    }
}

void MappingPlot::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Together with the stop in hideEvent this keeps a hidden plot from recomputing its curves 25
    // times a second.
    refresh_->start();
}

void MappingPlot::hideEvent(QHideEvent* e) {
    refresh_->stop();
    QWidget::hideEvent(e);
}
