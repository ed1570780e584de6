#include "workshop.h"

#include "core/extra_inputs.h"
#include "definitions_window.h"
#include "joycntrl.h"
#include "midi_monitor.h"
#include "more_inputs.h"
#include "settings/definitions.h"
#include "settings/profile.h"

#include <QAction>
#include <QComboBox>
#include <QKeySequence>
#include <QStringList>

#include <string>
#include <vector>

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
    }
}

Workshop::~Workshop() {
    // The windows go first: the monitor takes its tap out of the output path.
    delete monitor_.data();
    delete definitions_.data();
    delete moreInputs_.data();
}

void Workshop::showDefinitions() {
    if (!definitions_) definitions_ = new DefinitionsWindow(*this);
    definitions_->show();
    definitions_->raise();
    definitions_->activateWindow();
}

void Workshop::showMonitor() {
    if (!monitor_) monitor_ = new MidiMonitorWindow(*this);
    monitor_->show();
    monitor_->raise();
    monitor_->activateWindow();
}

void Workshop::showMoreInputs() {
    if (!moreInputs_) moreInputs_ = new MoreInputsWindow(*this);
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

std::optional<uint32_t> Workshop::lastMove() const {
    if (!moved_) return std::nullopt;
    return lastMove_;
}

QComboBox* Workshop::sliderList(int axis) const {
    return axis == 0 ? window_.XControllers : window_.YControllers;
}

namespace {

// What a list shows: the name and which of the entries of that name it is.
struct Selection {
    QString name;
    int occurrence = 0;
    bool any = false;
};

Selection selectionOf(const QComboBox* list) {
    Selection s;
    const int index = list->currentIndex();
    if (index < 0) return s;
    s.any = true;
    s.name = list->itemText(index);
    for (int i = 0; i < index; ++i)
        if (list->itemText(i) == s.name) ++s.occurrence;
    return s;
}

int indexOf(const std::vector<std::string>& names, const QString& name, int occurrence) {
    const std::string wanted = name.toStdString();
    int seen = 0, last = -1;
    for (size_t i = 0; i < names.size(); ++i) {
        if (names[i] != wanted) continue;
        last = static_cast<int>(i);
        if (seen++ == occurrence) return last;
    }
    return last; // fewer entries of that name now: the last of them
}

void refill(QComboBox* list, const std::vector<std::string>& names, DefinitionKind kind,
            const DefinitionRename& rename) {
    const Selection was = selectionOf(list);
    list->clear();
    for (const std::string& n : names)
        list->addItem(QString::fromStdString(n));
    int index = -1;
    if (was.any) {
        index = indexOf(names, was.name, was.occurrence);
        if (index < 0 && rename.kind == kind && rename.from == was.name)
            index = indexOf(names, rename.to, 0);
    }
    // From code: no change handler runs.
    list->setCurrentIndex(index);
}

QStringList itemsOf(const QComboBox* list) {
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << list->itemText(i);
    return items;
}

// A further input's ControllerID after the tables were read again: the entry of the same name
// (the same occurrence when names repeat), or the renamed one, or none when it is gone.
void keepByName(TAssignment& a, const QStringList& before, const std::vector<std::string>& names,
                DefinitionKind kind, const DefinitionRename& rename) {
    if (a.ControllerID == kNoDefinition || a.ControllerID >= before.size()) return;
    const QString name = before[a.ControllerID];
    const int occurrence = static_cast<int>(before.mid(0, a.ControllerID).count(name));
    int index = indexOf(names, name, occurrence);
    if (index < 0 && rename.kind == kind && rename.from == name)
        index = indexOf(names, rename.to, 0);
    a.ControllerID = index < 0 ? kNoDefinition : static_cast<uint8_t>(index);
}

} // namespace

void Workshop::reloadDefinitions(const DefinitionRename& rename) {
    KorvaneGlobals& g = window_.records();
    const QStringList slidersBefore = itemsOf(window_.XControllers);
    const QStringList buttonsBefore = itemsOf(window_.b1Controllers);
    const DefinitionNames names = loadDefinitions(Profile(g.IniFileName), g);
    for (ExtraAxis& axis : g.Extra.Axes)
        keepByName(axis.A, slidersBefore, names.sliders, DefinitionKind::Slider, rename);
    for (auto* table : {&g.Extra.Buttons, &g.Extra.Hats})
        for (TAssignment& a : *table)
            keepByName(a, buttonsBefore, names.buttons, DefinitionKind::Button, rename);
    TJoyCntrl& w = window_;
    refill(w.XControllers, names.sliders, DefinitionKind::Slider, rename);
    refill(w.YControllers, names.sliders, DefinitionKind::Slider, rename);
    refill(w.b1Controllers, names.buttons, DefinitionKind::Button, rename);
    refill(w.b2Controllers, names.buttons, DefinitionKind::Button, rename);
    if (w.Running) {
        selectDefinition(g.Sliders, g.SliderCount, w.XControllers->currentIndex(), g.AxisX.Def);
        selectDefinition(g.Sliders, g.SliderCount, w.YControllers->currentIndex(), g.AxisY.Def);
        selectDefinition(g.Buttons, g.ButtonCount, w.b1Controllers->currentIndex(), g.Btn1.Def);
        selectDefinition(g.Buttons, g.ButtonCount, w.b2Controllers->currentIndex(), g.Btn2.Def);
        selectExtraDefinitions(g);
    }
    emit definitionsReloaded();
}
