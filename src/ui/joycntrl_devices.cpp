// SPDX-License-Identifier: GPL-3.0-or-later
// The output port, joystick capture, the joystick messages and the panic.
#include "joycntrl.h"

#include "core/translation.h"
#include "devices/midi/midi_backends.h"
#include "tags.h"
#include "ui/widgets/biswitch.h"
#include "ui/widgets/spinedit.h"
#include "workshop.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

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

namespace {

// "client:port — JACK", "Korvane synth — built-in", ...
QString entryLabel(const OutputEntry& e) {
    return QStringLiteral("%1 \u2014 %2")
        .arg(QString::fromStdString(e.name), QString::fromLatin1(apiLabel(e.api)));
}

} // namespace

void TJoyCntrl::SetupOutputs() {
    const RememberedOutput& outputs = player_->output();
    const std::string& chosen = outputs.chosen();
    const RememberedOutput::State state = outputs.state();
    const bool choice = chosen != kNoOutputName;
    // The entries as (label, name): "None", the destinations, and the chosen output that is not
    // there, marked, before the synth and the virtual port.
    std::vector<std::pair<QString, QString>> entries{
        {QStringLiteral("None"), QString::fromLatin1(kNoOutputName)}};
    const auto& list = outputs.destinations();
    bool listed = false;
    for (const OutputEntry& e : list)
        listed = listed || e.name == chosen;
    for (const OutputEntry& e : list) {
        if (choice && !listed && (midiBackend(e.api).synthesizer || e.isVirtual)) {
            const OutputEntry& c = outputs.chosenEntry();
            entries.emplace_back(
                state == RememberedOutput::State::Waiting
                    ? QStringLiteral("%1 (waiting)").arg(QString::fromStdString(c.name))
                    : entryLabel(c) + QStringLiteral(" (gone)"),
                QString::fromStdString(c.name));
            listed = true;
        }
        QString label = entryLabel(e);
        if (choice && e.name == chosen && state == RememberedOutput::State::Gone)
            label += QStringLiteral(" (gone)");
        else if (choice && e.name == chosen && state == RememberedOutput::State::Waiting)
            label += QStringLiteral(" (waiting)"); // listed, but its open failed
        entries.emplace_back(label, QString::fromStdString(e.name));
    }
    int selected = 0;
    for (size_t i = 0; i < entries.size(); ++i)
        if (choice && entries[i].second.toStdString() == chosen) selected = static_cast<int>(i);

    bool same = OutPuts->count() == static_cast<int>(entries.size());
    for (int i = 0; same && i < OutPuts->count(); ++i)
        same = OutPuts->itemText(i) == entries[static_cast<size_t>(i)].first &&
               OutPuts->itemData(i).toString() == entries[static_cast<size_t>(i)].second;
    // Filled from code: no handler runs (OutPutsChange follows the user's picks only). An
    // unchanged list is left alone, so an open drop-down stays as it is.
    const QSignalBlocker block(OutPuts);
    const QFontMetrics fm(OutPuts->font());
    if (!same) {
        OutPuts->clear();
        for (const auto& [label, name] : entries) {
            OutPuts->addItem(label, name);
            OutPuts->setItemData(OutPuts->count() - 1, label, Qt::ToolTipRole);
        }
        // The drop-down is as wide as its longest name.
        int widest = 0;
        for (const auto& entry : entries)
            widest = std::max(widest, fm.horizontalAdvance(entry.first));
        OutPuts->view()->setMinimumWidth(widest + 32);
    }
    if (OutPuts->currentIndex() != selected) OutPuts->setCurrentIndex(selected);
    // The closed list tells the whole name in its hint when it does not fit.
    const QString hint = QStringLiteral("Output devices");
    const QString tip = fm.horizontalAdvance(OutPuts->currentText()) > OutPuts->width() - 32
                            ? hint + QStringLiteral(": ") + OutPuts->currentText()
                            : hint;
    if (OutPuts->toolTip() != tip) OutPuts->setToolTip(tip);
}

