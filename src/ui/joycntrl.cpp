// SPDX-License-Identifier: GPL-3.0-or-later
// Construction and layout of the main window's controls.
#include "joycntrl.h"

#include "definition_list.h"
#include "tags.h"
#include "ui/widgets/biswitch.h"
#include "ui/widgets/helpviewer.h"
#include "ui/widgets/icons.h"
#include "ui/widgets/radiogroup.h"
#include "ui/widgets/spinedit.h"
#include "ui/widgets/wheel_guard.h"
#include "workshop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QShortcut>
#include <QToolButton>

namespace {

// The window's geometry is laid out for a compact face (8 points at 96 dpi), whatever size the
// desktop's default font has.
constexpr int kFontPixels = 11;

// Works on a copy of the widget's current font, so the size in pixels is kept and only the weight
// changes.
QFont boldFont(const QWidget* w) {
    QFont f = w->font();
    f.setBold(true);
    return f;
}

// The face of the lists and the channel groups.
QFont plainSans() {
    QFont f(QStringLiteral("Sans Serif"));
    f.setStyleHint(QFont::SansSerif);
    f.setPixelSize(kFontPixels);
    // Setting the weight explicitly matters: a font attribute left unset is inherited from the
    // parent, and the group boxes around these controls are bold.
    f.setBold(false);
    return f;
}

// Gives a new control its object name and, as dynamic properties, its tag and help number, then
// returns it with its own type so that creation and naming fit in one expression. A zero is not
// stored, and tagOf() and helpContextOf() read a missing property as 0 again.
template <typename W> W* named(W* w, const char* name, int tag, int helpContext = 0) {
    w->setObjectName(QString::fromLatin1(name));
    if (tag != 0) w->setProperty("Tag", tag);
    if (helpContext != 0) w->setProperty("HelpContext", helpContext);
    return w;
}

QStringList channelItems() {
    QStringList items;
    for (int i = 1; i <= 16; ++i)
        items << QString::number(i);
    return items;
}

// Builds the sixteen channel buttons of one input. Item index and channel differ by one: index 0
// shows "1" and is named, for example, xChan_1, and index 15 shows "16" and is named xChan_16.
TRadioGroup* channelGroup(QWidget* parent, const QString& name, int tag) {
    auto* g = new TRadioGroup(channelItems(), 4, parent);
    named(g, name.toLatin1().constData(), tag, 3);
    g->setFont(plainSans());
    g->setToolTip(QStringLiteral("Channels"));
    for (int i = 0; i < g->count(); ++i) {
        g->button(i)->setObjectName(name + QLatin1Char('_') + QString::number(i + 1));
        g->button(i)->setToolTip(QStringLiteral("Channels"));
    }
    g->setItemIndex(0);
    return g;
}

// The list is created empty, so its current index is -1 until entries are added and one is
// selected.
QComboBox* definitionList(QWidget* parent, const char* name, int tag) {
    auto* l = named(new QComboBox(parent), name, tag, 2);
    l->setFont(plainSans());
    followPickedEntryErrors(l, QStringLiteral("Controllers"));
    return l;
}

// A bar with the eleven positions 0 to 10. Page step and single step are both 1, so a click beside
// the handle moves it as far as an arrow does. The caller gives the starting position: 5 for the
// center, the middle of the scale, and 10 for the range, its upper end.
QScrollBar* rangeBar(QWidget* parent, const char* name, int tag, int help, const char* hint,
                     int position) {
    auto* b = named(new QScrollBar(Qt::Horizontal, parent), name, tag, help);
    b->setRange(0, 10);
    b->setSingleStep(1);
    b->setPageStep(1);
    b->setFocusPolicy(Qt::StrongFocus); // in the tab order, like every value control
    b->setInvertedControls(false);      // Right and Page Down increase, as the bar is drawn
    b->setValue(position);
    b->setToolTip(QString::fromLatin1(hint));
    return b;
}

// A toggle speed button: stays down until clicked again, never takes the focus.
QToolButton* speedButton(QWidget* parent, const char* name, int tag, const char* hint,
                         KorvaneIcon icon) {
    auto* b = named(new QToolButton(parent), name, tag);
    b->setCheckable(true);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    b->setIcon(korvaneIcon(icon));
    b->setToolTip(QString::fromLatin1(hint));
    return b;
}

// Places the button in the right-hand column at a fixed x; only y varies. The column's buttons are
// 41 high and 48 apart (88, 136, 184, 232, 280), which leaves a gap of 7. The tag stays unset.
QPushButton* pictureButton(QWidget* parent, const char* name, int help, const char* hint,
                           KorvaneIcon icon, int y) {
    auto* b = named(new QPushButton(parent), name, 0, help);
    b->setIcon(korvaneIcon(icon));
    b->setIconSize(QSize(32, 32));
    b->setToolTip(QString::fromLatin1(hint));
    b->setGeometry(384, y, 41, 41);
    return b;
}

} // namespace

