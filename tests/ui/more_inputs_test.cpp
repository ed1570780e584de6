// SPDX-License-Identifier: GPL-3.0-or-later
// The More inputs window and the two mappings in the definitions plot, on the window alone (no
// joystick, no MIDI): reached by its shortcut and the lists' context menu, what it says without
// a joystick, and both curves drawn from the core's own arithmetic.
#include "joycntrl_fixture.h"

#include "core/translation.h"
#include "ui/definitions_window.h"
#include "ui/mapping_plot.h"
#include "ui/more_inputs.h"
#include "ui/workshop.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>

namespace {

class MoreInputsTest : public JoyCntrlTest {};

TEST_F(MoreInputsTest, ShortcutAndContextMenuOpenIt) {
    writeProfile(definitions());
    TJoyCntrl& w = open();
    QAction* entry = w.workshop()->moreInputsAction;
    ASSERT_EQ(entry->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_G));
    ASSERT_EQ(entry->text(), QStringLiteral("More inputs…"));
    for (QComboBox* list : {w.XControllers, w.YControllers, w.b1Controllers, w.b2Controllers})
        EXPECT_TRUE(list->actions().contains(entry)) << list->objectName().toStdString();

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_G, Qt::ControlModifier);
    MoreInputsWindow* more = w.workshop()->moreInputsWindow();
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(more->isVisible());
    EXPECT_FALSE(more->isModal());
    // No joystick and nothing in the profile: a clear word and no rows.
    EXPECT_TRUE(more->headline().startsWith(QStringLiteral("No joystick is connected")));
    EXPECT_TRUE(more->rows().empty());
    // The other windows' shortcuts work from here too.
    QTest::keyClick(more, Qt::Key_D, Qt::ControlModifier);
    EXPECT_NE(w.workshop()->definitionsWindow(), nullptr);
    EXPECT_EQ(w.size(), QSize(438, 360));
}

TEST_F(MoreInputsTest, ThePlotDrawsBothMappingsTheOneInUseOnTop) {
    for (const AxisMapping inUse : {AxisMapping::Classic, AxisMapping::Fine}) {
        SCOPED_TRACE(inUse == AxisMapping::Fine ? "fine in use" : "classic in use");
        window_.reset();
        resetGlobals();
        writeProfile(definitions() + (inUse == AxisMapping::Fine
                                          ? QStringLiteral("[Settings]\r\nMapping=fine\r\n")
                                          : QString()));
        TJoyCntrl& w = open();
        w.workshop()->showDefinitions();
        DefinitionsWindow& d = *w.workshop()->definitionsWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        w.XControllers->setCurrentIndex(0); // Modulation, 7-bit
        EXPECT_EQ(d.plot->mappingInUse(), inUse);

        const std::vector<PlotSample> classic = d.plot->samples(AxisMapping::Classic);
        const std::vector<PlotSample> fine = d.plot->samples(AxisMapping::Fine);
        TAssignment a = Globals.AxisX;
        a.Def = Globals.Sliders[0];
        for (size_t i = 0; i < fine.size(); ++i) {
            EXPECT_EQ(fine[i].value, fineAxisValue(a, fine[i].position));
            EXPECT_EQ(classic[i].value,
                      classicAxisValue(a, classic[i].position, AxisKind::Horizontal));
        }
        EXPECT_EQ(classic.back().value, 120);
        EXPECT_EQ(fine.back().value, 127) << "fine reaches Top";
        EXPECT_EQ(d.plot->samples().back().value, inUse == AxisMapping::Fine ? 127 : 120);

        // Blue where the curve in use is, orange where only the other one is.
        const QImage image = d.plot->grab().toImage();
        auto near = [&](const PlotSample& s, auto colourTest) {
            const QPoint at = d.plot->pointOf(s).toPoint();
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy)
                    if (colourTest(image.pixelColor(at + QPoint(dx, dy)))) return true;
            return false;
        };
        auto blue = [](const QColor& c) { return c.blue() > 150 && c.red() < 100; };
        auto orange = [](const QColor& c) { return c.red() > 180 && c.blue() < 120; };
        const std::vector<PlotSample>& used = inUse == AxisMapping::Fine ? fine : classic;
        const std::vector<PlotSample>& other = inUse == AxisMapping::Fine ? classic : fine;
        EXPECT_TRUE(near(used[100], blue));
        // At the top the two part: classic 120, fine 127.
        int orangeSeen = 0; // the other one is dashed: some of its last samples show it
        for (size_t i = 240; i <= 256; ++i)
            orangeSeen += near(other[i], orange) && !near(other[i], blue);
        EXPECT_GT(orangeSeen, 0) << "the other mapping is drawn too";
        EXPECT_TRUE(near(used[256], blue));
    }
}

