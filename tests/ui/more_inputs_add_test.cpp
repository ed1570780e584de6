// SPDX-License-Identifier: GPL-3.0-or-later
// More inputs with no joystick there: an input is added by kind and number, gets a record and a
// row that stays, and a section of its own at close only once it is set to something; a profile
// is left byte for byte when nothing was set.
#include "joycntrl_fixture.h"

#include "ui/add_input_bar.h"
#include "ui/more_inputs.h"
#include "ui/workshop.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

class MoreInputsAddTest : public JoyCntrlTest {
protected:
    QByteArray fileBytes() const {
        QFile f(iniPath_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    MoreInputsWindow& openMoreInputs() {
        TJoyCntrl& w = open();
        w.workshop()->showMoreInputs();
        MoreInputsWindow* more = w.workshop()->moreInputsWindow();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(more));
        return *more;
    }

    // As the user does it: the kind, the number typed, the direction, Add.
    static void add(MoreInputsWindow& more, const QString& kind, int number,
                    const QString& direction = {}) {
        AddInputBar& bar = *more.addBar();
        bar.kind->setCurrentIndex(bar.kind->findText(kind));
        bar.number->setValue(number);
        if (!direction.isEmpty())
            bar.direction->setCurrentIndex(bar.direction->findText(direction));
        QTest::mouseClick(bar.add, Qt::LeftButton);
    }

    static QStringList rowNames(const MoreInputsWindow& more) {
        QStringList out;
        for (const MoreInputsWindow::Row& r : more.rows())
            out << r.name->text();
        return out;
    }
};

TEST_F(MoreInputsAddTest, AnAddedInputIsSavedOnlyOnceItIsSet) {
    writeProfile(QStringLiteral("; by hand\r\n") + definitions());
    // The profile as a close leaves it when nothing was added.
    openMoreInputs();
    window_->close();
    window_.reset();
    resetGlobals();
    const QByteArray untouched = fileBytes();

    MoreInputsWindow& more = openMoreInputs();
    ASSERT_TRUE(more.rows().empty());
    ASSERT_TRUE(more.addBar()->isVisible());
    EXPECT_TRUE(more.headline().endsWith(QStringLiteral("Or add an input below to set it up now.")))
        << more.headline().toStdString();
    // Only the numbers a section can be kept for; the main window's two axes are not offered.
    EXPECT_EQ(more.addBar()->number->minimum(), 3);
    EXPECT_EQ(more.addBar()->number->maximum(), 64);
    EXPECT_FALSE(more.addBar()->direction->isVisible());

    add(more, QStringLiteral("Hat"), 2, QStringLiteral("left"));
    add(more, QStringLiteral("Axis"), 5);
    add(more, QStringLiteral("Button"), 12);
    EXPECT_EQ(rowNames(more), (QStringList{"Axis 5", "Button 12", "Hat 2 left"}));
    KorvaneGlobals& g = window_->records();
    ASSERT_NE(g.Extra.assignment(hatInput(1, HatDirection::Left)), nullptr);
    ASSERT_NE(g.Extra.axis(4), nullptr);
    EXPECT_EQ(more.headline(), QStringLiteral("No joystick is connected. These are the further "
                                              "inputs the profile has settings for and those "
                                              "added below."));

    // The rows stay as they are while the window looks for a joystick: a list the user opens
    // is not taken away from under the pointer.
    const QComboBox* hatList = more.row(hatInput(1, HatDirection::Left))->definition;
    more.refreshInputs();
    ASSERT_NE(more.row(hatInput(1, HatDirection::Left)), nullptr);
    EXPECT_EQ(more.row(hatInput(1, HatDirection::Left))->definition, hatList);

    // Nothing set: the close leaves the profile as it leaves it without them.
    window_->close();
    window_.reset();
    resetGlobals();
    EXPECT_EQ(fileBytes(), untouched);

    // Set to something: its own section, after everything that was there.
    MoreInputsWindow& again = openMoreInputs();
    add(again, QStringLiteral("Hat"), 2, QStringLiteral("left"));
    MoreInputsWindow::Row* hat = again.row(hatInput(1, HatDirection::Left));
    ASSERT_NE(hat, nullptr);
    hat->definition->setCurrentIndex(hat->definition->findText(QStringLiteral("Note")));
    hat->channel->setValue(3);
    window_->close();
    window_.reset();
    resetGlobals();
    EXPECT_EQ(fileBytes(), untouched + "[Hat2Left]\r\nControllerID=1\r\nChannel=3\r\n");

    // Read back, it is listed without a joystick as the profile's own.
    MoreInputsWindow& read = openMoreInputs();
    EXPECT_EQ(rowNames(read), (QStringList{"Hat 2 left"}));
    EXPECT_EQ(read.rows()[0].definition->currentText(), QStringLiteral("Note"));
}

} // namespace
