// SPDX-License-Identifier: GPL-3.0-or-later
#include "more_inputs.h"

#include "add_input_bar.h"
#include "dead_zone_box.h"
#include "devices/joystick/joystick_service.h"
#include "joycntrl.h"
#include "learn_button.h"
#include "more_inputs_pad.h"
#include "ui/widgets/wheel_guard.h"
#include "workshop.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// Shows each further input as a row of widgets and keeps the rows, the input records and the live
// values in step. refreshInputs() runs on showing and then once a second; when the joystick or the
// list differs, build() throws the old rows away and makes new ones, and connectRow() then wires
// their widgets so that an edit goes straight into the input's record. Live values take the
// opposite way: axesMoved() and inputChanged() only park them in the row, and flushValues() paints
// them when a short timer fires. Rows are found by input through one index per kind, which holds
// only until the next build().
constexpr int kRefreshMs = 30;
constexpr int kWatchMs = 1000;

QString noneItem() {
    return QStringLiteral("(none)");
}

// The input names are not compared: a joystick with the same device name and the same counts
// passes as the same one, so its rows stay and an open list is not closed.
bool sameJoystick(const JoystickInputs& a, const JoystickInputs& b) {
    return a.present == b.present && a.device == b.device && a.axes == b.axes &&
           a.buttons == b.buttons && a.hats == b.hats && a.gameController == b.gameController;
}

// Compares a record with a fresh one, so records that ensureRecord() made merely because a row was
// listed do not count as set. Stop is left out because it follows the running state and is no
// setting. Paused comes as an argument since it lives beside the assignment in an axis, and
// buttons and hats have none.
bool changedFromNew(const TAssignment& a, bool paused) {
    const TAssignment n = extraAssignmentDefaults();
    return a.ControllerID != n.ControllerID || a.Channel != n.Channel || a.Center != n.Center ||
           a.Sens != n.Sens || a.Reverse != n.Reverse || paused;
}

// The further inputs the profile set, when no joystick is there to list its own.
std::vector<JoystickInputInfo> savedInputs(const KorvaneGlobals& g) {
    std::vector<JoystickInputInfo> out;
    for (size_t i = 0; i < g.Extra.Axes.size(); ++i)
        if (changedFromNew(g.Extra.Axes[i].A, g.Extra.Axes[i].Paused) ||
            g.Extra.Axes[i].Zone.Percent != 0) {
            // Index 0 of the records is the first input after the main window's, so the joystick's
            // own number is the index plus kFirstExtraAxis.
            const JoyInput in = axisInput(kFirstExtraAxis + static_cast<int>(i));
            out.push_back({in, genericInputName(in)});
        }
    for (size_t i = 0; i < g.Extra.Buttons.size(); ++i)
        if (changedFromNew(g.Extra.Buttons[i], false)) {
            const JoyInput in = buttonInput(kFirstExtraButton + static_cast<int>(i));
            out.push_back({in, genericInputName(in)});
        }
    for (size_t i = 0; i < g.Extra.Hats.size(); ++i)
        if (changedFromNew(g.Extra.Hats[i], false)) {
            // No offset here, unlike axes and buttons: the main window sets no hats, so index and
            // number are the same.
            const JoyInput in{JoyInputKind::Hat, static_cast<uint16_t>(i)};
            out.push_back({in, genericInputName(in)});
        }
    return out;
}

// The value is set before anything is connected, so making the bar writes nothing to the record.
// The bar clamps to 0 to 10. The page step of 1 makes a click beside the handle move one step,
// where Qt's default of 10 would jump from end to end.
QScrollBar* settingBar(QWidget* parent, const QString& hint, int value) {
    auto* b = new QScrollBar(Qt::Horizontal, parent);
    b->setRange(0, 10);
    b->setPageStep(1);
    b->setValue(value);
    b->setMinimumWidth(90);
    b->setToolTip(hint);
    return b;
}

} // namespace