// Gives 0 for a null pointer as well as for a control without a tag, so 0 cannot identify a
// control.
int tagOf(const QObject* control) {
    return control ? control->property("Tag").toInt() : 0;
}

int helpContextOf(const QObject* control) {
    return control ? control->property("HelpContext").toInt() : 0;
}

// Finds the input whose control of the given role carries this tag, or null when there is none.
// The result points into rows_ and is not the caller's to delete.
const TJoyCntrl::DesignRow* TJoyCntrl::rowOfTag(int tag, int role) const {
    for (const DesignRow& row : rows_)
        if (tag == tags::of(row.input, static_cast<tags::Role>(role))) {
            // Every row has a channel group and a list, but only the axes have the other controls.
            // A button's tag with an axis role such as Pause therefore yields null, and a caller
            // who gets a row may use the pointer of the role it asked for.
            const bool axisRole = role != tags::Channel && role != tags::List;
            return axisRole && !isAxis(row.input) ? nullptr : &row;
        }
    return nullptr;
}

// The entries follow the order of rows_: horizontal, vertical, button 1, button 2. A list with
// nothing selected gives -1.
std::array<int, 4> TJoyCntrl::listSelections() const {
    std::array<int, 4> selected{};
    for (size_t i = 0; i < rows_.size(); ++i)
        selected[i] = rows_[i].list->currentIndex();
    return selected;
}

TJoyCntrl::TJoyCntrl(std::string iniFileName, QWidget* parent)
    : TJoyCntrl(Globals, std::move(iniFileName), parent) {}

