// SPDX-License-Identifier: GPL-3.0-or-later
// The workshop on the real device layer: the MIDI monitor shows exactly the bytes a JACK client
// of the test receives, and a definition changed while running plays from the next movement.
#include "e2e_fixture.h"

#include "ui/definitions_window.h"
#include "ui/mapping_plot.h"
#include "ui/midi_monitor.h"
#include "ui/workshop.h"

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace {

class E2eWorkshopTest : public E2eTest {
protected:
    MidiMonitorWindow& openMonitor() {
        window_->workshop()->monitorAction->trigger();
        MidiMonitorWindow* m = window_->workshop()->monitorWindow();
        EXPECT_NE(m, nullptr);
        return *m;
    }

    // The hexadecimal column of the monitor's lines ("HH:mm:ss.zzz  B0 01 1E  CC 1 = 30 ...").
    static std::vector<std::string> shownHex(MidiMonitorWindow& m) {
        m.takeMessages();
        std::vector<std::string> hex;
        for (const QString& line : m.lines())
            hex.push_back(line.mid(14, 8).trimmed().toStdString());
        return hex;
    }

    static std::vector<std::string> hexList(const Messages& got) {
        std::vector<std::string> hex;
        for (const Bytes& b : got)
            hex.push_back(hexOf(b));
        return hex;
    }
};

TEST_F(E2eWorkshopTest, TheMonitorShowsWhatTheJackClientReceives) {
    TJoyCntrl& w = openOn();
    MidiMonitorWindow& m = openMonitor();
    ASSERT_NE(w.workshop()->tap(), nullptr);
    startPlaying();

    QElapsedTimer sinceTheMoves;
    sinceTheMoves.start();
    moveTo(16384, 49152);
    moveTo(0, 65535);
    const Messages got = sent();
    ASSERT_EQ(got.size(), 4u) << hexOf(got);
    EXPECT_EQ(shownHex(m), hexList(got));
    const QStringList lines = m.lines();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("CC 1 = 30, channel 1")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Pitch bend 12280, channel 2")))
        << lines[1].toStdString();
    EXPECT_TRUE(m.status->text().contains(QStringLiteral(", 0 dropped")))
        << m.status->text().toStdString();
    // The rate is of the last second: it counts the moves while they are that recent (on a
    // loaded machine the marker's wait alone can take longer).
    if (sinceTheMoves.elapsed() < 900) {
        EXPECT_FALSE(m.status->text().startsWith(QStringLiteral("0 messages/s")))
            << m.status->text().toStdString();
    }

    // Paused: the lines stay as they are while the messages go out; Clear empties the log.
    QTest::mouseClick(m.pauseButton, Qt::LeftButton);
    moveTo(65535, 0);
    EXPECT_EQ(sent().size(), 2u);
    EXPECT_EQ(shownHex(m).size(), 4u);
    QTest::mouseClick(m.pauseButton, Qt::LeftButton);
    QTest::mouseClick(m.clearButton, Qt::LeftButton);
    EXPECT_TRUE(m.lines().isEmpty());

    // The panic's resets go through the monitor too.
    QTest::mouseClick(w.Panic, Qt::LeftButton);
    const Messages resets = sent();
    ASSERT_EQ(resets.size(), 16u) << hexOf(resets);
    EXPECT_EQ(shownHex(m), hexList(resets));
    EXPECT_TRUE(
        m.lines()[15].endsWith(QStringLiteral("CC 121 = 0 (reset all controllers), channel 16")));

    // Closed: nothing stands in front of the output any more, and the bytes still go out.
    m.close();
    EXPECT_EQ(w.workshop()->tap(), nullptr);
    clickStart();
    ASSERT_TRUE(w.Running());
    moveTo(32768, 32768);
    EXPECT_EQ(sent().size(), 2u);
}

// Every message that reaches the output is a line, marked with what sent it: the stick, a
// button, the panic, and the reset of the output when another is picked.
TEST_F(E2eWorkshopTest, TheMonitorShowsEveryMessageWithWhereItCameFrom) {
    TJoyCntrl& w = openOn();
    MidiMonitorWindow& m = openMonitor();
    // Empty, it says what it will show; the column names stand over their columns.
    EXPECT_TRUE(m.lines().isEmpty());
    EXPECT_TRUE(m.log->placeholderText().startsWith(
        QStringLiteral("Every message that goes to the output while this window is open")))
        << m.log->placeholderText().toStdString();
    const QString header = m.header->text();
    EXPECT_EQ(header.indexOf(QStringLiteral("Time")), 0) << header.toStdString();
    EXPECT_EQ(header.indexOf(QStringLiteral("Bytes")), 14) << header.toStdString();
    EXPECT_EQ(header.indexOf(QStringLiteral("From")), 24) << header.toStdString();
    EXPECT_EQ(header.indexOf(QStringLiteral("Meaning")), 32) << header.toStdString();

    startPlaying();
    moveTo(16384, 49152);
    setButtons(false, true); // button 2 plays a note
    QTest::mouseClick(w.Panic, Qt::LeftButton);
    Messages reached = sent();
    w.selectOutput(0); // the probe's output is reset: the note's off, then the controllers
    const Messages reset = receive(33);
    EXPECT_EQ(reset.front(), (Bytes{0x82, 60, 0})) << hexOf(reset);
    reached.insert(reached.end(), reset.begin(), reset.end());

    std::vector<std::string> from(2, "stick");
    from.push_back("button");
    from.insert(from.end(), 16, "panic");
    from.insert(from.end(), 33, "reset");
    m.takeMessages();
    const QStringList lines = m.lines();
    std::vector<std::string> shownFrom, shownHex;
    for (const QString& line : lines) {
        shownHex.push_back(line.mid(14, 8).trimmed().toStdString());
        shownFrom.push_back(line.mid(24, 6).trimmed().toStdString());
    }
    EXPECT_EQ(shownHex, hexList(reached));
    EXPECT_EQ(shownFrom, from);
    ASSERT_EQ(lines.size(), 52);
    EXPECT_TRUE(lines.back().endsWith(QStringLiteral("channel 16"))) << lines.back().toStdString();
}

TEST_F(E2eWorkshopTest, ADefinitionChangedWhileRunningPlaysFromTheNextMovement) {
    TJoyCntrl& w = openOn();
    startPlaying();
    moveTo(16384, 32768);
    ASSERT_EQ(sent(), (Messages{{0xB0, 0x01, 30}, {0xE1, 0x7E, 0x3F}}));

    w.workshop()->definitionsAction->trigger();
    DefinitionsWindow& d = *w.workshop()->definitionsWindow();
    d.list->setCurrentItem(d.list->topLevelItem(0));
    ASSERT_EQ(d.line->text(), QStringLiteral("SLIDER Mod B 0 T 127 176 1 L"));
    d.line->selectAll();
    QTest::keyClicks(d.line, QStringLiteral("SLIDER Mod B 0 T 127 176 7 L"));
    QTest::keyClick(d.line, Qt::Key_Return);
    ASSERT_EQ(valueOf(QStringLiteral("Controllers"), QStringLiteral("1")),
              QStringLiteral("SLIDER Mod B 0 T 127 176 7 L"));
    ASSERT_TRUE(w.Running());

    // Volume now, without a restart of capture; the vertical axis did not move.
    moveTo(49152, 32768);
    EXPECT_EQ(sent(), (Messages{{0xB0, 0x07, 90}}));

    // The plot marks the stick where it is.
    const std::optional<PlotSample> live = d.plot->liveSample();
    ASSERT_TRUE(live);
    EXPECT_EQ(live->position, 49152);
    EXPECT_EQ(live->value, 90);
}

} // namespace