// Makes only what lasts as long as the window: the headline, the check box, the timers and the add
// bar. The rows come with the first showEvent(), since they need the joystick's state. The main
// window is the parent, so it destroys this one, while Qt::Window keeps it a window of its own.
MoreInputsWindow::MoreInputsWindow(Workshop& workshop)
    : QWidget(&workshop.window(), Qt::Window), workshop_(workshop), refresh_(new QTimer(this)),
      watch_(new QTimer(this)) {
    setObjectName(QStringLiteral("MoreInputs"));
    setWindowTitle(QStringLiteral("Korvane More Inputs"));

    headline_ = new QLabel(this);
    headline_->setObjectName(QStringLiteral("moreInputsHeadline"));
    headline_->setWordWrap(true);
    // Room for its sentences in a window that has no rows to widen it.
    headline_->setMinimumWidth(headline_->fontMetrics().averageCharWidth() * 48);
    fine_ = new QCheckBox(QStringLiteral("Fine mapping (every value of a slider's range)"), this);
    fine_->setObjectName(QStringLiteral("fineMapping"));
    fine_->setToolTip(QStringLiteral("For every axis, the main window's two included. Off: the "
                                     "classic stepped mapping."));
    // Also fires when showEvent() changes the box to match the records; it then writes back the
    // mode it was read from.
    connect(fine_, &QCheckBox::toggled, this, [this](bool on) {
        workshop_.window().records().Mapping = on ? AxisMapping::Fine : AxisMapping::Classic;
        emit workshop_.mappingChanged();
    });

    transposition_ = new QLabel(this);
    transposition_->setObjectName(QStringLiteral("transposition"));
    transposition_->setToolTip(QStringLiteral("How far the notes of buttons and pads are moved; "
                                              "back to 0 at Stop and Panic"));
    // The signal tells only of later changes, so the current transposition is put in by hand
    // first.
    showTransposition(workshop.window().player().transposition());
    connect(&workshop, &Workshop::transpositionChanged, this, &MoreInputsWindow::showTransposition);

    // The main window's four are set there: only the inputs listed here are learned.
    learn = new LearnButton(
        this, workshop_.window().player(), [](JoyInput in) { return !isDesignInput(in); },
        [this](JoyInput in) { selectRow(in); });

    auto* top = new QHBoxLayout;
    top->addWidget(headline_, 1);
    top->addWidget(transposition_);
    top->addWidget(learn);
    top->addWidget(fine_);
    designZones_ = new DesignDeadZones(this, workshop_.window().records());
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(designZones_);
    // Layout items so far are the top line at 0, the dead zones at 1 and this stretch at 2.
    // build() inserts the rows at 2, which pushes the stretch below them; an item added above here
    // must move that number too.
    layout->addStretch(1);
    add_ = new AddInputBar(this);
    layout->addWidget(add_);
    connect(add_, &AddInputBar::added, this, &MoreInputsWindow::addInput);

    // Single shot, started by the first value that waits: a burst of messages within 30 ms costs
    // one repaint, and nothing ticks while the inputs rest.
    refresh_->setSingleShot(true);
    refresh_->setInterval(kRefreshMs);
    connect(refresh_, &QTimer::timeout, this, &MoreInputsWindow::flushValues);
    watch_->setInterval(kWatchMs);
    connect(watch_, &QTimer::timeout, this, &MoreInputsWindow::refreshInputs);
    connect(&workshop, &Workshop::definitionsReloaded, this, &MoreInputsWindow::fillDefinitions);
    // The workshop's actions are shared with this window, so that their shortcuts also work while
    // it has the focus.
    addAction(workshop.definitionsAction);
    addAction(workshop.monitorAction);
}

QString MoreInputsWindow::headline() const {
    return headline_->text();
}

// The mapping and the main axes' dead zones may have changed while the window was hidden, so they
// are read again each time. The rows are brought up to date before the watch starts, or the window
// could show an old list for its first second.
void MoreInputsWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    fine_->setChecked(workshop_.window().records().Mapping == AxisMapping::Fine);
    designZones_->refresh();
    refreshInputs();
    watch_->start();
}

