// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: its geometry, its look, and OK bringing the main window back.
#include "ui/widgets/aboutbox.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Checks the About box in four ways: its fixed layout and styling, the licence text and the fit of
// its labels, a modal run ended by OK, and an OK click with no modal loop. Each test builds its
// own box on a plain QWidget that stands in for the main window, so none depends on another's
// state.
TEST(AboutBox, LayoutAsDesigned) {
    QWidget main;
    TAboutBox box(&main);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About"));
    EXPECT_EQ(box.size(), QSize(328, 184));
    EXPECT_EQ(box.minimumSize(), box.maximumSize()) << "a fixed border";
    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::Dialog));
    // CustomizeWindowHint switches off the default title bar hints, so the title has to be asked
    // for by its own flag and the buttons checked below stay away.
    EXPECT_TRUE(flags.testFlag(Qt::CustomizeWindowHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowSystemMenuHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinMaxButtonsHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));

    // Each position is relative to the parent in its row: ProductName at 96,24 inside Panel1,
    // itself at 8,0, lies at 104,24 in the box.
    const struct {
        QWidget* w;
        QWidget* parent;
        QRect at;
    } rows[] = {
        {box.Panel1, &box, {8, 0, 311, 135}},
        {box.ProgramIcon, box.Panel1, {8, 8, 73, 71}},
        {box.ProductName, box.Panel1, {96, 24, 183, 16}},
        {box.Version, box.Panel1, {136, 48, 86, 16}},
        {box.Notice, box.Panel1, {56, 88, 196, 16}},
        {box.Label1, box.Panel1, {16, 104, 276, 16}},
        {box.OKButton, &box, {128, 144, 65, 33}},
    };
    for (const auto& r : rows) {
        ASSERT_NE(r.w, nullptr);
        EXPECT_EQ(r.w->parentWidget(), r.parent) << r.w->objectName().toStdString();
        EXPECT_EQ(r.w->geometry(), r.at) << r.w->objectName().toStdString();
    }
    EXPECT_EQ(box.ProductName->text(), QStringLiteral("Korvane"));
    EXPECT_EQ(box.Version->text(), QStringLiteral("Version 1.00"));
    EXPECT_FALSE(box.Notice->text().isEmpty());
    EXPECT_FALSE(box.Label1->text().isEmpty());
    for (QLabel* l : {box.ProductName, box.Version, box.Notice, box.Label1}) {
        EXPECT_TRUE(l->font().bold());
        EXPECT_EQ(l->font().styleHint(), QFont::SansSerif);
        EXPECT_EQ(l->palette().color(QPalette::WindowText), QColor(Qt::black));
    }
    EXPECT_TRUE(box.ProgramIcon->hasScaledContents());
    EXPECT_FALSE(box.ProgramIcon->pixmap().isNull());
    EXPECT_EQ(box.OKButton->text(), QStringLiteral("OK"));
    EXPECT_FALSE(box.OKButton->icon().isNull());
}

TEST(AboutBox, NoticeNamesTheLicenceAndEveryLineFitsItsLabel) {
    QWidget main;
    TAboutBox box(&main);
    EXPECT_TRUE(box.Notice->text().contains(QStringLiteral("GPL-3.0-or-later")))
        << box.Notice->text().toStdString();
    for (QLabel* l : {box.ProductName, box.Version, box.Notice, box.Label1}) {
        // Text width depends on the font the machine supplies, so it is measured; Notice, for one,
        // has 196 pixels to fit in.
        const int needed = QFontMetrics(l->font()).horizontalAdvance(l->text());
        EXPECT_LE(needed, l->width())
            << l->objectName().toStdString() << ": " << l->text().toStdString();
    }
    // Saved for a look: the box as it is drawn.
    if (const char* shot = std::getenv("KORVANE_ABOUT_SCREENSHOT"))
        box.grab().save(QString::fromLocal8Bit(shot));
}

TEST(AboutBox, ShownCentredWithOKFocusedAndOKReturnsToTheMainWindow) {
    QWidget main;
    main.setWindowTitle(QStringLiteral("Korvane"));
    main.resize(438, 360);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    TAboutBox box(&main);
    box.hide();

    bool centred = false, focused = false, sawModal = false;
    // exec() blocks until the dialog ends, so the checks are queued beforehand and run inside its
    // event loop, leaving their results in the locals captured by reference.
    QTimer::singleShot(0, [&] {
        sawModal = QApplication::activeModalWidget() == &box;
        const QRect screen = main.screen()->availableGeometry();
        // The Manhattan length adds both offsets: a centre off by 1 across and 1 down passes, one
        // off by 2 and 1 does not.
        centred = (box.frameGeometry().center() - screen.center()).manhattanLength() <= 2;
        focused = QTest::qWaitFor([&] { return box.focusWidget() == box.OKButton; }, 5000);
        main.hide(); // OK shows the main window again
        QTest::mouseClick(box.OKButton, Qt::LeftButton);
    });
    const int result = box.exec();
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_TRUE(sawModal);
    EXPECT_TRUE(centred);
    EXPECT_TRUE(focused);
    EXPECT_FALSE(box.isVisible());
    // The main window was hidden just before the click, so this holds only if OK showed it again.
    EXPECT_TRUE(main.isVisible());
    // The window system grants activation in its own time, so this is polled for up to 5 seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return main.isActiveWindow(); }, 5000));
}

TEST(AboutBox, OKClickOutsideAModalShowingOnlyHides) {
    QWidget main;
    TAboutBox box(&main);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // With no exec() running, the handler itself has to hide the box and set the result; the main
    // window was never shown here, so its being visible afterwards is the handler's doing too.
    box.OKButtonClick();
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_TRUE(main.isVisible());
}

} // namespace
