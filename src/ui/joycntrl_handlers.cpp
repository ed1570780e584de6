// SPDX-License-Identifier: GPL-3.0-or-later
// The value handlers of the controls, the start-up (Init, initControllers) and the close.
#include "joycntrl.h"

#include "definition_list.h"
#include "settings/device_settings.h"
#include "settings/extra_settings.h"
#include "settings/ini_location.h"
#include "settings/profile.h"
#include "settings/settings_data.h"
#include "tags.h"
#include "ui/widgets/biswitch.h"
#include "ui/widgets/helpviewer.h"
#include "ui/widgets/radiogroup.h"
#include "ui/widgets/spinedit.h"
#include "workshop.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QMessageBox>
#include <QScrollBar>
#include <QShowEvent>
#include <QToolButton>

void TJoyCntrl::evScrollBar(QObject* sender, int scrollCode, int position) {
    (void)scrollCode;
    const auto value = static_cast<uint8_t>(position);
    const int tag = tagOf(sender);
    if (const DesignRow* row = rowOfTag(tag, tags::Center))
        assignmentOf(g_, row->input).Center = value;
    else if (const DesignRow* row = rowOfTag(tag, tags::Range))
        assignmentOf(g_, row->input).Sens = value;
}

void TJoyCntrl::SetChannel(QObject* sender) {
    const DesignRow* row = rowOfTag(tagOf(sender), tags::Channel);
    if (row && row->channels->itemIndex() >= 0)
        assignmentOf(g_, row->input).Channel = static_cast<uint8_t>(row->channels->itemIndex());
}

void TJoyCntrl::setControllers(QObject* sender) {
    if (const DesignRow* row = rowOfTag(tagOf(sender), tags::List))
        selectDesignDefinition(g_, row->input, row->list->currentIndex());
}

void TJoyCntrl::evReverse(QObject* sender) {
    if (const DesignRow* row = rowOfTag(tagOf(sender), tags::Reverse))
        assignmentOf(g_, row->input).Reverse = row->reverse->isChecked();
}

void TJoyCntrl::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // The window is shown while it is created: that first showing initialises the program,
    // and nothing later (About box, message boxes, restoring, on top) does it again.
    if (!initDone_) {
        initDone_ = true;
        Init();
    }
}

void TJoyCntrl::Init() {
    Start->setToolTip(QStringLiteral("Start/Stop"));
    g_.IniFileName = iniOverride_.empty() ? locateIniFile() : iniOverride_;
    initControllers();
    // The list follows the destinations from now on; the profile's output is opened, or waited
    // for when it is not there ("None" when the profile names none).
    RememberedOutput& output = player_->output();
    output.start([this](const RememberedOutput::Event& e) { outputChanged(e.kind, e.error); });
    SetupOutputs();
    output.remember(player_->devices().Output);
    SetupOutputs();
    player_->setJoystickListener(
        [this](const JoystickWatch::Event& e) { joystickChanged(e.kind, e.reason); });
    player_->joystick().setStillWanted(
        [this] { return !Start->pOn() && OutPuts->currentIndex() != 0; });
    help::setHelpFile(QStringLiteral("korvane.hlp"));
}

namespace {

// A list shows the stored index; one past its end leaves it without a selection.
void showListIndex(QComboBox* list, int index) {
    list->setCurrentIndex(index < list->count() ? index : -1);
}

} // namespace

void TJoyCntrl::initControllers() {
    // The player's loader puts every value into the records as these controls keep it, so
    // giving them the records changes nothing: check boxes run evReverse on a change, radio
    // groups SetChannel on a change of selection, the spin edits SpinChange on a change of the
    // shown value; pause buttons, scroll bars and lists take the value without a handler.
    const PlayerSettings& loaded = player_->load(Profile(g_.IniFileName));
    Resolution->setValue(g_.JoyResolution);
    Period->setValue(g_.JoyPeriod);
    for (const DesignRow& row : rows_) {
        const TAssignment& a = assignmentOf(g_, row.input);
        const DefinitionNames& names = loaded.names;
        if (isAxis(row.input))
            fillDefinitionList(row.list, names.sliders, names.sliderLines, g_.Mapping);
        else
            fillDefinitionList(row.list, names.buttons, names.buttonLines, g_.Mapping);
        if (isAxis(row.input)) {
            row.reverse->setChecked(a.Reverse);
            row.channels->setItemIndex(a.Channel);
            row.pause->setChecked(a.Stop);
            row.center->setValue(a.Center);
            row.range->setValue(a.Sens);
        } else {
            row.channels->setItemIndex(a.Channel);
        }
        showListIndex(row.list, a.ControllerID);
    }
}

void TJoyCntrl::closeEvent(QCloseEvent* e) {
    Close();
    e->accept();
}

void TJoyCntrl::closeUnattended() {
    unattended_ = true;
    close();
}

void TJoyCntrl::Close() {
    stopWaiting();
    if (Running()) releaseCapture();
    CloseOutput();

    const KorvaneGlobals& g = g_;
    SavedSettings s;
    s.Resolution = g.JoyResolution;
    s.Period = g.JoyPeriod;
    for (const DesignRow& row : rows_) {
        const TAssignment& a = assignmentOf(g, row.input);
        const int listed = row.list->currentIndex();
        switch (row.input) {
        case DesignInput::Horizontal:
        case DesignInput::Vertical:
            (row.input == DesignInput::Horizontal ? s.x : s.y) = {
                a.Channel, a.Reverse, row.pause->isChecked(), a.Center, a.Sens, listed};
            break;
        case DesignInput::Button1:
        case DesignInput::Button2:
            (row.input == DesignInput::Button1 ? s.b1 : s.b2) = {listed, a.Channel};
            break;
        }
    }

    Profile profile(g.IniFileName);
    const SaveResult saved = SavePlayerSettings(profile, s, player_->output().chosen(), g);
    if (!saved.ok) {
        showMessage(
            QStringLiteral("Korvane"),
            QStringLiteral("The settings could not be saved to %1:\n%2")
                .arg(QString::fromStdString(saved.path), QString::fromStdString(saved.reason)),
            QMessageBox::Warning);
    }
}

TJoyCntrl::~TJoyCntrl() {
    // The further windows go while the player they show is still there (the monitor takes its
    // tap out of the output path); then the player stops capture and resets and closes the
    // output.
    delete workshop_;
    workshop_ = nullptr;
}