// Only the watch for another joystick ends here. The rows stay built, and showing the window again
// reuses them if the joystick is still the same.
void MoreInputsWindow::hideEvent(QHideEvent* e) {
    watch_->stop();
    QWidget::hideEvent(e);
}

// Rebuilds only when it has to, because build() destroys every row widget, and with it the focus
// and any open list. The same joystick still there means no work; a different one, or the first
// call, builds at once; with none there, the list of inputs decides.
void MoreInputsWindow::refreshInputs() {
    JoystickInputs now = joystickInputs();
    if (built_ && sameJoystick(now, shownInputs_)) {
        if (now.present) return;
        // Without a joystick the rows are built again only when another input is to be listed,
        // so that a list the user has open stays.
        const std::vector<JoystickInputInfo> listed = inputsWithoutPad();
        // Comparing place by place is enough, since the rows were built from the same sorted list.
        // If rows stand for axes 3 and 5 and axis 4 now has settings too, the sizes 3 and 2 differ
        // and the rows are built again.
        bool same = listed.size() == rows_.size();
        for (size_t i = 0; same && i < listed.size(); ++i)
            same = listed[i].input == rows_[i].input;
        if (same) return;
    }
    build(now);
}

// Adds the inputs that have settings to listed_, without duplicates, and returns the whole list.
// It changes listed_ even when called just to compare; entries leave only when build() finds a
// joystick. So a row whose settings go back to those of a new record does not vanish under the
// user's hand.
std::vector<JoystickInputInfo> MoreInputsWindow::inputsWithoutPad() {
    for (const JoystickInputInfo& i : savedInputs(workshop_.window().records()))
        if (std::find(listed_.begin(), listed_.end(), i.input) == listed_.end())
            listed_.push_back(i.input);
    // Ordered by kind first, then by number, so an input added late still lands among its own
    // kind. refreshInputs() relies on this fixed order.
    std::sort(listed_.begin(), listed_.end(), [](JoyInput a, JoyInput b) {
        return std::pair(a.kind, a.number) < std::pair(b.kind, b.number);
    });
    std::vector<JoystickInputInfo> out;
    for (const JoyInput& input : listed_)
        out.push_back({input, genericInputName(input)});
    return out;
}

// Does nothing while a joystick lists its own inputs, or for one of the main window's. An input
// listed already gets no second row, but its definition list still takes the keyboard.
void MoreInputsWindow::addInput(JoyInput input) {
    if (shownInputs_.present || isDesignInput(input)) return;
    if (std::find(listed_.begin(), listed_.end(), input) == listed_.end()) listed_.push_back(input);
    // The argument is the member that build() assigns to, so that assignment leaves it as it was;
    // only the rows change.
    build(shownInputs_);
    if (Row* r = row(input)) r->definition->setFocus();
}

// Makes the record first, so that callers can use the pointer without a null check for any further
// input. Ask again for each change instead of storing it, as the slots here do: records are added
// while the window lives.
TAssignment* MoreInputsWindow::record(JoyInput input) {
    workshop_.window().player().ensureRecord(input);
    return workshop_.window().records().Extra.assignment(input);
}

