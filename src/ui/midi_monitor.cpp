// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi_monitor.h"

#include "core/midi_decode.h"
#include "joycntrl.h"
#include "more_inputs_pad.h"
#include "workshop.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace {

// Shows the messages going to the MIDI output by placing a tap in front of the device output while
// the window is open. Showing the window installs the tap and starts a timer; each tick drains the
// tap, appends lines to the log and renews the status text. Closing drains once more and takes the
// tap out again, keeping its final counts for the status.
constexpr int kOriginWidth = 6; // "button"

// Message times are subtracted from and compared with this value, so both have to come from the
// same steady clock, which changes to the system time do not disturb.
int64_t steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

MidiMonitorWindow::MidiMonitorWindow(Workshop& workshop)
    : QWidget(&workshop.window(), Qt::Window), workshop_(workshop), poll_(new QTimer(this)) {
    setObjectName(QStringLiteral("MidiMonitor"));
    setWindowTitle(QStringLiteral("Korvane MIDI Monitor"));
    resize(520, 400);

    log = new QPlainTextEdit(this);
    log->setObjectName(QStringLiteral("monitorLog"));
    log->setReadOnly(true);
    // Past 5000 lines the log drops its oldest ones, which bounds memory on a long run.
    log->setMaximumBlockCount(5000);
    log->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    log->setLineWrapMode(QPlainTextEdit::NoWrap);
    log->setPlaceholderText(QStringLiteral(
        "Every message that goes to the output while this window is open: from the stick, the "
        "buttons, the panic, and the reset when the output is changed or closed."));
    // The same face as the lines below, so the names stand over their columns.
    header = new QLabel(
        QStringLiteral("%1  %2  %3  %4")
            .arg(QStringLiteral("Time").leftJustified(12), QStringLiteral("Bytes").leftJustified(8),
                 QStringLiteral("From").leftJustified(kOriginWidth), QStringLiteral("Meaning")),
        this);
    header->setObjectName(QStringLiteral("monitorHeader"));
    header->setFont(log->font());
    // The log insets its text by its frame and document margin; the header needs the same indent
    // to line up.
    header->setIndent(log->frameWidth() + static_cast<int>(log->document()->documentMargin()));
    status = new QLabel(this);
    status->setObjectName(QStringLiteral("monitorStatus"));
    pauseButton = new QPushButton(QStringLiteral("Pause"), this);
    pauseButton->setObjectName(QStringLiteral("monitorPause"));
    pauseButton->setCheckable(true);
    pauseButton->setToolTip(QStringLiteral("Stop adding lines; the counts go on"));
    clearButton = new QPushButton(QStringLiteral("Clear"), this);
    clearButton->setObjectName(QStringLiteral("monitorClear"));

    auto* bar = new QHBoxLayout;
    bar->addWidget(status, 1);
    bar->addWidget(pauseButton);
    bar->addWidget(clearButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(log, 1);
    layout->addLayout(bar);

    connect(clearButton, &QPushButton::clicked, log, &QPlainTextEdit::clear);
    poll_->setInterval(100);
    connect(poll_, &QTimer::timeout, this, &MidiMonitorWindow::takeMessages);
    // The status names the transposition, so it is renewed at once instead of at the next tick,
    // and also while the window is closed and the timer stopped.
    connect(&workshop, &Workshop::transpositionChanged, this, [this] { showStatus(); });
    addAction(workshop.definitionsAction); // Ctrl+D from here too
    showStatus();
}

// Covers deletion while still open: the workshop must not keep a pointer to a tap that is about to
// be freed.
MidiMonitorWindow::~MidiMonitorWindow() {
    uninstall();
}

void MidiMonitorWindow::install() {
    // A window can be shown again without having been closed; the tap and its counts then carry
    // on.
    if (tap_) return;
    tap_ = std::make_unique<MonitorTap>(workshop_.window().deviceOutput());
    // Steady and wall clock are read together, so a message's steady time can later be turned into
    // a time of day.
    openedNs_ = steadyNs();
    openedAt_ = QTime::currentTime();
    shownDropped_ = shownMissed_ = 0;
    workshop_.setTap(tap_.get());
    poll_->start();
}

void MidiMonitorWindow::uninstall() {
    if (!tap_) return;
    poll_->stop();
    // Cleared just when the workshop still points to this tap, so a different one would be left in
    // place.
    if (workshop_.tap() == tap_.get()) workshop_.setTap(nullptr);
    // The counts live in the tap, so they are saved before it is destroyed.
    shownDropped_ += tap_->dropped();
    shownMissed_ += tap_->missed();
    tap_.reset();
}

void MidiMonitorWindow::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    install();
}

void MidiMonitorWindow::closeEvent(QCloseEvent* e) {
    // Closed: the output goes back to having nothing in front of it.
    takeMessages();
    // After the drain above, since messages still waiting in the tap would be lost with it.
    uninstall();
    QWidget::closeEvent(e);
}

void MidiMonitorWindow::takeMessages() {
    if (!tap_) return;
    batch_.clear();
    tap_->drain(batch_);
    const int64_t now = steadyNs();
    QStringList added;
    for (const MonitoredMessage& m : batch_) {
        // Counted before the pause check, so the rate stays right while no lines are added.
        // Messages drained during a pause are not shown later.
        lastSecond_.push_back(m.timeNs);
        if (pauseButton->isChecked()) continue;
        // With the window opened at 12:00:00.000, a message stamped 1,500,000,000 ns later shows
        // 12:00:01.500.
        const QTime at = openedAt_.addMSecs(static_cast<int>((m.timeNs - openedNs_) / 1000000));
        added << QStringLiteral("%1  %2  %3  %4%5")
                     .arg(at.toString(QStringLiteral("HH:mm:ss.zzz")),
                          QString::fromStdString(shortMessageHex(m.message)).leftJustified(8),
                          QString::fromLatin1(originName(m.origin)).leftJustified(kOriginWidth),
                          QString::fromStdString(decodeShortMessage(m.message)),
                          m.dropped ? QStringLiteral("  (dropped)") : QString());
    }
    // Times are in arrival order, so removing from the front until one is at most a second old
    // leaves exactly the last second, and the size is the rate.
    while (!lastSecond_.empty() && lastSecond_.front() < now - 1000000000)
        lastSecond_.pop_front();
    // One append for the whole batch; with nothing new it is skipped, as it would add an empty
    // line.
    if (!added.isEmpty()) log->appendPlainText(added.join(QLatin1Char('\n')));
    showStatus();
}

QStringList MidiMonitorWindow::lines() const {
    const QString text = log->toPlainText();
    // Splitting an empty text would give one empty line instead of none.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

void MidiMonitorWindow::showStatus() {
    // Saved counts plus those of the live tap; the saved ones are zeroed at install and filled at
    // uninstall, so nothing is counted twice.
    const uint64_t dropped = shownDropped_ + (tap_ ? tap_->dropped() : 0);
    const uint64_t missed = shownMissed_ + (tap_ ? tap_->missed() : 0);
    QString text = QStringLiteral("%1 messages/s, %2 dropped")
                       .arg(static_cast<qulonglong>(lastSecond_.size()))
                       .arg(static_cast<qulonglong>(dropped));
    if (missed > 0)
        text += QStringLiteral(", %1 not shown (too many)").arg(static_cast<qulonglong>(missed));
    if (const int shift = workshop_.window().player().transposition(); shift != 0)
        text += QStringLiteral(", notes transposed ") + semitonesText(shift);
    if (workshop_.window().hMidiOut() == 0) text += QStringLiteral(" - no output open");
    status->setText(text);
}
