// SPDX-License-Identifier: GPL-3.0-or-later
// The mapping of one axis drawn: stick position (0 to 65535) against the value sent, for the
// axis's selected definition and its centre, range, reverse and dead zone, as the core computes
// it. A further axis played as a pad has no slider mapping: its velocity curve is drawn instead.
#pragma once

#include "core/records.h"
#include "core/translation.h"

#include <QWidget>

#include <optional>
#include <vector>

class Workshop;
class QTimer;

struct PlotSample {
    uint16_t position;
    int16_t value;
};

class MappingPlot : public QWidget {
    Q_OBJECT
public:
    explicit MappingPlot(Workshop& workshop, QWidget* parent = nullptr);

    // The joystick's axis number: 0 the horizontal axis, 1 the vertical one, from 2 the further
    // axes of More inputs, each with its own record.
    void setAxis(int axis);
    int axis() const { return axis_; }

    // The axis as the next movement event would find it: its settings, with the definition
    // selected in its list (a further axis: the one its ControllerID names).
    TAssignment assignment() const;
    // A slider definition drawn in place of the selected one (the line being typed in the
    // definitions window), on the axis's own settings; none draws the selected one again.
    void showDefinition(std::optional<TControllerDef> def);
    bool showsTypedDefinition() const { return typed_.has_value(); }
    // What is drawn: assignment(), with the definition shown in place of its own.
    TAssignment drawnAssignment() const;
    // The axis's dead zone, drawn as a band over the positions it covers.
    AxisDeadZone deadZone() const;
    // The curve of the axis when it is a pad (drawPadCurves), else nothing.
    std::optional<PadCurve> padCurve() const;
    // The curve: positions 0, 256, 512 ... 65280 and 65535, with the value the core computes
    // for the mapping in use, or for the one given (both are drawn, the one in use on top).
    std::vector<PlotSample> samples() const;
    std::vector<PlotSample> samples(AxisMapping mapping) const;
    AxisMapping mappingInUse() const;
    // The live stick position while capture runs, on the drawn curve.
    std::optional<PlotSample> liveSample() const;
    // Where a sample is drawn.
    QPointF pointOf(const PlotSample& s) const;

    QSize sizeHint() const override { return {360, 220}; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QRectF area() const;
    int maxValue() const;

    Workshop& workshop_;
    int axis_ = 0;
    std::optional<TControllerDef> typed_;
    QTimer* refresh_;
};