// Replaces all rows in a fixed order: forget the old ones, choose the inputs, make their records,
// create the widgets, connect them, then fill the definition lists. Creating rows before their
// records exist would break addAxisRow(), which dereferences the axis record.
void MoreInputsWindow::build(const JoystickInputs& inputs) {
    shownInputs_ = inputs;
    built_ = true;
    // The rows hold plain pointers to widgets owned by body_, so they and the indexes go before
    // body_ does. The learned row's mark goes with them.
    rows_.clear();
    selected_.reset();
    axisRow_.clear();
    buttonRow_.clear();
    hatRow_.clear();
    // Deletes the old row widgets and, with them, their connections, so no slot that captured an
    // old row index can run later. This is immediate, so build() must not be called from a signal
    // of a widget inside body_; the add bar, which leads here, sits outside it. On the first build
    // the pointer is null and nothing happens.
    delete body_;
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("moreInputsRows"));
    static_cast<QVBoxLayout*>(layout())->insertWidget(2, body_);

    std::vector<JoystickInputInfo> shown;
    if (inputs.present) {
        for (const JoystickInputInfo& i : inputs.inputs)
            if (!isDesignInput(i.input)) shown.push_back(i);
        const auto count = [](int n, const char* one, const char* many) {
            return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
        };
        // All five values go in with one arg() call, which replaces the markers in a single pass:
        // a device name that itself contains a percent sign and a digit is left as it is. The
        // counts are the joystick's own, not the number of rows below.
        headline_->setText(
            QStringLiteral("%1%2: %3, %4, %5. Axes 1–2 and buttons 1–2 are set in "
                           "the main window.")
                .arg(QString::fromStdString(inputs.device),
                     inputs.gameController ? QStringLiteral(" (game controller)") : QString(),
                     count(inputs.axes, "axis", "axes"), count(inputs.buttons, "button", "buttons"),
                     count(inputs.hats, "hat", "hats")));
    } else {
        shown = inputsWithoutPad();
        headline_->setText(
            shown.empty()
                ? QStringLiteral("No joystick is connected. Plug one in: its further axes, "
                                 "buttons and hat directions are listed here. Or add an input "
                                 "below to set it up now.")
                : QStringLiteral("No joystick is connected. These are the further inputs the "
                                 "profile has settings for and those added below."));
    }
    add_->setVisible(!inputs.present);
    if (inputs.present) listed_.clear(); // the joystick lists its own

    // Records for every input listed: growing them now, between events, is safe; while running,
    // a new axis record takes the stop state of the others.
    for (const JoystickInputInfo& i : shown)
        workshop_.window().player().ensureRecord(i.input);

    auto* outer = new QVBoxLayout(body_);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* axes = new QGroupBox(QStringLiteral("Axes"), body_);
    auto* axisGrid = new QGridLayout(axes);
    axisGrid->setVerticalSpacing(2);
    auto* buttons = new QGroupBox(QStringLiteral("Buttons and hat directions"), body_);
    auto* buttonGrid = new QGridLayout(buttons);
    buttonGrid->setVerticalSpacing(2);
    buttonGrid->setHorizontalSpacing(8);

    // The heads must stay in the order of the cells in addAxisRow(): these ten are columns 0 to 9,
    // and the pad heads follow from column 10. The empty one stands over the Pause button, which
    // carries its own text.
    QStringList axisHeads = {
        QStringLiteral("Input"),      QStringLiteral("Position"), QStringLiteral("Value"),
        QStringLiteral("Definition"), QStringLiteral("Channel"),  QStringLiteral("Reverse"),
        QStringLiteral("Center"),     QStringLiteral("Range"),    QString(),
        QStringLiteral("Dead zone")};
    axisHeads += padHeads();
    for (int c = 0; c < axisHeads.size(); ++c)
        axisGrid->addWidget(new QLabel(axisHeads[c], axes), 0, c);
    int axisCount = 0, buttonCount = 0;
    for (const JoystickInputInfo& i : shown)
        (i.input.kind == JoyInputKind::Axis ? axisCount : buttonCount)++;
    // Buttons and hat directions share two halves side by side, the left one taking the odd row: 7
    // of them give 4 on the left and 3 on the right.
    const int perColumn = (buttonCount + 1) / 2;
    const QStringList buttonHeads = {QStringLiteral("Input"), QStringLiteral("Value"),
                                     QStringLiteral("Definition"), QStringLiteral("Channel")};
    // Each half takes five grid columns, four for cells and one for the gap: the left uses 0 to 3,
    // the right 5 to 8, and column 4 is the space between. With a single button there is no right
    // half and no heads for it.
    for (int half = 0; half < (buttonCount > 1 ? 2 : 1); ++half)
        for (int c = 0; c < buttonHeads.size(); ++c)
            buttonGrid->addWidget(new QLabel(buttonHeads[c], buttons), 0, half * 5 + c);
    if (buttonCount > 1) buttonGrid->setColumnMinimumWidth(4, 16);

    int axisLine = 0, buttonIndex = 0;
    rows_.reserve(shown.size());
    for (const JoystickInputInfo& i : shown) {
        if (i.input.kind == JoyInputKind::Axis) {
            addAxisRow(axisGrid, ++axisLine, i);
        } else {
            const int column = buttonIndex / std::max(perColumn, 1);
            addButtonRow(buttonGrid, 1 + buttonIndex % std::max(perColumn, 1), column, i);
            ++buttonIndex;
        }
        std::vector<int>& index = rowIndex(i.input.kind);
        // Grows the index up to this number and marks the gaps with -1. If the first axis listed
        // is number 3, the index becomes -1, -1, -1 and then its row.
        if (index.size() <= i.input.number) index.resize(i.input.number + 1u, -1);
        index[i.input.number] = static_cast<int>(rows_.size() - 1);
    }
    // Connected only now that the widgets hold the records' values; connected earlier, setting
    // those values would have run the slots and written to the records.
    for (size_t r = 0; r < rows_.size(); ++r) {
        connectRow(r);
        // Without a joystick nothing moves them.
        if (rows_[r].position && !inputs.present) rows_[r].position->setVisible(false);
    }
    fillDefinitions();

    // A box without rows is deleted, as it is already a child of body_ and would otherwise show
    // outside the layout.
    if (axisCount > 0)
        outer->addWidget(axes);
    else
        delete axes;
    if (buttonCount > 0)
        outer->addWidget(buttons);
    else
        delete buttons;
    adjustSize();
}