// An axis's settings go by the names the main window's hints give them, in the column heads and
// on the bars.
TEST_F(MoreInputsTest, TheAxisSettingsHaveTheMainWindowsNames) {
    writeProfile(definitions() + QStringLiteral("\r\n[Axis3]\r\nChannel=1\r\nControllerID=0\r\n"));
    TJoyCntrl& w = open();
    w.workshop()->moreInputsAction->trigger();
    MoreInputsWindow* more = w.workshop()->moreInputsWindow();
    ASSERT_NE(more, nullptr);
    ASSERT_FALSE(more->rows().empty());
    const MoreInputsWindow::Row& axis = more->rows().front();
    ASSERT_NE(axis.centre, nullptr);
    EXPECT_EQ(axis.centre->toolTip(), w.XCenter->toolTip());
    EXPECT_EQ(axis.range->toolTip(), w.XSens->toolTip());
    QStringList heads;
    for (const QLabel* l : more->findChildren<QLabel*>())
        heads << l->text();
    for (const QString& name : {w.XCenter->toolTip(), w.XSens->toolTip()})
        EXPECT_TRUE(heads.contains(name)) << name.toStdString();
    EXPECT_FALSE(heads.contains(QStringLiteral("Centre")));
}

// A pad has no dead zone (its strike point keeps a resting trigger quiet): its row's box is off
// while it is a pad and keeps the zone set for the axis played as a slider again.
TEST_F(MoreInputsTest, APadRowHasNoDeadZoneAndKeepsItForTheSlider) {
    writeProfile(definitions() + QStringLiteral("\r\n[Axis3]\r\nDeadZone=15\r\n"
                                                "[Axis4]\r\nPad=1\r\nDeadZone=30\r\n"));
    TJoyCntrl& w = open();
    w.workshop()->moreInputsAction->trigger();
    MoreInputsWindow* more = w.workshop()->moreInputsWindow();
    ASSERT_NE(more, nullptr);
    MoreInputsWindow::Row* slider = more->row(axisInput(2));
    MoreInputsWindow::Row* pad = more->row(axisInput(3));
    ASSERT_TRUE(slider && pad);
    EXPECT_TRUE(slider->deadZone->isEnabled());
    EXPECT_EQ(slider->deadZone->value(), 15);
    EXPECT_FALSE(pad->deadZone->isEnabled());
    EXPECT_EQ(pad->deadZone->value(), 30);
    EXPECT_NE(pad->deadZone->toolTip(), slider->deadZone->toolTip());

    pad->pad->click(); // a slider again
    EXPECT_TRUE(pad->deadZone->isEnabled());
    EXPECT_EQ(pad->deadZone->toolTip(), slider->deadZone->toolTip());
    EXPECT_EQ(w.records().Extra.axis(3)->Zone.Percent, 30);
    slider->pad->click(); // and the other way
    EXPECT_FALSE(slider->deadZone->isEnabled());
    EXPECT_EQ(w.records().Extra.axis(2)->Zone.Percent, 15);

    // A zone set in its box goes into the record at once, and the close writes it.
    pad->deadZone->setValue(12);
    EXPECT_EQ(w.records().Extra.axis(3)->Zone.Percent, 12);
    w.close();
    QFile f(iniPath_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    const qsizetype section = bytes.indexOf("[Axis4]");
    ASSERT_GE(section, 0) << bytes.toStdString();
    const QByteArray body = bytes.mid(section + 1, bytes.indexOf('[', section + 1) - section);
    EXPECT_TRUE(body.contains("DeadZone=12\r\n")) << bytes.toStdString();
}

} // namespace
