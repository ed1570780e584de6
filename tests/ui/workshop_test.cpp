// SPDX-License-Identifier: GPL-3.0-or-later
// The definitions window on the real profile module: a definition added and picked without a
// restart, a bad line refused with nothing written, a renamed definition followed by the lists,
// and the mapping plot against the core's own results as the user moves the scroll bars.
#include "joycntrl_fixture.h"

#include "core/definition_parser.h"
#include "core/translation.h"
#include "ui/definitions_window.h"
#include "ui/mapping_plot.h"
#include "ui/midi_monitor.h"
#include "ui/more_inputs.h"
#include "ui/workshop.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>

#include <cstdlib>
#include <cstring>

namespace {

// A profile as a user wrote it: comments, a gap in the keys, the settings after the definitions.
const char* const kProfile = "; my definitions\r\n"
                             "[Controllers]\r\n"
                             "1=SLIDER Modulation B 0 T 127 176 1 L\r\n"
                             "; the bend\r\n"
                             "5=SLIDER PitchBend B 0 T 16383 224 L H\r\n"
                             "6=BUTTON Sustain B 0 T 127 176 64 L\r\n"
                             "\r\n"
                             "[HorisontalAxis]\r\n"
                             "xControllerID=1\r\n"
                             "[VerticalAxis]\r\n"
                             "yControllerID=0\r\n";

QStringList itemsOf(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

class WorkshopTest : public JoyCntrlTest {
protected:
    QByteArray fileBytes() const {
        QFile f(iniPath_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Opens the main window on kProfile and the definitions window from a list's context menu.
    DefinitionsWindow& openDefinitions() {
        writeProfile(QString::fromLatin1(kProfile));
        TJoyCntrl& w = open();
        QAction* menuEntry = nullptr;
        for (QAction* a : w.XControllers->actions())
            if (a->text() == QStringLiteral("Definitions…")) menuEntry = a;
        EXPECT_NE(menuEntry, nullptr) << "no \"Definitions…\" in the list's context menu";
        EXPECT_EQ(w.XControllers->contextMenuPolicy(), Qt::ActionsContextMenu);
        if (menuEntry) menuEntry->trigger();
        DefinitionsWindow* d = w.workshop()->definitionsWindow();
        EXPECT_NE(d, nullptr);
        EXPECT_TRUE(d && d->isVisible());
        EXPECT_FALSE(d && d->isModal());
        return *d;
    }

    static QStringList rows(const DefinitionsWindow& d) {
        QStringList out;
        for (int i = 0; i < d.list->topLevelItemCount(); ++i)
            out << d.list->topLevelItem(i)->text(0) + QLatin1Char(' ') +
                       d.list->topLevelItem(i)->text(1);
        return out;
    }
};

TEST_F(WorkshopTest, ADefinitionAddedIsPickedWithoutARestart) {
    DefinitionsWindow& d = openDefinitions();
    TJoyCntrl& w = *window_;
    EXPECT_EQ(rows(d), (QStringList{"1 ok", "5 ok", "6 ok"}));
    ASSERT_EQ(w.XControllers->currentText(), QStringLiteral("PitchBend"));
    const QByteArray before = fileBytes();

    // New takes the first free key; the verdict follows the typing.
    QTest::mouseClick(d.newButton, Qt::LeftButton);
    EXPECT_EQ(d.key->value(), 2);
    QTest::keyClicks(d.line, QStringLiteral("SLIDER Volume B 0 T 127 176 7 L"));
    EXPECT_TRUE(d.verdict->text().startsWith(QStringLiteral(
        "ok: SLIDER Volume: B0 07 vv, values 0 to 126 (B 0 T 127, classic mapping; fine: 0 to "
        "127), value into byte 3, 7-bit")))
        << d.verdict->text().toStdString();
    EXPECT_TRUE(d.saveButton->isEnabled());
    QTest::keyClick(d.line, Qt::Key_Return);

    // Written into [Controllers] after its last entry; every other byte as it was.
    QByteArray expected = before;
    expected.replace(
        "6=BUTTON Sustain B 0 T 127 176 64 L\r\n",
        "6=BUTTON Sustain B 0 T 127 176 64 L\r\n2=SLIDER Volume B 0 T 127 176 7 L\r\n");
    EXPECT_EQ(fileBytes(), expected);
    EXPECT_EQ(rows(d), (QStringList{"1 ok", "2 ok", "5 ok", "6 ok"}));

    // The lists at once, in key order, each keeping its selection by name.
    EXPECT_EQ(itemsOf(w.XControllers), (QStringList{"Modulation", "Volume", "PitchBend"}));
    EXPECT_EQ(itemsOf(w.YControllers), (QStringList{"Modulation", "Volume", "PitchBend"}));
    EXPECT_EQ(w.XControllers->currentText(), QStringLiteral("PitchBend"));
    EXPECT_EQ(w.YControllers->currentText(), QStringLiteral("Modulation"));
    EXPECT_EQ(itemsOf(w.b1Controllers), (QStringList{"Sustain"}));
    EXPECT_EQ(w.b1Controllers->currentIndex(), 0);

    // Picked by the user: the assignment takes exactly what the parser makes of the line.
    w.XControllers->setFocus();
    QTest::keyClick(w.XControllers, Qt::Key_Up);
    ASSERT_EQ(w.XControllers->currentText(), QStringLiteral("Volume"));
    const ParsedDefinition volume = parseDefinitionLine("SLIDER Volume B 0 T 127 176 7 L");
    EXPECT_EQ(0, std::memcmp(&Globals.AxisX.Def, &volume.def, sizeof volume.def));

    // And the choice is what the close saves.
    window_->close();
    EXPECT_EQ(valueOf(QStringLiteral("HorisontalAxis"), QStringLiteral("xControllerID")),
              QStringLiteral("1"));
}

// The verdicts tell what the mapping in use sends, and follow the "Fine mapping" box at once.
TEST_F(WorkshopTest, VerdictsFollowTheMappingInUse) {
    DefinitionsWindow& d = openDefinitions();
    TJoyCntrl& w = *window_;
    QTest::mouseClick(d.newButton, Qt::LeftButton);
    QTest::keyClicks(d.line, QStringLiteral("SLIDER MyVol B 64 T 127 176 7 L"));
    EXPECT_TRUE(d.verdict->text().contains(QStringLiteral("with B 64 it sends 0 to 62")))
        << d.verdict->text().toStdString();

    w.workshop()->showMoreInputs();
    ASSERT_NE(w.workshop()->moreInputsWindow(), nullptr);
    auto* fine =
        w.workshop()->moreInputsWindow()->findChild<QCheckBox*>(QStringLiteral("fineMapping"));
    ASSERT_NE(fine, nullptr);
    ASSERT_FALSE(fine->isChecked());
    fine->click();
    EXPECT_EQ(d.verdict->text(),
              QStringLiteral("ok: SLIDER MyVol: B0 07 vv, values 64 to 127 (B 64 T 127, fine "
                             "mapping; classic: 0 to 62), value into byte 3, 7-bit"));
    ASSERT_GT(d.list->topLevelItemCount(), 0);
    EXPECT_TRUE(d.list->topLevelItem(0)->text(3).contains(
        QStringLiteral("values 0 to 127 (B 0 T 127, fine mapping; classic: 0 to 126)")))
        << d.list->topLevelItem(0)->text(3).toStdString();
}

TEST_F(WorkshopTest, ABadLineIsRefusedWithItsVerdictAndNothingIsWritten) {
    DefinitionsWindow& d = openDefinitions();
    TJoyCntrl& w = *window_;
    const QByteArray before = fileBytes();
    struct Bad {
        const char* line;
        const char* verdict;
    } bad[] = {
        {"slider Volume B 0 T 127 176 7 L", "must be written in upper case: SLIDER"},
        {"SLIDER Volume B 0 T 127 176,7 L", "the line ends at the ','"},
        {"SLIDER Volume B 0 T 127 0xB0 7 L", "numbers are decimal only"},
    };
    for (const Bad& b : bad) {
        QTest::mouseClick(d.newButton, Qt::LeftButton);
        QTest::keyClicks(d.line, QString::fromLatin1(b.line));
        EXPECT_TRUE(d.verdict->text().startsWith(QStringLiteral("error: ")))
            << d.verdict->text().toStdString();
        EXPECT_TRUE(d.verdict->text().contains(QString::fromLatin1(b.verdict)))
            << d.verdict->text().toStdString();
        EXPECT_FALSE(d.saveButton->isEnabled());
        QTest::keyClick(d.line, Qt::Key_Return); // Enter does not save it either
        EXPECT_FALSE(d.save());
        EXPECT_TRUE(d.verdict->text().contains(QString::fromLatin1(b.verdict)));
    }
    EXPECT_EQ(fileBytes(), before);
    EXPECT_EQ(itemsOf(w.XControllers), (QStringList{"Modulation", "PitchBend"}));
}

TEST_F(WorkshopTest, ARenamedDefinitionStaysSelected) {
    DefinitionsWindow& d = openDefinitions();
    TJoyCntrl& w = *window_;
    // The user picks key 5 in the window's list and changes its name and range.
    for (int i = 0; i < d.list->topLevelItemCount(); ++i)
        if (d.list->topLevelItem(i)->text(0) == QStringLiteral("5"))
            d.list->setCurrentItem(d.list->topLevelItem(i));
    ASSERT_EQ(d.key->value(), 5);
    ASSERT_EQ(d.line->text(), QStringLiteral("SLIDER PitchBend B 0 T 16383 224 L H"));
    d.line->selectAll();
    QTest::keyClicks(d.line, QStringLiteral("SLIDER Bend B 0 T 8191 224 L H"));
    ASSERT_TRUE(d.save()) << d.verdict->text().toStdString();
    EXPECT_EQ(valueOf(QStringLiteral("Controllers"), QStringLiteral("5")),
              QStringLiteral("SLIDER Bend B 0 T 8191 224 L H"));
    EXPECT_EQ(w.XControllers->currentText(), QStringLiteral("Bend"));
    EXPECT_EQ(w.YControllers->currentText(), QStringLiteral("Modulation"));
}

// The user sets a scroll bar with the keyboard.
void scrollTo(QScrollBar* bar, int value) {
    QTest::keyClick(bar, Qt::Key_Home);
    for (int i = 0; i < value; ++i)
        QTest::keyClick(bar, Qt::Key_Right);
    ASSERT_EQ(bar->value(), value);
}

// Accepts everything: for the core's own results through the send path.
class Sink final : public ShortMessageOutput {
public:
    uint32_t sendShortMessage(ShortMessage) override { return 0; }
};

TEST_F(WorkshopTest, ThePlotIsTheCoresMappingAndFollowsTheScrollBars) {
    DefinitionsWindow& d = openDefinitions();
    TJoyCntrl& w = *window_;
    // The horizontal axis on the 7-bit modulation (h 63, max 126).
    w.XControllers->setFocus();
    QTest::keyClick(w.XControllers, Qt::Key_Up);
    ASSERT_EQ(w.XControllers->currentText(), QStringLiteral("Modulation"));
    ASSERT_EQ(d.plot->axis(), 0);

    struct Row {
        int centre, range;
        bool reverse;
        int16_t values[5]; // at 0, 16384, 32768, 49152, 65535
    } rows[] = {
        {5, 10, false, {0, 30, 60, 90, 120}},    {0, 10, false, {0, 0, 0, 60, 120}},
        {10, 10, false, {0, 60, 120, 126, 126}}, {5, 0, false, {60, 60, 60, 60, 60}},
        {5, 5, false, {30, 45, 60, 75, 90}},     {5, 10, true, {120, 90, 60, 30, 0}},
    };
    const uint16_t positions[] = {0, 16384, 32768, 49152, 65535};
    for (const Row& r : rows) {
        scrollTo(w.XCenter, r.centre);
        scrollTo(w.XSens, r.range);
        if (w.xRev->isChecked() != r.reverse) QTest::mouseClick(w.xRev, Qt::LeftButton);

        const std::vector<PlotSample> samples = d.plot->samples();
        ASSERT_EQ(samples.size(), 257u);
        TAssignment core = Globals.AxisX;
        core.Def = Globals.Sliders[0];
        Sink sink;
        for (int i = 0; i < 5; ++i) {
            const PlotSample* s = nullptr;
            for (const PlotSample& p : samples)
                if (p.position == positions[i]) s = &p;
            ASSERT_NE(s, nullptr) << positions[i];
            EXPECT_EQ(s->value, r.values[i])
                << "centre " << r.centre << " range " << r.range << " at " << positions[i];
            // What the movement handler itself would send there.
            int16_t last = -1;
            const std::optional<int16_t> shown =
                mapAxis(core, last, positions[i], AxisKind::Horizontal, sink);
            ASSERT_TRUE(shown);
            EXPECT_EQ(s->value, *shown + core.Def.Half);
        }

        // And the curve is drawn where the samples are.
        const QImage image = d.plot->grab().toImage();
        for (const PlotSample& s : {samples[0], samples[64], samples[128], samples[192]}) {
            const QPoint at = d.plot->pointOf(s).toPoint();
            bool blue = false;
            for (int dx = -2; dx <= 2; ++dx)
                for (int dy = -2; dy <= 2; ++dy) {
                    const QColor c = image.pixelColor(at + QPoint(dx, dy));
                    blue = blue || (c.blue() > 150 && c.red() < 100);
                }
            EXPECT_TRUE(blue) << "no curve at " << s.position << " -> " << s.value;
        }
    }

    // The vertical axis, on its own settings and definition (14-bit).
    d.plotAxis->setCurrentIndex(1);
    EXPECT_EQ(d.plot->axis(), 1);
    scrollTo(w.YCenter, 5);
    scrollTo(w.YSens, 10);
    if (w.yRev->isChecked()) QTest::mouseClick(w.yRev, Qt::LeftButton);
    w.YControllers->setFocus();
    QTest::keyClick(w.YControllers, Qt::Key_Down);
    ASSERT_EQ(w.YControllers->currentText(), QStringLiteral("PitchBend"));
    const std::vector<PlotSample> bend = d.plot->samples();
    EXPECT_EQ(bend[0].value, 0);
    EXPECT_EQ(bend[64].value, 4100);
    EXPECT_EQ(bend[128].value, 8190);
    EXPECT_EQ(bend[192].value, 12280);
    EXPECT_EQ(bend[256].value, 16380);
    EXPECT_FALSE(d.plot->liveSample()) << "no live mark while stopped";
}

TEST_F(WorkshopTest, ShortcutsOpenTheWindows) {
    writeProfile(QString::fromLatin1(kProfile));
    TJoyCntrl& w = open();
    ASSERT_EQ(w.workshop()->definitionsAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    ASSERT_EQ(w.workshop()->monitorAction->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_M));
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_M, Qt::ControlModifier);
    ASSERT_NE(w.workshop()->monitorWindow(), nullptr);
    EXPECT_TRUE(w.workshop()->monitorWindow()->isVisible());
    EXPECT_NE(w.workshop()->tap(), nullptr) << "the open monitor taps the output";
    w.workshop()->monitorWindow()->close();
    EXPECT_EQ(w.workshop()->tap(), nullptr) << "a closed monitor adds nothing to the output";

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_D, Qt::ControlModifier);
    ASSERT_NE(w.workshop()->definitionsWindow(), nullptr);
    EXPECT_TRUE(w.workshop()->definitionsWindow()->isVisible());
    // From the definitions window, the monitor's shortcut works as well.
    QTest::keyClick(w.workshop()->definitionsWindow(), Qt::Key_M, Qt::ControlModifier);
    EXPECT_TRUE(w.workshop()->monitorWindow()->isVisible());
    // The main window's own design is untouched.
    EXPECT_EQ(w.size(), QSize(438, 360));
}

// At the window's default size every column shows its whole text: the key, the verdict and the
// line on one line each, what Korvane reads wrapped in the room left, nothing past the side.
TEST_F(WorkshopTest, TheColumnsShowTheirWholeTextAtTheDefaultSize) {
    DefinitionsWindow& d = openDefinitions();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    ASSERT_GT(d.list->topLevelItemCount(), 0);
    const QFontMetrics fm(d.list->font());
    // The room the style leaves around an item's text.
    const int margin =
        2 * (d.list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, d.list) + 1);
    EXPECT_LE(d.list->header()->length(), d.list->viewport()->width()) << "past the side";
    for (int i = 0; i < d.list->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = d.list->topLevelItem(i);
        for (int c = 0; c < d.list->columnCount(); ++c) {
            SCOPED_TRACE(item->text(c).toStdString());
            const QRect cell = d.list->visualItemRect(item);
            const int width = d.list->columnWidth(c) - margin;
            const QRect needed =
                fm.boundingRect(QRect(0, 0, width, 0), Qt::TextWordWrap, item->text(c));
            EXPECT_LE(needed.width(), width);
            EXPECT_LE(needed.height(), cell.height()) << "the row is cut";
            if (c != 3) {
                EXPECT_LE(fm.horizontalAdvance(item->text(c)), width) << "wrapped";
            }
        }
    }
}

// The shown tooltip, once there is one.
QWidget* shownToolTip() {
    QWidget* tip = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
            return tip != nullptr;
        },
        5000);
    return tip;
}