// Makes the cells common to all kinds and leaves the axis pointers null, which other methods test
// or avoid by kind. The definition list stays empty until build() calls fillDefinitions(). The row
// can be copied freely, since the widgets belong to the box.
MoreInputsWindow::Row MoreInputsWindow::newRow(QWidget* box, const JoystickInputInfo& info,
                                               const QString& value, int valueWidth) {
    Row r;
    r.input = info.input;
    r.name = new QLabel(QString::fromStdString(info.name), box);
    r.value = new QLabel(value, box);
    r.value->setMinimumWidth(valueWidth);
    r.definition = new QComboBox(box);
    r.definition->setMinimumWidth(150);
    r.channel = new QSpinBox(box);
    r.channel->setRange(1, 16);
    // Records count channels from 0 and the box from 1: a stored 9 is shown as 10, and the slot in
    // connectRow() takes the 1 off again.
    r.channel->setValue(record(info.input)->Channel + 1);
    return r;
}

void MoreInputsWindow::addAxisRow(QGridLayout* grid, int line, const JoystickInputInfo& info) {
    QWidget* box = grid->parentWidget();
    const TAssignment& a = *record(info.input);
    const ExtraAxis& axis = *workshop_.window().records().Extra.axis(info.input.number);
    Row r = newRow(box, info, QStringLiteral("–"), 44);
    r.position = new QProgressBar(box);
    r.position->setRange(0, 65535);
    // The middle of the range stands in until the axis first moves.
    r.position->setValue(32768);
    r.position->setTextVisible(false);
    r.position->setFixedSize(80, 12);
    r.reverse = new QCheckBox(box);
    r.reverse->setChecked(a.Reverse);
    r.centre = settingBar(box, QStringLiteral("Center"), a.Center);
    r.range = settingBar(box, QStringLiteral("Range"), a.Sens);
    r.pause = new QToolButton(box);
    r.pause->setText(QStringLiteral("Pause"));
    r.pause->setCheckable(true);
    r.pause->setChecked(axis.Paused);
    r.deadZone = newDeadZoneBox(box, workshop_.window().records(), info.input.number);
    QWidget* cells[] = {r.name,    r.position, r.value, r.definition, r.channel,
                        r.reverse, r.centre,   r.range, r.pause,      r.deadZone};
    for (int c = 0; c < 10; ++c)
        grid->addWidget(cells[c], line, c, c == 1 ? Qt::AlignVCenter : Qt::Alignment());
    // Must come after the dead zone box is made: it ends in showPadCells(), which disables that
    // box when the axis is played as a pad.
    addPadCells(grid, line, 10, r);
    rows_.push_back(r);
}

