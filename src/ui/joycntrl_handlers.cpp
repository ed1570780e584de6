// The value handlers of the controls, the start-up (Init, initControllers) and the close.
#include "joycntrl.h"

#include "devices/joystick_service.h"
#include "devices/joystick_watch.h"
#include "devices/midi_layer.h"
#include "devices/remembered_output.h"
#include "radiogroup.h"
#include "settings/definitions.h"
#include "settings/device_settings.h"
#include "settings/ini_location.h"
#include "settings/player_settings.h"
#include "settings/profile.h"
#include "settings/settings_data.h"
#include "ui/widgets/biswitch.h"
#include "ui/widgets/helpviewer.h"
#include "ui/widgets/spinedit.h"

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
    switch (tagOf(sender)) {
    case 102:
        g_.AxisX.Center = value;
        break;
    case 103:
        g_.AxisX.Sens = value;
        break;
    case 202:
        g_.AxisY.Center = value;
        break;
    case 203:
        g_.AxisY.Sens = value;
        break;
    default:
        break;
    }
}

void TJoyCntrl::SetChannel(QObject* sender) {
    auto store = [](TAssignment& a, const TRadioGroup* g) {
        if (g->itemIndex() >= 0) a.Channel = static_cast<uint8_t>(g->itemIndex());
    };
    switch (tagOf(sender)) {
    case 101:
        store(g_.AxisX, xChan);
        break;
    case 201:
        store(g_.AxisY, YChan);
        break;
    case 301:
        store(g_.Btn1, b1Chan);
        break;
    case 401:
        store(g_.Btn2, b2Chan);
        break;
    default:
        break;
    }
}

void TJoyCntrl::setControllers(QObject* sender) {
    KorvaneGlobals& g = g_;
    switch (tagOf(sender)) {
    case 104:
        selectDefinition(g.Sliders, g.SliderCount, XControllers->currentIndex(), g.AxisX.Def);
        break;
    case 204:
        selectDefinition(g.Sliders, g.SliderCount, YControllers->currentIndex(), g.AxisY.Def);
        break;
    case 304:
        selectDefinition(g.Buttons, g.ButtonCount, b1Controllers->currentIndex(), g.Btn1.Def);
        break;
    case 404:
        selectDefinition(g.Buttons, g.ButtonCount, b2Controllers->currentIndex(), g.Btn2.Def);
        break;
    default:
        break;
    }
}

void TJoyCntrl::evReverse(QObject* sender) {
    switch (tagOf(sender)) {
    case 105:
        g_.AxisX.Reverse = xRev->isChecked();
        break;
    case 205:
        g_.AxisY.Reverse = yRev->isChecked();
        break;
    default:
        break;
    }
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
    hMidiOut = 0;
    // The list follows the destinations from now on; the profile's output is opened, or waited
    // for when it is not there ("None" when the profile names none).
    outputs_->start([this](const RememberedOutput::Event& e) { outputChanged(e.kind, e.error); });
    SetupOutputs();
    outputs_->remember(savedOutput_);
    SetupOutputs();
    joyWatch_->setListener(
        [this](const JoystickWatch::Event& e) { joystickChanged(e.kind, e.reason); });
    joyWatch_->setStillWanted([this] { return !Start->pOn() && OutPuts->currentIndex() != 0; });
    help::setHelpFile(QStringLiteral("korvane.hlp"));
}

namespace {

void fillList(QComboBox* list, const std::vector<std::string>& names) {
    for (const std::string& n : names)
        list->addItem(QString::fromStdString(n));
}

// A list shows the stored index; one past its end leaves it without a selection.
void showListIndex(QComboBox* list, int index) {
    list->setCurrentIndex(index < list->count() ? index : -1);
}

} // namespace