TEST_F(WorkshopTest, EnterOnALineWithAnErrorSaysWhyAtTheTextCursor) {
    DefinitionsWindow& d = openDefinitions();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    struct Case {
        const char* line;
        Qt::Key caretKey; // where the user leaves the text cursor
        const char* why;
    } const cases[] = {
        {"slider Volume B 0 T 127 176 7 L", Qt::Key_End, "must be written in upper case: SLIDER"},
        {"SLIDER Volume B 0 T 127 0xB0 7 L", Qt::Key_Home, "numbers are decimal only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QToolTip::hideText();
        (void)QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000);
        QTest::mouseClick(d.newButton, Qt::LeftButton);
        QTest::keyClicks(d.line, QString::fromLatin1(c.line));
        QTest::keyClick(d.line, c.caretKey);
        QTest::keyClick(d.line, Qt::Key_Return);
        QWidget* tip = shownToolTip();
        ASSERT_NE(tip, nullptr) << "Enter said nothing where the user looks";
        EXPECT_TRUE(QToolTip::text().contains(QString::fromLatin1(c.why)))
            << QToolTip::text().toStdString();
        // Just below the text cursor.
        const QRect caret = d.line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QPoint under = d.line->mapToGlobal(caret.bottomLeft());
        EXPECT_LE(std::abs(tip->geometry().left() - under.x()), 24)
            << tip->geometry().left() << " against " << under.x();
        EXPECT_GE(tip->geometry().top(), under.y());
        EXPECT_LE(tip->geometry().top(), under.y() + 40);
    }
}