void MoreInputsWindow::addButtonRow(QGridLayout* grid, int line, int column,
                                    const JoystickInputInfo& info) {
    const Row r = newRow(grid->parentWidget(), info, QStringLiteral("Off"), 28);
    QWidget* cells[] = {r.name, r.value, r.definition, r.channel};
    for (int c = 0; c < 4; ++c)
        grid->addWidget(cells[c], line, column * 5 + c);
    rows_.push_back(r);
}

// The slots capture the input, not the row or its record, and fetch the record on each change. The
// reference to the row serves only while connecting.
void MoreInputsWindow::connectRow(size_t index) {
    Row& r = rows_[index];
    const JoyInput input = r.input;
    ignoreWheelWhileClosed(r.definition);
    connect(r.definition, &QComboBox::currentIndexChanged, this, [this, input](int item) {
        record(input); // made if need be
        KorvaneGlobals& g = workshop_.window().records();
        const bool axis = input.kind == JoyInputKind::Axis;
        // Tells which names the list holds: an axis picks from the sliders unless it is played as
        // a pad, which plays a button definition. fillDefinition() chooses the same way, and the
        // two must agree or an item would stand for another definition.
        const bool slider = axis && !g.Extra.axis(input.number)->Pad.Enabled;
        const DefinitionNames& names = workshop_.window().player().names();
        // Item 0 is "(none)"; after the definitions a button's list has the transposing codes.
        const uint8_t id = controllerIdOfItem(
            item, static_cast<int>(slider ? names.sliders.size() : names.buttons.size()), !axis);
        assignExtraDefinition(g, input, id);
    });
    connect(r.channel, &QSpinBox::valueChanged, this,
            [this, input](int v) { record(input)->Channel = static_cast<uint8_t>(v - 1); });
    // The widgets below exist only in axis rows and are null in the others.
    if (input.kind != JoyInputKind::Axis) return;
    connect(r.reverse, &QCheckBox::toggled, this,
            [this, input](bool on) { record(input)->Reverse = on; });
    connect(r.centre, &QScrollBar::valueChanged, this,
            [this, input](int v) { record(input)->Center = static_cast<uint8_t>(v); });
    connect(r.range, &QScrollBar::valueChanged, this,
            [this, input](int v) { record(input)->Sens = static_cast<uint8_t>(v); });
    connect(r.pause, &QToolButton::toggled, this, [this, input](bool on) {
        workshop_.window().player().ensureRecord(input);
        ExtraAxis* axis = workshop_.window().records().Extra.axis(input.number);
        axis->Paused = on;
        // The stop state depends on both the pause and whether the main window is running, so it
        // is worked out anew here; otherwise pausing would act only at the next start or stop.
        axis->A.Stop = axisStopped(on, workshop_.window().Running());
    });
    connectPad(index);
}

void MoreInputsWindow::fillDefinitions() {
    for (Row& r : rows_)
        fillDefinition(r);
}

