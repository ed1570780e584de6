// SPDX-License-Identifier: GPL-3.0-or-later
#include "workshop.h"

#include "definition_list.h"
#include "definitions_window.h"
#include "joycntrl.h"
#include "midi_monitor.h"
#include "more_inputs.h"
#include "settings/profile.h"
#include "ui/widgets/fit_on_screen.h"

#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>

#include <string>
#include <vector>

// Connects the main window to three helper windows and keeps its four definition lists in step
// with the player's tables. The actions open the windows, by shortcut or from a list's context
// menu; a window is created when first needed and reused while it exists. The event filter
// remembers whose menu is open, which lets showDefinitions() start at that list's pick. After a
// change of definitions, reloadDefinitions() updates the player first, then the lists, then the
// running selections, and signals last. The main window and its player must still exist when this
// object is destroyed, because the destructor uses them.
Workshop::Workshop(TJoyCntrl& window) : QObject(&window), window_(window) {
    definitionsAction = new QAction(QStringLiteral("Definitions…"), this);
    definitionsAction->setObjectName(QStringLiteral("definitionsAction"));
    definitionsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    definitionsAction->setShortcutContext(Qt::WindowShortcut);
    connect(definitionsAction, &QAction::triggered, this, &Workshop::showDefinitions);

    monitorAction = new QAction(QStringLiteral("MIDI Monitor…"), this);
    monitorAction->setObjectName(QStringLiteral("monitorAction"));
    monitorAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    monitorAction->setShortcutContext(Qt::WindowShortcut);
    connect(monitorAction, &QAction::triggered, this, &Workshop::showMonitor);

    moreInputsAction = new QAction(QStringLiteral("More inputs…"), this);
    moreInputsAction->setObjectName(QStringLiteral("moreInputsAction"));
    moreInputsAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    moreInputsAction->setShortcutContext(Qt::WindowShortcut);
    connect(moreInputsAction, &QAction::triggered, this, &Workshop::showMoreInputs);

    window.addAction(definitionsAction);
    window.addAction(monitorAction);
    window.addAction(moreInputsAction);
    for (QComboBox* list :
         {window.XControllers, window.YControllers, window.b1Controllers, window.b2Controllers}) {
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        list->addAction(definitionsAction);
        list->addAction(monitorAction);
        list->addAction(moreInputsAction);
        // Lets eventFilter() see the context menu event before the list handles it.
        list->installEventFilter(this);
    }
    // The player keeps this callback, which captures this object, so the destructor has to take it
    // out again.
    window.player().setTransposeListener([this](int s) { emit transpositionChanged(s); });
    connect(this, &Workshop::padsChanged, this, [this] { window_.player().padsChanged(); });
    // The lists judge their definitions by the mapping in use.
    connect(this, &Workshop::mappingChanged, this, [this] {
        // Only the error marks are renewed here; the lists are not refilled.
        TJoyCntrl& w = window_;
        const DefinitionNames& names = w.player().names();
        for (QComboBox* list : {w.XControllers, w.YControllers})
            markDefinitionErrors(list, names.sliderLines, w.records().Mapping);
        for (QComboBox* list : {w.b1Controllers, w.b2Controllers})
            markDefinitionErrors(list, names.buttonLines, w.records().Mapping);
    });
}

Workshop::~Workshop() {
    // Cleared first, so that a transposition change while the windows are being deleted cannot
    // call into this object.
    window_.player().setTransposeListener({});
    // The windows go first: the monitor takes its tap out of the output path.
    delete monitor_.data();
    // A window that is already gone has left its QPointer null, and deleting null does nothing.
    delete definitions_.data();
    delete moreInputs_.data();
}

bool Workshop::eventFilter(QObject* watched, QEvent* event) {
    // The lists' menu of actions as Qt shows it, but knowing whose it is while it is open.
    auto* list = qobject_cast<QComboBox*>(watched);
    if (!list || event->type() != QEvent::ContextMenu) return QObject::eventFilter(watched, event);
    menuList_ = list;
    // exec() returns only after the menu has closed, and the chosen action's slot runs inside it.
    // That is why showDefinitions() still finds menuList_ set, and why it is reset only
    // afterwards.
    QMenu::exec(list->actions(), static_cast<QContextMenuEvent*>(event)->globalPos(), nullptr,
                list);
    menuList_ = nullptr;
    // Stops the event here; passed on, the list's own context menu policy would open the menu
    // again.
    return true;
}

