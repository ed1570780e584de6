// SPDX-License-Identifier: GPL-3.0-or-later
// A title-less group of radio buttons laid out in columns, with one selected index.
#pragma once

#include <QGroupBox>
#include <QStringList>
#include <QVector>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
public:
    TRadioGroup(const QStringList& items, int columns, QWidget* parent = nullptr);

    // -1 when nothing is selected.
    int itemIndex() const;
    // An index above the last item selects the last item; a negative one clears the selection.
    // Changing the selection, from code or by the user, raises Click.
    void setItemIndex(int index);

    int count() const { return buttons_.size(); }
    QRadioButton* button(int index) const { return buttons_.value(index); }

signals:
    void Click();

private:
    QButtonGroup* group_;
    QVector<QRadioButton*> buttons_;
};