// Fills the list from the current names and picks the record's definition again. If a reload left
// fewer names and the id no longer fits, the list shows "(none)" while the record keeps its id.
void MoreInputsWindow::fillDefinition(Row& r) {
    const DefinitionNames& all = workshop_.window().player().names();
    const bool axis = r.input.kind == JoyInputKind::Axis;
    const bool slider =
        axis && !workshop_.window().records().Extra.axis(r.input.number)->Pad.Enabled;
    const std::vector<std::string>& names = slider ? all.sliders : all.buttons;
    const TAssignment* a = record(r.input);
    // Clearing the list and adding its first item both change the current index; without the
    // blocker the slot would take that for a pick and write "(none)" into the record.
    const QSignalBlocker quiet(r.definition); // filling is not a pick
    r.definition->clear();
    r.definition->addItem(noneItem());
    for (const std::string& name : names)
        r.definition->addItem(QString::fromStdString(name));
    if (!axis) addTransposeItems(r.definition);
    r.definition->setCurrentIndex(
        itemOfControllerId(a->ControllerID, static_cast<int>(names.size()), !axis));
}

std::vector<int>& MoreInputsWindow::rowIndex(JoyInputKind kind) {
    return kind == JoyInputKind::Axis     ? axisRow_
           : kind == JoyInputKind::Button ? buttonRow_
                                          : hatRow_;
}

// Null for a number beyond the index and for a gap marked -1. The pointer is good until the next
// build().
MoreInputsWindow::Row* MoreInputsWindow::row(JoyInput input) {
    const std::vector<int>& index = rowIndex(input.kind);
    if (input.number >= index.size() || index[input.number] < 0) return nullptr;
    return &rows_[static_cast<size_t>(index[input.number])];
}

// The two spans run in parallel: shown[i] is the value for moved[i]. Where it is missing or empty,
// the bar still moves but the number stays. Axes without a row are skipped, and of several values
// before a refresh the last one counts.
void MoreInputsWindow::axesMoved(std::span<const AxisPosition> moved,
                                 std::span<const std::optional<int16_t>> shown) {
    for (size_t i = 0; i < moved.size(); ++i) {
        Row* r = row(axisInput(moved[i].axis));
        if (!r) continue;
        r->pendingPosition = moved[i].position;
        if (i < shown.size() && shown[i]) r->pendingValue = *shown[i];
    }
    markPending();
}

void MoreInputsWindow::inputChanged(JoyInput input, bool down) {
    if (Row* r = row(input)) r->pendingValue = down ? 1 : 0;
    markPending();
}

void MoreInputsWindow::markPending() {
    // A running timer is not started again, or a steady stream of messages would keep pushing the
    // refresh back and nothing would be shown while the stick moves.
    if (!refresh_->isActive()) refresh_->start();
}

// Paints the waiting values and clears them, so the next call touches only rows that got new ones.
void MoreInputsWindow::flushValues() {
    for (Row& r : rows_) {
        if (r.pendingPosition && r.position) r.position->setValue(*r.pendingPosition);
        if (r.pendingValue) {
            // The same number reads differently by kind: 0 is "Off" for a pad and a button but "0"
            // for a slider axis; 96 on either sort of axis is "96", and 1 on a button is "On".
            const bool pad = r.pad && r.pad->isChecked();
            const QString text = pad && *r.pendingValue == 0 ? QStringLiteral("Off")
                                 : r.input.kind == JoyInputKind::Axis
                                     ? QString::number(*r.pendingValue)
                                 : *r.pendingValue ? QStringLiteral("On")
                                                   : QStringLiteral("Off");
            if (r.value->text() != text) r.value->setText(text);
        }
        r.pendingPosition.reset();
        r.pendingValue.reset();
    }
    // Nothing is left to show, so a timer still running after a direct call is stopped too.
    refresh_->stop();
}

// An input without a row changes nothing, so the earlier mark stays. Otherwise every name loses
// its mark first, which keeps one row marked at a time.
void MoreInputsWindow::selectRow(JoyInput input) {
    Row* r = row(input);
    if (!r) return;
    for (Row& other : rows_)
        other.name->setStyleSheet(QString());
    // Marked in the selection's colours, in the same font: the column keeps its width.
    r->name->setStyleSheet(
        QStringLiteral("background: palette(highlight); color: palette(highlighted-text)"));
    selected_ = input;
    r->definition->setFocus(Qt::OtherFocusReason);
}
