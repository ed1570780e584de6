// SPDX-License-Identifier: GPL-3.0-or-later
// The MIDI monitor: every message sent to the output while it is open, with its time, bytes,
// what sent it (stick, button, panic, the reset of an output closed) and meaning, the messages
// per second and the dropped count. Its tap sits in front of the output
// only while the window is open.
#pragma once

#include "core/midi_tap.h"

#include <QElapsedTimer>
#include <QTime>
#include <QWidget>

#include <cstdint>
#include <deque>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class Workshop;

class MidiMonitorWindow : public QWidget {
    Q_OBJECT
public:
    explicit MidiMonitorWindow(Workshop& workshop);
    ~MidiMonitorWindow() override;

    // Takes what the tap kept and shows it (the window does this ten times a second).
    void takeMessages();
    // The shown lines, oldest first.
    QStringList lines() const;

    QLabel* header; // the columns' names above the log
    QPlainTextEdit* log;
    QLabel* status;
    QPushButton* pauseButton;
    QPushButton* clearButton;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void install();
    void uninstall();
    void showStatus();

    Workshop& workshop_;
    std::unique_ptr<MonitorTap> tap_;
    QTimer* poll_;
    std::vector<MonitoredMessage> batch_;
    std::deque<int64_t> lastSecond_; // times of the messages of the last second
    int64_t openedNs_ = 0;
    QTime openedAt_;
    uint64_t shownDropped_ = 0;
    uint64_t shownMissed_ = 0;
};