// Builds the window in an order that later steps rely on: the groups fill the member pointers,
// rows_ copies them, and the tab order and handlers then use both. A control added here must exist
// before the step that refers to it.
TJoyCntrl::TJoyCntrl(KorvaneGlobals& records, std::string iniFileName, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      g_(records), iniOverride_(std::move(iniFileName)), helpContext_(&help::showContext) {
    setObjectName(QStringLiteral("JoyCntrl"));
    player_ = std::make_unique<Player>(g_, this);
    // Set before the groups are built, because boldFont() copies the font that a box has at that
    // moment.
    QFont base = font();
    base.setPixelSize(kFontPixels);
    setFont(base);
    setWindowTitle(QStringLiteral("Korvane"));
    setWindowIcon(korvaneIcon(KorvaneIcon::Program));
    setGeometry(242, 288, 438, 360);
    // The size is fixed because the controls sit at absolute coordinates and no layout would move
    // them.
    setFixedSize(438, 360);

    HControl =
        named(new QGroupBox(QStringLiteral("Horizontal Control"), this), "HControl", tags::kGroup);
    HControl->setGeometry(0, 0, 185, 177);
    buildAxisGroup(HControl, DesignInput::Horizontal, xRev, xPause, XControllers, xChan, XCenter,
                   XSens, QStringLiteral("x"), QStringLiteral("XControllers"));

    VControl =
        named(new QGroupBox(QStringLiteral("Vertical Control"), this), "VControl", tags::kGroup);
    VControl->setGeometry(192, 0, 185, 177);
    buildAxisGroup(VControl, DesignInput::Vertical, yRev, yPause, YControllers, YChan, YCenter,
                   YSens, QStringLiteral("y"), QStringLiteral("YControllers"));
    // The shared builder puts the check box at x 45; only the vertical group has it at 69. move()
    // keeps the size of 44 by 17.
    yRev->move(69, 20);

    Button1 = named(new QGroupBox(QStringLiteral("Button 1"), this), "Button1", tags::kGroup);
    Button1->setGeometry(0, 176, 185, 145);
    buildButtonGroup(Button1, DesignInput::Button1, b1Controllers, b1Chan, QStringLiteral("b1"));

    GroupBox1 = named(new QGroupBox(QStringLiteral("Button 2"), this), "GroupBox1", tags::kGroup);
    GroupBox1->setGeometry(192, 176, 185, 145);
    buildButtonGroup(GroupBox1, DesignInput::Button2, b2Controllers, b2Chan, QStringLiteral("b2"));

    OutPuts = named(new QComboBox(this), "OutPuts", tags::kOutPuts, 1);
    OutPuts->setGeometry(0, 328, 257, 27);
    OutPuts->setFont(plainSans());
    OutPuts->setToolTip(QStringLiteral("Output devices"));

    Resolution = named(new TSpinEdit(this), "Resolution", tags::kResolution, 7);
    Resolution->setGeometry(264, 328, 57, 26);
    // This value and the other starting values are set before connectHandlers() runs, so they do
    // not reach the handlers as if the user had changed them.
    Resolution->setValue(600);
    Resolution->setToolTip(QStringLiteral("Resolution"));

    Period = named(new TSpinEdit(this), "Period", tags::kPeriod, 8);
    Period->setGeometry(328, 328, 50, 26);
    Period->setMaxLength(4);
    Period->setValue(10);
    Period->setToolTip(QStringLiteral("Period"));

    // Gathers the controls by input so that later code can loop over them. The pointers are
    // copied, so this must follow the group builders. The buttons have null for the four axis
    // controls, which code going through the rows has to skip. listSelections() returns its values
    // in this order, so moving a row changes what each position means.
    rows_ = {{
        {DesignInput::Horizontal, XControllers, xChan, xRev, xPause, XCenter, XSens},
        {DesignInput::Vertical, YControllers, YChan, yRev, yPause, YCenter, YSens},
        {DesignInput::Button1, b1Controllers, b1Chan, nullptr, nullptr, nullptr, nullptr},
        {DesignInput::Button2, b2Controllers, b2Chan, nullptr, nullptr, nullptr, nullptr},
    }};

    // Must come before the tab order and the handlers, which use Start, Help, Panic and the other
    // controls made here.
    buildCommandColumn();
    setTabOrderAsDesigned();
    connectHandlers();

    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    f1->setContext(Qt::WindowShortcut);
    connect(f1, &QShortcut::activated, this, &TJoyCntrl::helpForFocus);
    workshop_ = new Workshop(*this);

    // Start comes first in the tab order, so the focus is put on the output list explicitly.
    OutPuts->setFocus(Qt::OtherFocusReason);
}

// Builds the controls of one axis and hands them back through the pointer references, which need
// no value beforehand. The lower-case prefix names the check box and the pause button, the
// upper-case one the two bars: "x" gives xRev and xPause, but XCenter and XSens. The list's name
// is passed in full.
void TJoyCntrl::buildAxisGroup(QGroupBox* box, DesignInput input, QCheckBox*& rev,
                               QToolButton*& pause, QComboBox*& list, TRadioGroup*& chan,
                               QScrollBar*& center, QScrollBar*& sens, const QString& prefix,
                               const QString& listName) {
    // Children inherit this bold face unless they set their own font, which is why the check box,
    // list and channels are given the plain one.
    box->setFont(boldFont(box));
    const QByteArray p = prefix.toLatin1();
    const QByteArray P = prefix.toUpper().toLatin1();

    // The joined name is a temporary that lasts only to the end of this statement; that is enough,
    // since named() copies it into a QString.
    rev = named(new QCheckBox(QStringLiteral("Rev"), box), (p + "Rev").constData(),
                tags::of(input, tags::Reverse), 6);
    rev->setGeometry(45, 20, 44, 17);
    rev->setFont(plainSans());
    rev->setToolTip(QStringLiteral("Reverse"));

    pause = speedButton(box, (p + "Pause").constData(), tags::of(input, tags::Pause), "Pause",
                        KorvaneIcon::Pause);
    pause->setGeometry(154, 17, 22, 22);

    list = definitionList(box, listName.toLatin1().constData(), tags::of(input, tags::List));
    list->setGeometry(8, 48, 169, 24);

    // The vertical group's channel list is YChan, the horizontal one xChan.
    chan = channelGroup(
        box, input == DesignInput::Horizontal ? QStringLiteral("xChan") : QStringLiteral("YChan"),
        tags::of(input, tags::Channel));
    // The rows are stacked without a layout: the list ends at 48 + 24 = 72, where the channels
    // begin, and these end at 152, just above the bars at 154. A change of one height means moving
    // what lies below it.
    chan->setGeometry(8, 72, 169, 80);

    center =
        rangeBar(box, (P + "Center").constData(), tags::of(input, tags::Center), 4, "Center", 5);
    center->setGeometry(8, 154, 81, 14);
    sens = rangeBar(box, (P + "Sens").constData(), tags::of(input, tags::Range), 5, "Range", 10);
    sens->setGeometry(96, 154, 81, 14);
}

// The smaller counterpart of buildAxisGroup() for inputs that have only a list and a channel.
// Prefix "b1" gives the names b1Controllers and b1Chan.
void TJoyCntrl::buildButtonGroup(QGroupBox* box, DesignInput input, QComboBox*& list,
                                 TRadioGroup*& chan, const QString& prefix) {
    box->setFont(boldFont(box));
    list = definitionList(box, (prefix + QStringLiteral("Controllers")).toLatin1().constData(),
                          tags::of(input, tags::List));
    list->setGeometry(8, 24, 169, 24);
    chan = channelGroup(box, prefix + QStringLiteral("Chan"), tags::of(input, tags::Channel));
    chan->setGeometry(8, 56, 169, 80);
}

void TJoyCntrl::buildCommandColumn() {
    Label1 = named(new QLabel(QStringLiteral("Start"), this), "Label1", 0);
    Label1->setGeometry(392, 0, 30, 16);
    Label1->setFont(boldFont(Label1));

    Start = named(new TBiSwitch(this), "Start", tags::kStart, 9);
    Start->setGeometry(392, 16, 30, 48);

    Label2 = named(new QLabel(QStringLiteral("Stop"), this), "Label2", 0);
    Label2->setGeometry(392, 64, 29, 16);
    Label2->setFont(boldFont(Label2));

    Help = pictureButton(this, "Help", 0, "About", KorvaneIcon::Help, 88);
    JoySetup = pictureButton(this, "JoySetup", tags::kJoySetup, "Joistick Setup",
                             KorvaneIcon::JoystickSetup, 136);
    OnTop = speedButton(this, "OnTop", 0, "On Top", KorvaneIcon::OnTop);
    // Replaces the hint that speedButton() has just set.
    OnTop->setToolTip(onTopHint());
    OnTop->setGeometry(384, 184, 41, 41);
    OnTop->setIconSize(QSize(32, 32));
    Panic = pictureButton(this, "Panic", tags::kPanic, "Panic", KorvaneIcon::Panic, 232);
    AboutButton = pictureButton(this, "AboutButton", 0, "About", KorvaneIcon::About, 280);

    Test = named(new QLabel(this), "Test", 0);
    Test->move(384, 320);
    Test1 = named(new QLabel(this), "Test1", 0);
    Test1->move(384, 336);
    for (QLabel* l : {Label1, Label2, Test, Test1})
        l->setFocusPolicy(Qt::NoFocus);
}

// Chains the controls in the order the Tab key is to visit them, with each channel button as a
// link of its own. The pause buttons and OnTop are left out because speedButton() gives them no
// focus.
void TJoyCntrl::setTabOrderAsDesigned() {
    QList<QWidget*> order{Start, OutPuts};
    auto addChannels = [&order](TRadioGroup* g) {
        for (int i = 0; i < g->count(); ++i)
            order << g->button(i);
    };
    addChannels(xChan);
    order << XCenter << XSens << xRev << XControllers;
    addChannels(YChan);
    order << YCenter << YSens << yRev << YControllers;
    addChannels(b1Chan);
    order << b1Controllers;
    addChannels(b2Chan);
    order << b2Controllers << Resolution << Period << AboutButton << JoySetup << Help << Panic;
    // Each call puts the second widget right behind the first, so the pairs have to run from front
    // to back: Start to OutPuts, then OutPuts to the first x channel, and so on.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Connects the controls to the handlers, going through rows_ for those that repeat per input. The
// lambdas copy the control's pointer, so they do not depend on the loop variable after the loop
// has moved on.
void TJoyCntrl::connectHandlers() {
    for (const DesignRow& row : rows_) {
        // activated: only a pick by the user, never a selection made from code.
        connect(row.list, &QComboBox::activated, this, [this, l = row.list] { setControllers(l); });
        // A wheel turn over a closed combo box would otherwise pick another entry and raise
        // activated like a deliberate choice.
        ignoreWheelWhileClosed(row.list);
        connect(row.channels, &TRadioGroup::Click, this,
                [this, g = row.channels] { SetChannel(g); });
        // The button rows hold null for the controls below, so they must not get past this line.
        if (!isAxis(row.input)) continue;
        // toggled is also raised when code changes the check box, unlike the signals used for the
        // lists and the pause button.
        connect(row.reverse, &QCheckBox::toggled, this, [this, c = row.reverse] { evReverse(c); });
        // clicked comes after the button has changed, so its checked state is already the new one;
        // setChecked() from code does not raise it.
        connect(row.pause, &QToolButton::clicked, this, [this, b = row.pause] { evPause(b); });
        // actionTriggered: every scroll by the user (arrows, page, drag, wheel, keys), none
        // from code; the slider position is already the new one.
        for (QScrollBar* bar : {row.center, row.range}) {
            connect(bar, &QScrollBar::actionTriggered, this,
                    [this, bar](int action) { evScrollBar(bar, action, bar->sliderPosition()); });
            // Letting go of the handle is reported separately, with SliderNoAction and the settled
            // value, so the handler can tell the end of a drag from the moves during it.
            connect(bar, &QScrollBar::sliderReleased, this, [this, bar] {
                evScrollBar(bar, QAbstractSlider::SliderNoAction, bar->value());
            });
        }
    }
    connect(OutPuts, &QComboBox::activated, this, &TJoyCntrl::OutPutsChange);
    ignoreWheelWhileClosed(OutPuts);
    for (TSpinEdit* s : {Resolution, Period})
        connect(s, &TSpinEdit::valueChanged, this, [this, s] { SpinChange(s); });
    connect(Start, &TBiSwitch::movedToStart, this, &TJoyCntrl::cmStart);
    connect(Start, &TBiSwitch::movedToStop, this, &TJoyCntrl::cmStart);
    connect(Help, &QPushButton::clicked, this, &TJoyCntrl::HelpClick);
    connect(JoySetup, &QPushButton::clicked, this, &TJoyCntrl::evSetJoy);
    connect(OnTop, &QToolButton::clicked, this, &TJoyCntrl::OnTopClick);
    connect(Panic, &QPushButton::clicked, this, &TJoyCntrl::PanicClick);
    connect(AboutButton, &QPushButton::clicked, this, &TJoyCntrl::AboutButtonClick);
}