int TJoyCntrl::outputEntry(const QString& name) const {
    return OutPuts->findData(name);
}

void TJoyCntrl::selectOutput(int index) {
    OutPuts->setCurrentIndex(index);
    OutPutsChange();
}

void TJoyCntrl::OutPutsChange() {
    const int selected = OutPuts->currentIndex();
    QString name = OutPuts->itemData(selected).toString();
    if (name.isEmpty()) name = selected <= 0 ? QStringLiteral("None") : OutPuts->itemText(selected);
    RememberedOutput& outputs = player_->output();
    // The chosen output picked again while it is gone or waited for: it stays chosen.
    if (name.toStdString() == outputs.chosen() && hMidiOut() == 0 &&
        outputs.state() == RememberedOutput::State::Waiting)
        return;
    if (name.toStdString() == outputs.chosen() && outputs.state() == RememberedOutput::State::Gone)
        return;
    if (hMidiOut() != 0) CloseOutput();
    const MMRESULT e = outputs.choose(name.toStdString());
    if (e != MMSYSERR_NOERROR) {
        ShowMidiError("MidiOutPut error: ", e, this);
        SetupOutputs(); // back to None, from code
        return;
    }
    SetupOutputs();
}

void TJoyCntrl::outputChanged(int kind, MMRESULT error) {
    SetupOutputs();
    if (kind == RememberedOutput::Event::OpenFailed)
        ShowMidiError("MidiOutPut error: ", error, this);
}

void TJoyCntrl::CloseOutput() {
    if (hMidiOut() == 0) return;
    // The handle is forgotten before the close's box: nothing may send to a closed port.
    const MMRESULT closed = player_->closeOutput(
        [this](MMRESULT reset) { ShowMidiError("midiOutReset", reset, this); });
    if (closed != MMSYSERR_NOERROR) ShowMidiError("midiOutClose", closed, this);
}

void TJoyCntrl::ShowMidiError(const char* caption, MMRESULT error, QWidget* owner) {
    char text[256] = {};
    if (midiOutGetErrorText(error, text, 255) != MMSYSERR_NOERROR)
        std::snprintf(text, sizeof text, "Unknown Error %04Xh", static_cast<unsigned>(error));
    text[sizeof text - 1] = '\0';
    const QString title =
        (caption && *caption) ? QString::fromLatin1(caption) : QStringLiteral("Midi Output Error");
    QString shown = QString::fromUtf8(text);
    // A text longer than the 254 characters read (a long soundfont path, say) ends at a word
    // with an ellipsis, and the box goes on with the rest below it.
    QString rest;
    std::vector<char> whole(4096);
    if (midiOutGetErrorText(error, whole.data(), static_cast<uint32_t>(whole.size())) ==
            MMSYSERR_NOERROR &&
        std::strlen(whole.data()) > std::strlen(text)) {
        const QString all = QString::fromUtf8(whole.data());
        // Standard error has room for all of it.
        if (unattended_) return showMessage(title, all, QMessageBox::Critical, owner);
        // Whole characters and a whole word: the cut may have split either.
        int cut = static_cast<int>(QString::fromUtf8(text).size()) - 1;
        if (const int blank = all.lastIndexOf(QLatin1Char(' '), cut); blank > cut / 2) cut = blank;
        shown = all.left(cut) + QChar(0x2026);
        rest = QChar(0x2026) + all.mid(cut).trimmed();
    }
    showMessage(title, shown, QMessageBox::Critical, owner, rest);
}

void TJoyCntrl::showMessage(const QString& caption, const QString& text, int icon, QWidget* owner,
                            const QString& more) {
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
    if (!more.isEmpty()) box.setInformativeText(more);
    box.exec();
}

bool TJoyCntrl::establishCapture() {
    const bool captured = player_->capture();
    if (captured) {
        showNoJoystick(false);
        showJoystickInUse();
    }
    return captured;
}

