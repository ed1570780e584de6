// The output port, joystick capture, the joystick messages and the panic.
#include "joycntrl.h"

#include "core/translation.h"
#include "ui/widgets/biswitch.h"
#include "ui/widgets/spinedit.h"
#include "workshop.h"

#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QToolButton>

#include <cstdio>
#include <cstring>

void TJoyCntrl::setMidiOut(HMIDIOUT handle) {
    hMidiOut = handle;
    output_.setHandle(handle);
}

ShortMessageOutput* TJoyCntrl::currentOutput() {
    if (hMidiOut == 0) return nullptr; // the translation then does nothing at all
    if (output_.handle() != hMidiOut) output_.setHandle(hMidiOut);
    if (ShortMessageOutput* tap = workshop_->tap()) return tap; // the MIDI monitor is open
    return &output_;
}

void TJoyCntrl::SetupOutputs() {
    const uint32_t n = midiOutGetNumDevs();
    for (uint32_t i = 0; i < n; ++i) {
        MIDIOUTCAPS caps{};
        midiOutGetDevCaps(i, &caps, sizeof caps);
        const size_t len = strnlen(caps.szPname, sizeof caps.szPname);
        OutPuts->addItem(QString::fromUtf8(caps.szPname, static_cast<qsizetype>(len)));
    }
}

void TJoyCntrl::selectOutput(int index) {
    OutPuts->setCurrentIndex(index);
    OutPutsChange();
}

void TJoyCntrl::OutPutsChange() {
    if (hMidiOut != 0) CloseOutput();
    const int selected = OutPuts->currentIndex();
    if (selected <= 0) return;
    HMIDIOUT handle = 0;
    const MMRESULT e = midiOutOpen(&handle, static_cast<uint32_t>(selected - 1), 0, 0, 0);
    if (e != MMSYSERR_NOERROR) {
        setMidiOut(0);
        ShowMidiError("MidiOutPut error: ", e, this);
        // From code: OutPutsChange does not run again.
        OutPuts->setCurrentIndex(0);
        return;
    }
    setMidiOut(handle);
}

void TJoyCntrl::CloseOutput() {
    if (hMidiOut == 0) return;
    const HMIDIOUT handle = hMidiOut;
    const MMRESULT reset = midiOutReset(handle);
    if (reset != MMSYSERR_NOERROR) ShowMidiError("midiOutReset", reset, this);
    const MMRESULT closed = midiOutClose(handle);
    // Forgotten before any message box: nothing may send to a closed port meanwhile.
    setMidiOut(0);
    if (closed != MMSYSERR_NOERROR) ShowMidiError("midiOutClose", closed, this);
}

void TJoyCntrl::ShowMidiError(const char* caption, MMRESULT error, QWidget* owner) {
    char text[256] = {};
    if (midiOutGetErrorText(error, text, 255) != MMSYSERR_NOERROR)
        std::snprintf(text, sizeof text, "Unknown Error %04Xh", static_cast<unsigned>(error));
    text[sizeof text - 1] = '\0';
    const QString title =
        (caption && *caption) ? QString::fromLatin1(caption) : QStringLiteral("Midi Output Error");
    showMessage(title, QString::fromUtf8(text), QMessageBox::Critical, owner);
}

void TJoyCntrl::showMessage(const QString& caption, const QString& text, int icon, QWidget* owner) {
    emit messageBoxShown(caption, text);
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), caption, text, QMessageBox::Ok,
                    owner ? owner : this);
    box.exec();
}

bool TJoyCntrl::establishCapture() {
    const MMRESULT e = joySetCapture(this, 0, Globals.JoyPeriod, true);
    joySetThreshold(0, Globals.JoyResolution);
    return e == MMSYSERR_NOERROR;
}

