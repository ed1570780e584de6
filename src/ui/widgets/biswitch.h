// The two-position start switch.
#pragma once

#include <QWidget>

class TBiSwitch : public QWidget {
    Q_OBJECT
public:
    explicit TBiSwitch(QWidget* parent = nullptr);

    // true is the stopped position, the initial one. Setting it from code raises no event.
    bool pOn() const { return pOn_; }
    void setPOn(bool on);

signals:
    // Raised once for each position change the user makes (mouse or keyboard).
    void movedToStop();  // pOn became true
    void movedToStart(); // pOn became false

private:
    bool pOn_ = true;
};