void TJoyCntrl::releaseCapture() {
    player_->release();
}

bool TJoyCntrl::waitingForJoystick() const {
    return player_->joystick().waiting();
}

void TJoyCntrl::showJoystickInUse() {
    const std::string& name = player_->joystick().name();
    Start->setToolTip(name.empty() ? kStartHint
                                   : kStartHint + QStringLiteral("\nJoystick: ") +
                                         QString::fromStdString(name));
}

void TJoyCntrl::stopWaiting() {
    if (player_->joystick().waiting()) Start->setToolTip(kStartHint);
    player_->joystick().stopWaiting();
    showNoJoystick(false);
}

void TJoyCntrl::joystickChanged(int kind, MMRESULT reason) {
    switch (kind) {
    case JoystickWatch::Event::Waiting:
        if (Start->pOn()) { // capture failed with the switch at Stop: nothing to wait for
            player_->joystick().stopWaiting();
            return;
        }
        Start->setToolTip(captureFailure(reason));
        showNoJoystick(true);
        return;
    case JoystickWatch::Event::Captured: {
        // Plugged in while the switch is still at Start: as if the switch had been moved now
        // (the player runs from now on).
        showNoJoystick(false);
        showJoystickInUse();
        player_->applyStops(xPause->isChecked(), yPause->isChecked());
        return;
    }
    case JoystickWatch::Event::Unplugged:
        // The same word until it is back (capture resumes by itself).
        showNoJoystick(true);
        Start->setToolTip(captureFailure(JOYERR_UNPLUGGED));
        return;
    case JoystickWatch::Event::Replugged:
        showNoJoystick(false);
        showJoystickInUse();
        return;
    case JoystickWatch::Event::GaveUp:
        Start->setToolTip(kStartHint);
        showNoJoystick(false);
        return;
    default:
        return;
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
    if (player_->joystick().waiting()) {
        // Back to Stop while waiting for a joystick: stop waiting, stay stopped.
        stopWaiting();
        Start->setPOn(true);
    } else if (!Running()) {
        establishCapture();
    } else {
        releaseCapture();
        showNoJoystick(false);
        Start->setToolTip(kStartHint);
    }
    player_->applyStops(xPause->isChecked(), yPause->isChecked());
    player_->selectDefinitions(listSelections());
}

void TJoyCntrl::evPause(QObject* sender) {
    if (const DesignRow* row = rowOfTag(tagOf(sender), tags::Pause))
        assignmentOf(g_, row->input).Stop = axisStopped(row->pause->isChecked(), Running());
}

void TJoyCntrl::SpinChange(QObject* sender) {
    const int tag = tagOf(sender);
    if (tag != tags::kResolution && tag != tags::kPeriod) return;
    const bool running = Running();
    if (running) player_->release(true); // captured again below: the music plays on
    if (tag == tags::kResolution)
        g_.JoyResolution = static_cast<uint16_t>(Resolution->value());
    else
        g_.JoyPeriod = static_cast<uint16_t>(Period->value());
    if (running) establishCapture();
}

void TJoyCntrl::PanicClick() {
    if (!Running()) return;
    // Reset all controllers on every channel; the port stays open.
    player_->panic();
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
    const MoveResult r = player_->move(message.LParam);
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
    const ButtonResult r = player_->buttons(message.WParam, ButtonEdge::Press);
    if (noJoystickShown_) showNoJoystick(false);
    showButtonResult(r);
}

void TJoyCntrl::MMJoy1ButtonUp(JoyMessage& message) {
    message.Result = 0;
    const ButtonResult r = player_->buttons(message.WParam, ButtonEdge::Release);
    showButtonResult(r);
}

bool TJoyCntrl::event(QEvent* e) {
    if (dispatchJoyMessage(e, *this)) return true;
    return QWidget::event(e);
}