void TJoyCntrl::initControllers() {
    KorvaneGlobals& g = g_;
    const Profile profile(g.IniFileName);
    const DefinitionNames names = loadDefinitions(profile, g);
    fillList(XControllers, names.sliders);
    fillList(YControllers, names.sliders);
    fillList(b1Controllers, names.buttons);
    fillList(b2Controllers, names.buttons);

    const LoadedSettings s = loadSettings(profile);
    midiSetSynthSoundFont(s.SoundFont);
    const DeviceSettings devices = loadDeviceSettings(profile);
    savedOutput_ = devices.Output;
    joySetPreferred(devices.Joystick);

    // The spin edits clamp what they are given; only a change of the shown value runs
    // SpinChange, which stores the shown value back.
    g.JoyResolution = static_cast<uint16_t>(s.Resolution);
    g.JoyPeriod = static_cast<uint16_t>(s.Period);
    Resolution->setValue(g.JoyResolution);
    Period->setValue(g.JoyPeriod);

    // Check boxes run evReverse on a change, radio groups SetChannel on a change of selection,
    // pause buttons and scroll bars take the value without a handler, lists without one too.
    storeAxis(g.AxisX, s.x);
    xRev->setChecked(g.AxisX.Reverse);
    xChan->setItemIndex(g.AxisX.Channel);
    xPause->setChecked(g.AxisX.Stop);
    XCenter->setValue(g.AxisX.Center);
    XSens->setValue(g.AxisX.Sens);
    showListIndex(XControllers, g.AxisX.ControllerID);

    storeAxis(g.AxisY, s.y);
    yRev->setChecked(g.AxisY.Reverse);
    YChan->setItemIndex(g.AxisY.Channel);
    yPause->setChecked(g.AxisY.Stop);
    YCenter->setValue(g.AxisY.Center);
    YSens->setValue(g.AxisY.Sens);
    showListIndex(YControllers, g.AxisY.ControllerID);

    g.Btn1.ControllerID = s.b1.ControllerID;
    g.Btn1.Channel = s.b1.Channel;
    b1Chan->setItemIndex(g.Btn1.Channel);
    showListIndex(b1Controllers, g.Btn1.ControllerID);

    g.Btn2.ControllerID = s.b2.ControllerID;
    g.Btn2.Channel = s.b2.Channel;
    b2Chan->setItemIndex(g.Btn2.Channel);
    showListIndex(b2Controllers, g.Btn2.ControllerID);

    loadExtraInputs(profile);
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
    if (Running) {
        releaseCapture();
        Running = false;
    }
    CloseOutput();

    const KorvaneGlobals& g = g_;
    SavedSettings s;
    s.Resolution = g.JoyResolution;
    s.Period = g.JoyPeriod;
    s.x = {g.AxisX.Channel, g.AxisX.Reverse, xPause->isChecked(),
           g.AxisX.Center,  g.AxisX.Sens,    XControllers->currentIndex()};
    s.y = {g.AxisY.Channel, g.AxisY.Reverse, yPause->isChecked(),
           g.AxisY.Center,  g.AxisY.Sens,    YControllers->currentIndex()};
    s.b1 = {b1Controllers->currentIndex(), g.Btn1.Channel};
    s.b2 = {b2Controllers->currentIndex(), g.Btn2.Channel};

    Profile profile(g.IniFileName);
    const SaveResult saved = savePlayerSettings(profile, s, outputs_->chosen(), g);
    if (!saved.ok) {
        showMessage(
            QStringLiteral("Korvane"),
            QStringLiteral("The settings could not be saved to %1:\n%2")
                .arg(QString::fromStdString(saved.path), QString::fromStdString(saved.reason)),
            QMessageBox::Warning);
    }
}

TJoyCntrl::~TJoyCntrl() {
    // Nothing may keep posting to a window that is gone, nor keep a port open for it.
    if (Running) releaseCapture();
    if (hMidiOut != 0) {
        midiOutReset(hMidiOut);
        midiOutClose(hMidiOut);
    }
}