// While the line being typed is a slider without errors, the plot draws it on the axis's
// settings; otherwise the definition selected for the axis.
TEST_F(WorkshopTest, ThePlotShowsTheLineBeingTyped) {
    DefinitionsWindow& d = openDefinitions();
    TJoyCntrl& w = *window_;
    ASSERT_EQ(w.XControllers->currentText(), QStringLiteral("PitchBend"));
    struct Case {
        const char* line;
        bool drawn; // the typed line, not the selected definition
    } const cases[] = {
        {"SLIDER Volume B 0 T 127 176 7 L", true},    {"SLIDER Half B 0 T 63 176 7 L", true},
        {"SLIDER Volume B 0 T 127 0xB0 7 L", false}, // an error
        {"BUTTON Sustain B 0 T 127 176 64 L", false}, {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        d.line->clear();
        QTest::keyClicks(d.line, QString::fromLatin1(c.line));
        TAssignment a = d.plot->assignment();
        // The records are packed: their fields are compared as values, not bound by reference.
        ASSERT_EQ(int{a.Def.Half}, int{Globals.Sliders[1].Half})
            << "the axis keeps its own definition";
        if (c.drawn) a.Def = parseDefinitionLine(c.line).def;
        const std::vector<PlotSample> samples = d.plot->samples();
        ASSERT_EQ(samples.size(), 257u);
        for (const PlotSample& s : samples)
            ASSERT_EQ(s.value,
                      axisValue(a, s.position, AxisKind::Horizontal, d.plot->mappingInUse()))
                << s.position;
        EXPECT_TRUE(d.plotSubject->text().startsWith(
            c.drawn ? QStringLiteral("for the line in the editor")
                    : QStringLiteral("for its selected definition")))
            << d.plotSubject->text().toStdString();
    }
}

} // namespace

