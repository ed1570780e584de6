// The output port, joystick capture, the joystick messages and the panic.
#include "joycntrl.h"

#include "core/translation.h"
#include "ui/widgets/biswitch.h"
#include "ui/widgets/spinedit.h"
#include "workshop.h"

#include "devices/joystick_service.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// How often the window looks for a joystick while it waits for one, or watches it while running.
constexpr int kJoystickWatchMs = 200;
// The labels Test/Test1 follow the stick at about the rate a screen shows.
constexpr int kLabelRefreshMs = 16;
// Where the labels Test and Test1 start.
constexpr int kLabelX = 384;

const QString kStartHint = QStringLiteral("Start/Stop");

QString captureFailure(MMRESULT e) {
    if (e == JOYERR_UNPLUGGED)
        return QStringLiteral("No joystick is connected. Korvane starts as soon as one is plugged "
                              "in; move the switch to Stop to stop waiting.");
    return QStringLiteral("The joystick could not be captured (error %1): another program may "
                          "hold it, or the joystick service is not available. Korvane keeps "
                          "trying while the switch is at Start.")
        .arg(e);
}

} // namespace

ShortMessageOutput* TJoyCntrl::currentOutput() {
    if (hMidiOut == 0) return nullptr; // the translation then does nothing at all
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
        hMidiOut = 0;
        ShowMidiError("MidiOutPut error: ", e, this);
        // From code: OutPutsChange does not run again.
        OutPuts->setCurrentIndex(0);
        return;
    }
    hMidiOut = handle;
}

void TJoyCntrl::CloseOutput() {
    if (hMidiOut == 0) return;
    const HMIDIOUT handle = hMidiOut;
    const MMRESULT reset = midiOutReset(handle);
    if (reset != MMSYSERR_NOERROR) ShowMidiError("midiOutReset", reset, this);
    const MMRESULT closed = midiOutClose(handle);
    // Forgotten before any message box: nothing may send to a closed port meanwhile.
    hMidiOut = 0;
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
    if (unattended_) {
        // No one is there to answer a box: the message goes to standard error, on one line.
        QString line = caption.trimmed();
        if (line.endsWith(QLatin1Char(':'))) line.chop(1);
        line = (line == QStringLiteral("Korvane") ? QString() : line + QStringLiteral(": ")) +
               QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '));
        std::fprintf(stderr, "korvane: %s\n", line.toLocal8Bit().constData());
        return;
    }
    QMessageBox box(static_cast<QMessageBox::Icon>(icon), caption, text, QMessageBox::Ok,
                    owner ? owner : this);
    box.exec();
}

bool TJoyCntrl::establishCapture() {
    const MMRESULT e = joySetCapture(this, 0, g_.JoyPeriod, true);
    joySetThreshold(0, g_.JoyResolution);
    if (e != MMSYSERR_NOERROR && !Start->pOn()) {
        startWaiting(e);
    } else if (e == MMSYSERR_NOERROR) {
        stopWaiting();
        startJoystickWatch();
    }
    return e == MMSYSERR_NOERROR;
}

void TJoyCntrl::releaseCapture() {
    joyReleaseCapture(0);
    // Nothing is posted after the release returns; what was posted before is not handled.
    QCoreApplication::removePostedEvents(this, JoyMessage::eventType());
}

void TJoyCntrl::startJoystickWatch() {
    if (!joystickWatch_) {
        joystickWatch_ = new QTimer(this);
        joystickWatch_->setInterval(kJoystickWatchMs);
        connect(joystickWatch_, &QTimer::timeout, this, &TJoyCntrl::checkJoystick);
    }
    joystickWatch_->start();
}

void TJoyCntrl::startWaiting(MMRESULT reason) {
    waiting_ = true;
    Start->setToolTip(captureFailure(reason));
    showNoJoystick(true);
    startJoystickWatch();
}

void TJoyCntrl::stopWaiting() {
    if (waiting_) Start->setToolTip(kStartHint);
    waiting_ = false;
    showNoJoystick(false);
    if (joystickWatch_ && !Running) joystickWatch_->stop();
}

void TJoyCntrl::checkJoystick() {
    if (waiting_) {
        // Plugged in while the switch is still at Start: as if the switch had been moved now.
        if (Start->pOn() || OutPuts->currentIndex() == 0) {
            stopWaiting();
            return;
        }
        if (joySetCapture(this, 0, g_.JoyPeriod, true) != MMSYSERR_NOERROR) return;
        joySetThreshold(0, g_.JoyResolution);
        Running = true;
        stopWaiting();
        KorvaneGlobals& g = g_;
        g.AxisX.Stop = xPause->isChecked();
        g.AxisY.Stop = yPause->isChecked();
        selectExtraInputs();
        return;
    }
    if (!Running) {
        joystickWatch_->stop();
        showNoJoystick(false);
        return;
    }
    // Unplugged while running: the same word until it is back (capture resumes by itself).
    const bool open = joystickServiceState().joystickOpen;
    if (open == noJoystickShown_) {
        showNoJoystick(!open);
        if (open)
            Start->setToolTip(kStartHint);
        else
            Start->setToolTip(captureFailure(JOYERR_UNPLUGGED));
    }
}

void TJoyCntrl::showNoJoystick(bool shown) {
    if (shown == noJoystickShown_) return;
    noJoystickShown_ = shown;
    // The values come back with the next event.
    showValue(Test, shown ? QStringLiteral("No joystick") : QString());
    flushLabels();
}

