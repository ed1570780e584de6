// SPDX-License-Identifier: GPL-3.0-or-later
// More inputs' pad cells of an axis row and its transposing entries.
#include "more_inputs_pad.h"

#include "core/pad.h"
#include "core/transpose.h"
#include "dead_zone_box.h"
#include "joycntrl.h"
#include "more_inputs.h"
#include "pad_curve_plot.h"
#include "player/player.h"
#include "ui/widgets/wheel_guard.h"
#include "workshop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <array>

namespace {

// Turns the items of a definition list into controller ids and back, and gives the axis rows their
// velocity pad cells. addPadCells() makes the cells from the axis record before the row is stored;
// connectPad() later wires them, so that edits go into the record at once. Switching the pad on or
// off changes which kind of definition the axis plays, so it also resets the definition and fills
// the list again. One curve window, made on first use, serves all axes and follows the axis it was
// last opened for.
struct TransposeItem {
    uint8_t id;
    const char* name;
};
// The order is that of the items in the list. Both conversions below work from the position here,
// so they and addTransposeItems() stay in step only by sharing this array.
constexpr std::array<TransposeItem, 4> kTransposeItems{{{kOctaveUp, "Octave up"},
                                                        {kOctaveDown, "Octave down"},
                                                        {kSemitoneUp, "Semitone up"},
                                                        {kSemitoneDown, "Semitone down"}}};

// The item's position is cast to and from PadCurve, so the names must keep the order of its
// values.
constexpr const char* kCurveNames[] = {"Linear", "Soft", "Hard"};

QSpinBox* percentBox(QWidget* parent, int low, int high, int value, const QString& hint) {
    auto* b = new QSpinBox(parent);
    // The range comes before the value because a spin box clamps what it is given: with Qt's
    // default upper limit of 99, a strike point of 100 would become 99.
    b->setRange(low, high);
    b->setSuffix(QStringLiteral(" %"));
    b->setValue(value);
    b->setToolTip(hint);
    return b;
}

} // namespace

void addTransposeItems(QComboBox* list) {
    for (const TransposeItem& t : kTransposeItems)
        list->addItem(QString::fromLatin1(t.name));
}

// Item 0 is "(none)", then come the `count` definitions, then the transposing codes if the list
// has them. With 30 definitions, id 4 gives item 5 and kOctaveDown, the second code, gives 30 + 1
// + 1 = 32. An id that fits neither gives 0. Definitions are tried first, so a code is looked for
// only from `count` up.
int itemOfControllerId(uint8_t id, int count, bool codes) {
    if (id != kNoDefinition && id < count) return id + 1;
    if (codes)
        for (size_t i = 0; i < kTransposeItems.size(); ++i)
            if (kTransposeItems[i].id == id) return count + 1 + static_cast<int>(i);
    return 0;
}

// The inverse of itemOfControllerId(), to be called with the same count and codes. With 30
// definitions, item 5 gives id 4, and item 32 gives code 32 - 30 - 1 = 1, octave down. Item 0, the
// -1 of a list without a selection and anything past the end give kNoDefinition.
uint8_t controllerIdOfItem(int item, int count, bool codes) {
    if (item >= 1 && item <= count) return static_cast<uint8_t>(item - 1);
    const int code = item - count - 1;
    if (codes && code >= 0 && code < static_cast<int>(kTransposeItems.size()))
        return kTransposeItems[static_cast<size_t>(code)].id;
    return kNoDefinition;
}

// Gives "+1 semitone", "-2 semitones" and "0 semitones": the plus is added by hand, the minus
// comes with the number.
QString semitonesText(int semitones) {
    const QString n =
        semitones > 0 ? QStringLiteral("+%1").arg(semitones) : QString::number(semitones);
    return n + (semitones == 1 || semitones == -1 ? QStringLiteral(" semitone")
                                                  : QStringLiteral(" semitones"));
}

QString MoreInputsWindow::transpositionText() const {
    return transposition_->text();
}

void MoreInputsWindow::showTransposition(int semitones) {
    transposition_->setText(QStringLiteral("Transposition: ") + semitonesText(semitones));
}

// One head for each cell of addPadCells(), in the same order; the last is empty because the curve
// button has its own text.
QStringList MoreInputsWindow::padHeads() {
    return {QStringLiteral("Pad"), QStringLiteral("Strike"), QStringLiteral("Release"),
            QStringLiteral("Curve"), QString()};
}

// Works on a row not yet in rows_, whose axis record and dead zone box must already exist. Nothing
// is connected yet, so setting the values here changes no record.
void MoreInputsWindow::addPadCells(QGridLayout* grid, int line, int column, Row& r) {
    QWidget* box = grid->parentWidget();
    const ExtraAxis& axis = *workshop_.window().records().Extra.axis(r.input.number);
    r.pad = new QCheckBox(box);
    r.pad->setObjectName(QStringLiteral("pad"));
    r.pad->setChecked(axis.Pad.Enabled);
    r.pad->setToolTip(QStringLiteral("Play a button definition as a velocity pad: the faster "
                                     "the pull, the louder"));
    r.padOn = percentBox(box, 1, 100, axis.Pad.On,
                         QStringLiteral("Strike point: travel from rest that plays the note"));
    r.padOff = percentBox(box, 0, 99, axis.Pad.Off,
                          QStringLiteral("Release point: back at or below it, the note ends"));
    r.padCurve = new QComboBox(box);
    for (const char* name : kCurveNames)
        r.padCurve->addItem(QString::fromLatin1(name));
    r.padCurve->setCurrentIndex(static_cast<int>(axis.Pad.Curve));
    r.padCurve->setToolTip(QStringLiteral("How pull speed becomes velocity: soft plays louder, "
                                          "hard quieter for the same pull"));
    r.padPlot = new QToolButton(box);
    r.padPlot->setText(QStringLiteral("Velocity…"));
    r.padPlot->setToolTip(QStringLiteral("The pad's velocity curve"));
    QWidget* cells[] = {r.pad, r.padOn, r.padOff, r.padCurve, r.padPlot};
    for (int c = 0; c < 5; ++c)
        grid->addWidget(cells[c], line, column + c);
    showPadCells(r, axis.Pad.Enabled);
}