// A definition with an error under the mapping in use says so where it is picked: its entry's
// tooltip, the closed list's tooltip while it is the pick, and the list's "Definitions…" opens at
// its line.
TEST_F(WorkshopTest, AnErrorDefinitionPickedInAListSaysWhatIsWrong) {
    writeProfile(QStringLiteral("[Controllers]\n"
                                "1=SLIDER Modulation B 0 T 127 176 1 L\n"
                                "3=SLIDER Upside B 127 T 0 176 7 L\n"
                                "4=BUTTON NoPlace B 0 T 127 144 60\n"
                                "[HorisontalAxis]\nxControllerID=1\n"
                                "[VerticalAxis]\nyControllerID=0\n"
                                "[Button1]\nb1ControllerID=0\n"));
    TJoyCntrl& w = open();
    const auto entryTip = [](const QComboBox* list, int i) {
        return list->itemData(i, Qt::ToolTipRole).toString();
    };
    EXPECT_EQ(entryTip(w.XControllers, 0), QString()) << "a good definition has no sign";
    EXPECT_TRUE(entryTip(w.XControllers, 1).startsWith(QStringLiteral("error: no usable range")))
        << entryTip(w.XControllers, 1).toStdString();
    EXPECT_TRUE(entryTip(w.b1Controllers, 0).startsWith(QStringLiteral("error: no L")))
        << entryTip(w.b1Controllers, 0).toStdString();
    EXPECT_EQ(w.XControllers->toolTip(),
              QStringLiteral("Controllers\n") + entryTip(w.XControllers, 1));
    EXPECT_EQ(w.YControllers->toolTip(), QStringLiteral("Controllers"));
    w.XControllers->setCurrentIndex(0);
    EXPECT_EQ(w.XControllers->toolTip(), QStringLiteral("Controllers"));
    w.XControllers->setCurrentIndex(1);

    // The context menu as a right click opens it; its "Definitions…" is chosen.
    QTimer::singleShot(0, [] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr) << "no context menu";
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Definitions…")) a->trigger();
        menu->close();
    });
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(5, 5),
                            w.XControllers->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w.XControllers, &click);
    DefinitionsWindow* d = w.workshop()->definitionsWindow();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    ASSERT_NE(d->list->currentItem(), nullptr);
    EXPECT_EQ(d->list->currentItem()->text(DefinitionsWindow::KeyColumn), QStringLiteral("3"));
    EXPECT_EQ(d->line->text(), QStringLiteral("SLIDER Upside B 127 T 0 176 7 L"));

    // Under the fine mapping that slider falls as the stick rises, which is no error.
    w.workshop()->showMoreInputs();
    ASSERT_NE(w.workshop()->moreInputsWindow(), nullptr);
    auto* fine =
        w.workshop()->moreInputsWindow()->findChild<QCheckBox*>(QStringLiteral("fineMapping"));
    ASSERT_NE(fine, nullptr);
    fine->click();
    EXPECT_EQ(entryTip(w.XControllers, 1), QString());
    EXPECT_EQ(w.XControllers->toolTip(), QStringLiteral("Controllers"));
    EXPECT_FALSE(entryTip(w.b1Controllers, 0).isEmpty()) << "the button's error stays";
}
