// SPDX-License-Identifier: GPL-3.0-or-later
// The About box.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;
class QWidget;

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // mainWindow is brought to the front when OK is clicked.
    explicit TAboutBox(QWidget* mainWindow);

    QWidget* Panel1;
    QLabel* ProgramIcon;
    QLabel* ProductName;
    QLabel* Version;
    QLabel* Notice;
    QLabel* Label1;
    QPushButton* OKButton;

public slots:
    void OKButtonClick();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QWidget* mainWindow_;
};