// For axis rows only, since the pad cells are used without a null check.
void MoreInputsWindow::showPadCells(Row& r, bool pad) {
    for (QWidget* w : {static_cast<QWidget*>(r.padOn), static_cast<QWidget*>(r.padOff),
                       static_cast<QWidget*>(r.padCurve), static_cast<QWidget*>(r.padPlot)})
        w->setEnabled(pad);
    // A pad sends nothing below its strike point and lets go at its release point: the zone
    // has nothing to do there. It stays as set, for the axis played as a slider again.
    if (r.deadZone) {
        r.deadZone->setEnabled(!pad);
        r.deadZone->setToolTip(pad ? QStringLiteral("A pad has no dead zone: below its strike "
                                                    "point it sends nothing")
                                   : deadZoneHint());
    }
}

// Capturing the row's index is sound because build() deletes these widgets, and so their
// connections, whenever it replaces the rows.
void MoreInputsWindow::connectPad(size_t index) {
    Row& r = rows_[index];
    const JoyInput input = r.input;
    ignoreWheelWhileClosed(r.padCurve);
    // Looks the axis up at each change and makes its record if need be, so that no slot holds a
    // reference while records are added.
    auto axisOf = [this, input]() -> ExtraAxis& {
        workshop_.window().player().ensureRecord(input);
        return *workshop_.window().records().Extra.axis(input.number);
    };
    connect(r.pad, &QCheckBox::toggled, this, [this, index, axisOf](bool on) {
        ExtraAxis& axis = axisOf();
        // A note it sounds ends first; the list then holds the other kind of definition, and
        // nothing of it is picked yet.
        if (ShortMessageOutput* out = workshop_.window().player().sendTo(MessageOrigin::Stick))
            releasePad(axis, *out);
        // Cleared only after the release above, which needs the pad's state to end its note.
        // Without an output there is nothing to send to, and the state is cleared all the same.
        axis.PadNow = {};
        axis.Pad.Enabled = on;
        // An id counts within one kind of definition: 4 is the fifth slider or the fifth button.
        // Kept across the switch, it would pick an unrelated definition.
        axis.A.ControllerID = kNoDefinition;
        axis.A.Def = {};
        Row& row = rows_[index];
        showPadCells(row, on);
        // Has to follow the change of Pad.Enabled, which decides whether the list is filled with
        // sliders or buttons.
        fillDefinition(row);
        emit workshop_.padsChanged();
    });
    connect(r.padOn, &QSpinBox::valueChanged, this,
            [axisOf](int v) { axisOf().Pad.On = static_cast<uint8_t>(v); });
    connect(r.padOff, &QSpinBox::valueChanged, this,
            [axisOf](int v) { axisOf().Pad.Off = static_cast<uint8_t>(v); });
    connect(r.padCurve, &QComboBox::currentIndexChanged, this, [this, input, axisOf](int c) {
        axisOf().Pad.Curve = static_cast<PadCurve>(c);
        // The plot is redrawn only if it shows this very axis, as the one window may be open for
        // another.
        if (auto* plot = padCurveWindow_ ? padCurveWindow_->findChild<PadCurvePlot*>() : nullptr)
            if (plot->input() == input) plot->setCurve(static_cast<PadCurve>(c));
    });
    connect(r.padPlot, &QToolButton::clicked, this, [this, input] { showPadCurve(input); });
}

// The curve window belongs to this window and not to the rows, so it outlives a rebuild of them. A
// second axis takes over the same plot instead of opening another window.
void MoreInputsWindow::showPadCurve(JoyInput input) {
    if (!padCurveWindow_) {
        padCurveWindow_ = new QWidget(this, Qt::Window);
        padCurveWindow_->setObjectName(QStringLiteral("padCurveWindow"));
        auto* layout = new QVBoxLayout(padCurveWindow_);
        layout->addWidget(new PadCurvePlot(padCurveWindow_));
    }
    auto* plot = padCurveWindow_->findChild<PadCurvePlot*>();
    const ExtraAxis* axis = workshop_.window().records().Extra.axis(input.number);
    plot->setInput(input);
    // An axis without a record is drawn with the linear curve; looking at it does not make a
    // record.
    plot->setCurve(axis ? axis->Pad.Curve : PadCurve::Linear);
    const Row* r = row(input);
    padCurveWindow_->setWindowTitle(QStringLiteral("Korvane Pad Velocity - ") +
                                    (r ? r->name->text() : QString()));
    padCurveWindow_->show();
    // Showing a window that is already open does not bring it forward, so it is raised as well.
    padCurveWindow_->raise();
}