void TJoyCntrl::cmStart() {
    if (OutPuts->currentIndex() == 0) {
        Start->setPOn(true);
        return;
    }
    if (!Running) {
        Running = establishCapture();
    } else {
        Running = false;
        joyReleaseCapture(0);
    }
    KorvaneGlobals& g = Globals;
    g.AxisX.Stop = xPause->isChecked() || !Running;
    g.AxisY.Stop = yPause->isChecked() || !Running;
    selectDefinition(g.Sliders, g.SliderCount, XControllers->currentIndex(), g.AxisX.Def);
    selectDefinition(g.Sliders, g.SliderCount, YControllers->currentIndex(), g.AxisY.Def);
    selectDefinition(g.Buttons, g.ButtonCount, b1Controllers->currentIndex(), g.Btn1.Def);
    selectDefinition(g.Buttons, g.ButtonCount, b2Controllers->currentIndex(), g.Btn2.Def);
}

void TJoyCntrl::evPause(QObject* sender) {
    switch (tagOf(sender)) {
    case 106:
        Globals.AxisX.Stop = xPause->isChecked() || !Running;
        break;
    case 206:
        Globals.AxisY.Stop = yPause->isChecked() || !Running;
        break;
    default:
        break;
    }
}

void TJoyCntrl::SpinChange(QObject* sender) {
    const int tag = tagOf(sender);
    if (tag != 12 && tag != 13) return;
    if (Running) joyReleaseCapture(0);
    if (tag == 12)
        Globals.JoyResolution = static_cast<uint16_t>(Resolution->value());
    else
        Globals.JoyPeriod = static_cast<uint16_t>(Period->value());
    if (Running) Running = establishCapture();
}

void TJoyCntrl::PanicClick() {
    if (!Running) return;
    // Reset all controllers on every channel; the port stays open. With no port open the
    // sends are refused and given up on within the sender's bound.
    output_.setHandle(hMidiOut);
    ShortMessageOutput* tap = workshop_->tap();
    for (uint8_t c = 0; c < 16; ++c)
        sendShortWithRetry(tap ? *tap : output_,
                           packShortMessage(static_cast<uint8_t>(0xB0 + c), 0x79, 0));
    Start->setPOn(true);
    cmStart();
}

void TJoyCntrl::showValue(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

void TJoyCntrl::MMJoy1Move(JoyMessage& message) {
    message.Result = 0;
    workshop_->stickMoved(message.LParam);
    const MoveResult r = translateMove(Globals, currentOutput(), message.LParam);
    if (r.x) showValue(Test, QString::number(*r.x));
    if (r.y) showValue(Test1, QString::number(*r.y));
}

void TJoyCntrl::showButtonResult(const ButtonResult& r) {
    // setChecked from code: the pause buttons move without running evPause.
    if (r.xPausePressed) xPause->setChecked(*r.xPausePressed);
    if (r.yPausePressed) yPause->setChecked(*r.yPausePressed);
    if (r.label1) showValue(Test, QString::fromLatin1(r.label1));
    if (r.label2) showValue(Test1, QString::fromLatin1(r.label2));
}

void TJoyCntrl::MMJoy1ButtonDown(JoyMessage& message) {
    message.Result = 0;
    const ButtonResult r =
        translateButtons(Globals, currentOutput(), message.WParam, ButtonEdge::Press);
    showButtonResult(r);
}

void TJoyCntrl::MMJoy1ButtonUp(JoyMessage& message) {
    message.Result = 0;
    const ButtonResult r =
        translateButtons(Globals, currentOutput(), message.WParam, ButtonEdge::Release);
    showButtonResult(r);
}

bool TJoyCntrl::event(QEvent* e) {
    if (e->type() == JoyMessage::eventType()) {
        auto* m = static_cast<JoyMessage*>(e);
        switch (m->Msg) {
        case MM_JOY1MOVE:
            MMJoy1Move(*m);
            break;
        case MM_JOY1BUTTONDOWN:
            MMJoy1ButtonDown(*m);
            break;
        case MM_JOY1BUTTONUP:
            MMJoy1ButtonUp(*m);
            break;
        default:
            break;
        }
        return true;
    }
    return QWidget::event(e);
}
