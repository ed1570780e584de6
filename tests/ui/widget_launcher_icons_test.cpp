// SPDX-License-Identifier: GPL-3.0-or-later
// The joystick setup launcher, started for real with a program of the test's own on PATH, and
// the program's own pictures.
#include "ui/widgets/icons.h"
#include "ui/widgets/launcher.h"

#include <QApplication>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// PATH set for the length of a test.
class PathScope {
public:
    explicit PathScope(const QByteArray& path) : old_(qgetenv("PATH")) { qputenv("PATH", path); }
    ~PathScope() { qputenv("PATH", old_); }

private:
    QByteArray old_;
};

QMessageBox* setupMessage() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<QMessageBox*>(w);
            m && m->objectName() == QStringLiteral("JoystickSetupMessage") && m->isVisible())
            return m;
    return nullptr;
}

TEST(JoystickSetup, StartsTheProgramFromPathWithoutWaiting) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString marker = dir.filePath(QStringLiteral("started"));
    const QString program = dir.filePath(QStringLiteral("jstest-gtk"));
    {
        QFile f(program);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Records its arguments, then outlives the call until the test removes the marker (at
        // most 10 s), with no output of the test's held open: Korvane must not wait for it.
        f.write("#!/bin/sh\nd=$(dirname \"$0\")\necho \"args:$#\" > \"$0.tmp\"; mv \"$0.tmp\" "
                "\"$d/started\"\n"
                "exec </dev/null >/dev/null 2>&1\n"
                "i=0; while [ -e \"$d/started\" ] && [ $i -lt 200 ]; do sleep 0.05; "
                "i=$((i+1)); done\n");
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    QWidget window;
    PathScope path(dir.path().toLocal8Bit() + ":/usr/bin:/bin");
    EXPECT_TRUE(startJoystickSetup(&window));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marker); }, 10000));
    QFile m(marker);
    ASSERT_TRUE(m.open(QIODevice::ReadOnly));
    EXPECT_EQ(m.readAll().trimmed(), QByteArray("args:0"));
    m.close();
    EXPECT_EQ(setupMessage(), nullptr);
    QFile::remove(marker); // the program ends
}

TEST(JoystickSetup, NoProgramInstalledTellsTheUserWithoutBlocking) {
    QTemporaryDir empty;
    QWidget window;
    PathScope path(empty.path().toLocal8Bit());
    EXPECT_FALSE(startJoystickSetup(&window)); // returns at once: the box is not modal-blocking
    QMessageBox* box = setupMessage();
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("jstest-gtk")));
    box->close();
}

TEST(Icons, EveryPictureIsDrawn) {
    for (KorvaneIcon i :
         {KorvaneIcon::Program, KorvaneIcon::Help, KorvaneIcon::JoystickSetup, KorvaneIcon::OnTop,
          KorvaneIcon::Panic, KorvaneIcon::About, KorvaneIcon::Pause}) {
        const QIcon icon = korvaneIcon(i);
        ASSERT_FALSE(icon.isNull()) << int(i);
        const QImage img = icon.pixmap(32, 32).toImage();
        int opaque = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                opaque += qAlpha(img.pixel(x, y)) > 0;
        EXPECT_GT(opaque, 100) << int(i);
    }
}

TEST(Icons, PauseHasFourDistinctStates) {
    const QIcon pause = korvaneIcon(KorvaneIcon::Pause);
    QList<QImage> states;
    for (QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled})
        for (QIcon::State state : {QIcon::Off, QIcon::On})
            states << pause.pixmap(QSize(32, 32), mode, state).toImage();
    for (int a = 0; a < states.size(); ++a)
        for (int b = a + 1; b < states.size(); ++b)
            EXPECT_NE(states[a], states[b]) << a << b;
}

} // namespace