// The keys are looked up by list row, so the rows and the player's key table must have the same
// order. No selection (-1) or a row past the table's end gives 0.
int Workshop::pickedKey(const QComboBox* list) const {
    const int index = list->currentIndex();
    const DefinitionNames& names = window_.player().names();
    const bool slider = list == window_.XControllers || list == window_.YControllers;
    const std::vector<int>& keys = slider ? names.sliderKeys : names.buttonKeys;
    return index >= 0 && size_t(index) < keys.size() ? keys[size_t(index)] : 0;
}

void Workshop::showDefinitions() {
    // Opened by its shortcut there is no menu list, so the key is 0 and the window is not moved to
    // another line.
    const int key = menuList_ ? pickedKey(menuList_) : 0;
    if (!definitions_) {
        definitions_ = new DefinitionsWindow(*this);
        fitOnScreen(definitions_);
    }
    if (key > 0) definitions_->showKey(key);
    definitions_->show();
    definitions_->raise();
    definitions_->activateWindow();
}

void Workshop::showMonitor() {
    // The QPointer turns null when the window is deleted, so the next call builds a new one; a
    // window that still exists is only brought to the front.
    if (!monitor_) {
        monitor_ = new MidiMonitorWindow(*this);
        fitOnScreen(monitor_);
    }
    monitor_->show();
    monitor_->raise();
    monitor_->activateWindow();
}

void Workshop::showMoreInputs() {
    if (!moreInputs_) {
        moreInputs_ = new MoreInputsWindow(*this);
        fitOnScreen(moreInputs_);
    }
    moreInputs_->show();
    moreInputs_->raise();
    moreInputs_->activateWindow();
}

DefinitionsWindow* Workshop::definitionsWindow() const {
    return definitions_;
}

MoreInputsWindow* Workshop::moreInputsWindow() const {
    return moreInputs_.data();
}

MidiMonitorWindow* Workshop::monitorWindow() const {
    return monitor_;
}

// The tap is held by the player alone; no copy is kept here that could fall out of step.
MonitorTap* Workshop::tap() const {
    return window_.player().tap();
}

void Workshop::setTap(MonitorTap* tap) {
    window_.player().setTap(tap);
}

std::optional<uint32_t> Workshop::lastMove() const {
    return window_.player().lastMove();
}

QComboBox* Workshop::sliderList(int axis) const {
    // An axis other than 0 gives the vertical list.
    return axis == 0 ? window_.XControllers : window_.YControllers;
}

namespace {

void refill(QComboBox* list, const std::vector<std::string>& before,
            const std::vector<std::string>& names, const std::vector<std::string>& lines,
            AxisMapping mapping, DefinitionKind kind, const DefinitionRename& rename,
            const DefinitionRemoval& removal) {
    // Worked out before clear(), which resets the list's current index to -1 and would lose the
    // selection.
    const int index = keptIndex(before, list->currentIndex(), names, kind, rename, removal);
    list->clear();
    fillDefinitionList(list, names, lines, mapping);
    // From code: no change handler runs.
    list->setCurrentIndex(index);
}

} // namespace

void Workshop::reloadDefinitions(const DefinitionRename& rename, const DefinitionRemoval& removal) {
    TJoyCntrl& w = window_;
    // The call returns the names from before the reload, which the lists still show; afterwards
    // names() gives the new ones. Both are needed to carry each selection over.
    Player& player = w.player();
    const DefinitionNames before =
        player.reloadDefinitions(Profile(w.records().IniFileName), rename, removal);
    const DefinitionNames& names = player.names();
    for (QComboBox* list : {w.XControllers, w.YControllers})
        refill(list, before.sliders, names.sliders, names.sliderLines, w.records().Mapping,
               DefinitionKind::Slider, rename, removal);
    for (QComboBox* list : {w.b1Controllers, w.b2Controllers})
        refill(list, before.buttons, names.buttons, names.buttonLines, w.records().Mapping,
               DefinitionKind::Button, rename, removal);
    // Has to follow both loops, since the selections are read from the refilled lists.
    if (w.Running()) player.selectDefinitions(w.listSelections());
    // Sent last, so receivers find the tables and the lists already renewed.
    emit definitionsReloaded();
}