void TJoyCntrl::cmStart() {
    if (OutPuts->currentIndex() == 0) {
        Start->setPOn(true);
        stopWaiting();
        return;
    }
    if (waiting_) {
        // Back to Stop while waiting for a joystick: stop waiting, stay stopped.
        stopWaiting();
        Start->setPOn(true);
    } else if (!Running) {
        Running = establishCapture();
    } else {
        Running = false;
        releaseCapture();
        showNoJoystick(false);
    }
    KorvaneGlobals& g = g_;
    g.AxisX.Stop = xPause->isChecked() || !Running;
    g.AxisY.Stop = yPause->isChecked() || !Running;
    selectDefinition(g.Sliders, g.SliderCount, XControllers->currentIndex(), g.AxisX.Def);
    selectDefinition(g.Sliders, g.SliderCount, YControllers->currentIndex(), g.AxisY.Def);
    selectDefinition(g.Buttons, g.ButtonCount, b1Controllers->currentIndex(), g.Btn1.Def);
    selectDefinition(g.Buttons, g.ButtonCount, b2Controllers->currentIndex(), g.Btn2.Def);
    selectExtraInputs();
}

void TJoyCntrl::evPause(QObject* sender) {
    switch (tagOf(sender)) {
    case 106:
        g_.AxisX.Stop = xPause->isChecked() || !Running;
        break;
    case 206:
        g_.AxisY.Stop = yPause->isChecked() || !Running;
        break;
    default:
        break;
    }
}

void TJoyCntrl::SpinChange(QObject* sender) {
    const int tag = tagOf(sender);
    if (tag != 12 && tag != 13) return;
    if (Running) releaseCapture();
    if (tag == 12)
        g_.JoyResolution = static_cast<uint16_t>(Resolution->value());
    else
        g_.JoyPeriod = static_cast<uint16_t>(Period->value());
    if (Running) Running = establishCapture();
}

void TJoyCntrl::PanicClick() {
    if (!Running) return;
    // Reset all controllers on every channel; the port stays open. With no port open the
    // sends are refused and given up on within the sender's bound.
    ShortMessageOutput* tap = workshop_->tap();
    for (uint8_t c = 0; c < 16; ++c)
        sendShortWithRetry(tap ? *tap : output_,
                           packShortMessage(static_cast<uint8_t>(0xB0 + c), 0x79, 0));
    Start->setPOn(true);
    cmStart();
}

void TJoyCntrl::showValue(QLabel* label, const QString& text) {
    // The MIDI has gone out already; the label shows the latest value at the next refresh.
    const int i = label == Test ? 0 : 1;
    pendingText_[i] = text;
    pendingMask_ |= 1u << i;
    if (!labelTimer_) {
        labelTimer_ = new QTimer(this);
        labelTimer_->setSingleShot(true);
        labelTimer_->setInterval(kLabelRefreshMs);
        connect(labelTimer_, &QTimer::timeout, this, &TJoyCntrl::flushLabels);
    }
    if (!labelTimer_->isActive()) labelTimer_->start();
}

void TJoyCntrl::flushLabels() {
    QLabel* labels[2] = {Test, Test1};
    for (int i = 0; i < 2; ++i) {
        if (!(pendingMask_ & (1u << i))) continue;
        if (labels[i]->text() != pendingText_[i]) {
            labels[i]->setText(pendingText_[i]);
            labels[i]->adjustSize();
            // A text wider than the room right of the column ("No joystick") is moved left
            // just enough to be read whole; values stay at their place.
            const int x = std::min(kLabelX, width() - labels[i]->width());
            if (labels[i]->x() != x) labels[i]->move(x, labels[i]->y());
        }
    }
    pendingMask_ = 0;
    if (labelTimer_) labelTimer_->stop();
}

void TJoyCntrl::MMJoy1Move(JoyMessage& message) {
    message.Result = 0;
    workshop_->stickMoved(message.LParam);
    const MoveResult r = translateMove(g_, currentOutput(), message.LParam);
    if (noJoystickShown_) showNoJoystick(false);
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
    const ButtonResult r = translateButtons(g_, currentOutput(), message.WParam, ButtonEdge::Press);
    if (noJoystickShown_) showNoJoystick(false);
    showButtonResult(r);
}

void TJoyCntrl::MMJoy1ButtonUp(JoyMessage& message) {
    message.Result = 0;
    const ButtonResult r =
        translateButtons(g_, currentOutput(), message.WParam, ButtonEdge::Release);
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
        case MM_JOY1AXESMOVE:
            MMJoy1AxesMove(*m);
            break;
        case MM_JOY1INPUTDOWN:
        case MM_JOY1INPUTUP:
            MMJoy1Input(*m, m->Msg == MM_JOY1INPUTDOWN);
            break;
        default:
            break;
        }
        return true;
    }
    return QWidget::event(e);
}

bool TJoyCntrl::eventFilter(QObject* watched, QEvent* e) {
    // A wheel over a closed drop-down list does nothing: it would switch the output or the
    // definition while playing. An open list gets its wheel events on its popup, not here.
    if (e->type() == QEvent::Wheel && qobject_cast<QComboBox*>(watched)) return true;
    return QWidget::eventFilter(watched, e);
}
