// SPDX-License-Identifier: GPL-3.0-or-later
// A main window on a profile of the test's own, with the help and the message boxes observed.
#pragma once

#include "core/records.h"
#include "ui/joycntrl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}

// Dismisses every message box the window shows, as a user pressing OK would, and keeps
// what each one said.
struct ShownBox {
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    bool modal = false;
    int buttonCount = 0;
    QWidget* owner = nullptr;
    QString more; // the informative text below the text
};

// The window has no hook for this: the dismisser looks for a box every few milliseconds, which
// also runs inside the box's own event loop.
class BoxDismisser : public QObject {
public:
    explicit BoxDismisser(TJoyCntrl* window) : window_(window) {
        timer_.setInterval(2);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { dismiss(); });
        timer_.start();
    }
    std::vector<ShownBox> boxes;
    // The button a box that has it is answered with; any other box is accepted, as OK is.
    QMessageBox::StandardButton reply = QMessageBox::NoButton;

private:
    void dismiss() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || handled_.contains(box)) return;
        handled_.append(box);
        boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->isModal(),
                         static_cast<int>(box->buttons().size()), box->parentWidget(),
                         box->informativeText()});
        if (QAbstractButton* b = reply != QMessageBox::NoButton ? box->button(reply) : nullptr)
            b->click();
        else
            box->accept();
    }
    TJoyCntrl* window_;
    QTimer timer_;
    QList<QPointer<QMessageBox>> handled_;
};

// Closes the next modal dialog (About box) as soon as it is up.
inline void closeNextModal(int tries = 0) {
    if (QWidget* m = QApplication::activeModalWidget()) {
        m->close();
    } else if (tries < 500) {
        QTimer::singleShot(10, [tries] { closeNextModal(tries + 1); });
    }
}

class JoyCntrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetGlobals();
        ASSERT_TRUE(dir_.isValid());
        iniPath_ = dir_.filePath(QStringLiteral("korvane.ini"));
    }
    void TearDown() override {
        window_.reset();
        resetGlobals();
    }

    void writeProfile(const QString& text) {
        QFile f(iniPath_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    // Two sliders and two buttons: enough to see selections, and an index past the end.
    static QString definitions() {
        return QStringLiteral("[Controllers]\r\n"
                              "1=SLIDER Modulation B 0 T 127 176 1 L\r\n"
                              "2=BUTTON Sustain B 0 T 127 176 64 L\r\n"
                              "3=SLIDER PitchBend B 0 T 16383 224 L H\r\n"
                              "4=BUTTON Note B 128 T 144 0 60 100\r\n");
    }

    // Creates and shows the window; showing it runs Init.
    TJoyCntrl& open(std::string iniPath = {}) {
        window_ = std::make_unique<TJoyCntrl>(iniPath.empty() ? iniPath_.toStdString() : iniPath);
        boxes_ = std::make_unique<BoxDismisser>(window_.get());
        window_->setHelpContextHandler(
            [this](QWidget*, int context) { helpContexts_.push_back(context); });
        window_->show();
        return *window_;
    }

    // The profile as (section, key, value) lines in file order.
    std::vector<std::vector<QString>> savedEntries() const {
        std::vector<std::vector<QString>> out;
        QFile f(iniPath_);
        if (!f.open(QIODevice::ReadOnly)) return out;
        QString section;
        for (const QByteArray& raw : f.readAll().split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1Char('['))) {
                section = line.mid(1, line.size() - 2);
            } else if (const int eq = line.indexOf(QLatin1Char('=')); eq > 0) {
                out.push_back({section, line.left(eq), line.mid(eq + 1)});
            }
        }
        return out;
    }

    QString valueOf(const QString& section, const QString& key) const {
        for (const auto& e : savedEntries())
            if (e[0] == section && e[1] == key) return e[2];
        return {};
    }

    QTemporaryDir dir_;
    QString iniPath_;
    std::unique_ptr<TJoyCntrl> window_;
    std::unique_ptr<BoxDismisser> boxes_;
    std::vector<int> helpContexts_;
};
