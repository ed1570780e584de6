// SPDX-License-Identifier: GPL-3.0-or-later
// The mapping plot of a further axis: offered beside the main window's two, drawn with that
// axis's own centre, range, reverse and definition through the core's arithmetic, and following
// More inputs as the user changes them.
#include "joycntrl_fixture.h"

#include "core/definition_parser.h"
#include "core/extra_inputs.h"
#include "core/translation.h"
#include "ui/definitions_window.h"
#include "ui/mapping_plot.h"
#include "ui/more_inputs.h"
#include "ui/workshop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>

namespace {

class PlotAxesTest : public JoyCntrlTest {};

QStringList itemsOf(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

TEST_F(PlotAxesTest, AFurtherAxisIsDrawnWithItsOwnSettings) {
    // The third axis reversed, centre 3, range 7, on PitchBend; the fourth as a new one.
    writeProfile(definitions() + QStringLiteral("[Axis3]\r\nControllerID=1\r\nReverse=1\r\n"
                                                "CenterPosition=3\r\nSensitivityPosition=7\r\n"
                                                "[Axis4]\r\nChannel=2\r\n"));
    TJoyCntrl& w = open();
    w.workshop()->showDefinitions();
    DefinitionsWindow& d = *w.workshop()->definitionsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    EXPECT_EQ(itemsOf(d.plotAxis),
              (QStringList{"Horizontal axis", "Vertical axis", "Axis 3", "Axis 4"}));

    d.plotAxis->setCurrentIndex(d.plotAxis->findText(QStringLiteral("Axis 3")));
    ASSERT_EQ(d.plot->axis(), 2);
    d.line->clear(); // the axis's own definition, not a line in the editor
    ASSERT_FALSE(d.plot->showsTypedDefinition());
    KorvaneGlobals& g = w.records();
    ASSERT_NE(g.Extra.axis(2), nullptr);
    const auto expectCore = [&](const char* what) {
        TAssignment a = g.Extra.axis(2)->A;
        a.Def = g.Sliders[1]; // PitchBend, as the start switch copies it
        for (const AxisMapping m : {AxisMapping::Classic, AxisMapping::Fine}) {
            const std::vector<PlotSample> samples = d.plot->samples(m);
            for (const PlotSample& s : samples)
                ASSERT_EQ(s.value, axisValue(a, s.position, kExtraAxisKind, m))
                    << what << " at " << s.position;
        }
    };
    expectCore("as loaded");
    // Reversed: high at the left, low at the right; 14 bits.
    const std::vector<PlotSample> loaded = d.plot->samples();
    EXPECT_GT(loaded.front().value, 8192);
    EXPECT_LT(loaded.back().value, 8192);
    EXPECT_NE(loaded.front().value, 0) << "range 7 does not reach the end";

    // The user changes it in More inputs: the plot draws the change.
    w.workshop()->showMoreInputs();
    MoreInputsWindow::Row* row = w.workshop()->moreInputsWindow()->row(axisInput(2));
    ASSERT_NE(row, nullptr);
    row->reverse->click();
    row->range->setValue(10);
    row->centre->setValue(5);
    expectCore("after More inputs");
    EXPECT_EQ(d.plot->samples(AxisMapping::Classic).front().value, 0);
    EXPECT_EQ(d.plot->samples(AxisMapping::Classic).back().value, 16380);

    // The line being typed is drawn on this axis's settings too.
    d.line->setText(QStringLiteral("SLIDER Vol B 0 T 127 176 7 L"));
    ASSERT_TRUE(d.plot->showsTypedDefinition());
    TAssignment typed = g.Extra.axis(2)->A;
    typed.Def = parseDefinitionLine("SLIDER Vol B 0 T 127 176 7 L").def;
    for (const PlotSample& s : d.plot->samples())
        ASSERT_EQ(s.value, axisValue(typed, s.position, kExtraAxisKind, g.Mapping)) << s.position;

    // A further axis without a definition draws nothing but 0.
    d.line->clear();
    d.plotAxis->setCurrentIndex(d.plotAxis->findText(QStringLiteral("Axis 4")));
    ASSERT_EQ(d.plot->axis(), 3);
    for (const PlotSample& s : d.plot->samples())
        ASSERT_EQ(s.value, 0) << s.position;
}

// A further axis's dead zone goes through the core's arithmetic as its other settings do; an axis
// played as a pad has no slider mapping, so the plot draws its velocity curves instead, until it
// is a slider again.
TEST_F(PlotAxesTest, AFurtherAxisKeepsItsDeadZoneAndAPadShowsItsVelocityCurve) {
    writeProfile(definitions() + QStringLiteral("[Axis3]\r\nControllerID=1\r\nDeadZone=20\r\n"
                                                "[Axis4]\r\nPad=1\r\nControllerID=0\r\n"
                                                "PadCurve=hard\r\n"));
    TJoyCntrl& w = open();
    w.workshop()->showDefinitions();
    DefinitionsWindow& d = *w.workshop()->definitionsWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    d.line->clear();
    KorvaneGlobals& g = w.records();

    d.plotAxis->setCurrentIndex(d.plotAxis->findText(QStringLiteral("Axis 3")));
    ASSERT_EQ(d.plot->axis(), 2);
    EXPECT_FALSE(d.plot->padCurve());
    ASSERT_EQ(g.Extra.axis(2)->Zone.Percent, 20);
    TAssignment a = g.Extra.axis(2)->A;
    a.Def = g.Sliders[1]; // PitchBend
    for (const AxisMapping m : {AxisMapping::Classic, AxisMapping::Fine}) {
        for (const PlotSample& s : d.plot->samples(m))
            ASSERT_EQ(s.value, axisValue(a, s.position, kExtraAxisKind, m, g.Extra.axis(2)->Zone))
                << s.position;
        EXPECT_EQ(d.plot->samples(m)[128].value, 8192) << "the centre, in the zone";
        EXPECT_EQ(d.plot->samples(m)[112].value, 8192) << "still in the zone";
    }

    d.plotAxis->setCurrentIndex(d.plotAxis->findText(QStringLiteral("Axis 4")));
    ASSERT_EQ(d.plot->axis(), 3);
    EXPECT_EQ(d.plot->padCurve(), PadCurve::Hard);
    EXPECT_TRUE(d.plotSubject->text().startsWith(QStringLiteral("as a pad")))
        << d.plotSubject->text().toStdString();
    // The curve in use is drawn at full strength in its own colour (drawPadCurves).
    const auto drawsHard = [&] {
        const QImage shot = d.plot->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (shot.pixel(x, y) == qRgb(200, 60, 0)) return true;
        return false;
    };
    EXPECT_TRUE(drawsHard());

    // Played as a slider again from More inputs: its mapping again, said so above the plot.
    w.workshop()->showMoreInputs();
    MoreInputsWindow::Row* row = w.workshop()->moreInputsWindow()->row(axisInput(3));
    ASSERT_NE(row, nullptr);
    row->pad->click();
    EXPECT_FALSE(d.plot->padCurve());
    EXPECT_FALSE(drawsHard());
    EXPECT_TRUE(d.plotSubject->text().startsWith(QStringLiteral("for its selected definition")))
        << d.plotSubject->text().toStdString();
}

} // namespace
