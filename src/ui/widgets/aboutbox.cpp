// SPDX-License-Identifier: GPL-3.0-or-later
// The About box: the program's icon, name, version, notice and contact, and an OK button.
#include "ui/widgets/aboutbox.h"

#include "ui/widgets/fit_on_screen.h"
#include "ui/widgets/icons.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <qdrawutil.h>

namespace {

// A panel with a lowered outer and a raised inner bevel.
class BevelPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QRect r = rect();
        qDrawShadePanel(&p, r, palette(), true, 1);                         // outer, lowered
        qDrawShadePanel(&p, r.adjusted(1, 1, -1, -1), palette(), false, 1); // inner, raised
    }
};

QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& at) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setBold(true);
    f.setPointSize(9);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    l->setPalette(pal);
    l->setGeometry(at);
    return l;
}

// The OK kind's picture: a green tick.
QIcon okPicture() {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 140, 40), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath tick;
    tick.moveTo(2.5, 8.5);
    tick.lineTo(6.5, 12.5);
    tick.lineTo(13.5, 3.5);
    p.drawPath(tick);
    return QIcon(pm);
}

} // namespace

TAboutBox::TAboutBox(QWidget* mainWindow)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      mainWindow_(mainWindow) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(tr("About"));
    setModal(true);
    setFixedSize(328, 184);
    setSizeGripEnabled(false);

    Panel1 = new BevelPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(8, 0, 311, 135);

    ProgramIcon = new QLabel(Panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(8, 8, 73, 71);
    ProgramIcon->setScaledContents(true);
    ProgramIcon->setPixmap(korvaneIcon(KorvaneIcon::Program).pixmap(64, 64));

    ProductName = label(Panel1, "ProductName", QStringLiteral("Korvane"), {96, 24, 183, 16});
    Version = label(Panel1, "Version", QStringLiteral("Version 1.00"), {136, 48, 86, 16});
    Notice = label(Panel1, "Notice", tr("Licence: GPL-3.0-or-later"), {56, 88, 196, 16});
    Label1 = label(Panel1, "Label1", tr("Korvane team, korvane@example.org"), {16, 104, 276, 16});

    OKButton = new QPushButton(okPicture(), tr("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(128, 144, 65, 33);
    OKButton->setDefault(true);
    OKButton->setAutoDefault(true);
    OKButton->setFocus();
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
    fitOnScreen(this);
}

void TAboutBox::showEvent(QShowEvent* e) {
    // Centred on the screen of the main window (or the primary one).
    QScreen* screen = mainWindow_ && mainWindow_->screen() ? mainWindow_->screen()
                                                           : QGuiApplication::primaryScreen();
    if (screen) {
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    OKButton->setFocus();
    QDialog::showEvent(e);
}

void TAboutBox::OKButtonClick() {
    // Hides the box and ends a modal showing with the OK result, then the main window comes
    // to the front.
    done(QDialog::Accepted);
    if (mainWindow_) {
        mainWindow_->show();
        mainWindow_->raise();
        mainWindow_->activateWindow();
    }
}
