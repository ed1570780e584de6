// SPDX-License-Identifier: GPL-3.0-or-later
// The window on a real Wayland compositor (weston, headless): it is shown with its controls,
// a definition list opens and closes, the OnTop button says why it cannot work there, and
// closing the window saves the profile. Run by wayland_test.sh, which starts weston; the
// window's picture, from Qt's own grab, goes to KORVANE_WAYLAND_SHOT.
#include "joycntrl_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

namespace {

class WaylandWindow : public JoyCntrlTest {};

TEST_F(WaylandWindow, ShowsItsControlsOpensItsListClosesAndSaves) {
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("wayland"));
    writeProfile(definitions());
    TJoyCntrl& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w, 20000)) << "the compositor never showed it";
    EXPECT_EQ(w.size(), QSize(438, 360));

    const QList<QWidget*> controls = {
        w.XControllers, w.YControllers, w.b1Controllers, w.b2Controllers, w.OutPuts, w.XCenter,
        w.XSens,        w.YCenter,      w.YSens,         w.xPause,        w.yPause,  w.Help,
        w.JoySetup,     w.OnTop,        w.Panic,         w.AboutButton};
    for (QWidget* c : controls) {
        EXPECT_TRUE(c->isVisible()) << c->objectName().toStdString();
        EXPECT_TRUE(w.rect().contains(c->geometry())) << c->objectName().toStdString();
    }
    EXPECT_EQ(w.XControllers->count(), 2);
    EXPECT_EQ(w.XControllers->currentText(), QStringLiteral("Modulation"));

    // The list opens as a popup of its own on the compositor, and closes.
    w.XControllers->showPopup();
    QWidget* popup = w.XControllers->view()->window();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup, 20000)) << "the list never opened";
    EXPECT_EQ(w.XControllers->view()->model()->rowCount(), 2);
    w.XControllers->hidePopup();
    EXPECT_TRUE(QTest::qWaitFor([popup] { return !popup->isVisible(); }, 10000));

    const QImage shot = w.grab().toImage();
    EXPECT_EQ(shot.size() / shot.devicePixelRatio(), QSize(438, 360));
    if (const QByteArray path = qgetenv("KORVANE_WAYLAND_SHOT"); !path.isEmpty()) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(path))) << path.toStdString();
    }

    // Stay on top: nothing a Wayland client sets keeps it above, so the button stays up and
    // its hint, shown at the click, says why.
    EXPECT_TRUE(w.OnTop->toolTip().contains(QStringLiteral("Wayland")));
    w.OnTop->click();
    EXPECT_FALSE(w.OnTop->isChecked());
    EXPECT_FALSE(w.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 10000));
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Wayland")));
    EXPECT_TRUE(w.isVisible());

    // The window closes as a desktop's close does, and the profile then holds its settings
    // beside the definitions it was given.
    w.XControllers->setCurrentIndex(1);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(valueOf(QStringLiteral("Settings"), QStringLiteral("Period")).isEmpty());
    EXPECT_EQ(valueOf(QStringLiteral("HorisontalAxis"), QStringLiteral("xControllerID")),
              QStringLiteral("1"));
    EXPECT_EQ(valueOf(QStringLiteral("Controllers"), QStringLiteral("1")),
              QStringLiteral("SLIDER Modulation B 0 T 127 176 1 L"));
}

} // namespace
