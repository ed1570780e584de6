// SPDX-License-Identifier: GPL-3.0-or-later
// A spin edit whose value changes only by its arrows: typing, backspace, cut and paste are
// refused. Range 10 to 1000 in steps of 10; a held arrow repeats after 400 ms every 100 ms.
#pragma once

#include <QSpinBox>

class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);
    void setMaxLength(int characters);

    // The delays of a held arrow, in milliseconds.
    static constexpr int RepeatDelay = 400;
    static constexpr int RepeatInterval = 100;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
};
