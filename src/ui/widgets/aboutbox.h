// The About box.
#pragma once

#include <QDialog>

class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // mainWindow is brought to the front when OK is clicked.
    explicit TAboutBox(QWidget* mainWindow);

public slots:
    void OKButtonClick();

private:
    QWidget* mainWindow_;
};
