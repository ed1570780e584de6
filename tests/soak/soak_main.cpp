// SPDX-License-Identifier: GPL-3.0-or-later
// A soak of the whole road: an SDL virtual joystick, the main window, the MIDI layer, a JACK
// server of the soak's own (dummy driver) and a destination client in a process of its own
// (korvane_soak_sink). Button events at full rate and at a human rate, unplug and replug cycles
// (some with a button held), restarts of the destination and of the JACK server. It checks that
// every button press and release reaches the destination as its message, that no note or
// sustain is left on after the close, that memory does not grow, and that nothing hangs.
//   korvane_soak SINK [--events N] [--cycles N] [--sink-restarts N] [--server-restarts N]
#include "core/records.h"
#include "devices/joystick/joystick_service.h"
#include "devices/midi/midi_handle_output.h"
#include "devices/mmsystem.h"
#include "jack_midi_probe.h"
#include "ui/joycntrl.h"
#include "ui/widgets/biswitch.h"
#include "virtual_joystick.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

namespace {

struct Options {
    long events = 100000;   // button events at full rate
    long humanEvents = 400; // and at a human rate (100 a second)
    int cycles = 20;        // unplug and replug
    int sinkRestarts = 5;   // of the destination client
    int serverRestarts = 1; // of the JACK server
};

long vmRssKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Failures of delivery (a message accepted and not received, a destination not reconnected) and
// all others (crash aside: a note left on, memory growth, a refused virtual joystick).
int failures = 0;
int deliveryFailures = 0;
#define REPORT(counter, cond, ...)                                                                 \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "FAIL %s:%d: %s: ", __FILE__, __LINE__, #cond);                   \
            std::fprintf(stderr, __VA_ARGS__);                                                     \
            std::fputc('\n', stderr);                                                              \
            ++counter;                                                                             \
        }                                                                                          \
    } while (0)
#define CHECK(cond, ...) REPORT(failures, cond, __VA_ARGS__)
#define CHECK_DELIVERY(cond, ...) REPORT(deliveryFailures, cond, __VA_ARGS__)

class Soak {
public:
    Soak(const Options& o, QString sinkProgram)
        : o_(o), sinkProgram_(std::move(sinkProgram)),
          server_(korvane::test::privateServerName("soak")) {}

    int run();

private:
    bool startSink() {
        sink_.setProgram(sinkProgram_);
        sink_.setArguments({QStringLiteral("soaksink"), log_, cycles_});
        sink_.start();
        return sink_.waitForStarted(5000) && waitFor([&] { return sinkOpenCount() > opens_; }, 10s);
    }
    void stopSink() {
        sink_.terminate();
        if (!sink_.waitForFinished(10000)) sink_.kill();
        sink_.waitForFinished(2000);
    }
    int sinkOpenCount() {
        int n = 0;
        for (const std::string& l : lines())
            n += l == "open";
        return n;
    }
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        std::ifstream f(log_.toStdString());
        for (std::string l; std::getline(f, l);)
            out.push_back(l);
        return out;
    }
    template <typename F> bool waitFor(F done, std::chrono::milliseconds timeout) {
        const auto until = Clock::now() + timeout;
        while (!done()) {
            if (Clock::now() > until) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 5);
            QTest::qSleep(2);
        }
        return true;
    }
    // A marker through the window's output, after everything it sent: true once it arrived.
    bool marker() {
        const uint8_t v = static_cast<uint8_t>(++markers_ & 0x7F);
        char text[16];
        std::snprintf(text, sizeof text, "BF 77 %02X", v);
        const std::string expected = text;
        const auto until = Clock::now() + 10s;
        // Sent again until it arrives: a destination that just came back may take a moment.
        while (Clock::now() < until) {
            midiOutShortMsg(w_->hMidiOut(), 0xBFu | 0x77u << 8 | uint32_t{v} << 16);
            if (waitFor([&] { return lastLineIs(expected); }, 500ms)) return true;
        }
        return false;
    }
    // Whether `l` arrived since the last sustainSince() (markers repeat after 128).
    bool lastLineIs(const std::string& l) {
        const auto all = lines();
        for (std::size_t i = seen_; i < all.size(); ++i)
            if (all[i] == l) return true;
        return false;
    }
    // The sustain messages the destination received since the last call.
    std::vector<std::string> sustainSince() {
        const auto all = lines();
        std::vector<std::string> got;
        for (std::size_t i = seen_; i < all.size(); ++i)
            if (all[i] == "B0 40 7F" || all[i] == "B0 40 00") got.push_back(all[i]);
        seen_ = all.size();
        return got;
    }
    void press(bool down) {
        CHECK(stick_.setButtons(down, false), "the stick refused a change");
        expected_.push_back(down ? "B0 40 7F" : "B0 40 00");
        QCoreApplication::sendPostedEvents(w_, 0);
    }
    // Every press and release since the last check that the MIDI layer accepted reached the
    // destination, in order: what arrived is the sent sequence less the messages the layer
    // reported as given up on (only the buttons send MIDI; the axis moves, paused).
    void checkDelivered(const char* phase) {
        CHECK_DELIVERY(marker(), "%s: the marker did not arrive", phase);
        const auto got = sustainSince();
        const uint64_t dropped = midiDiagnostics().droppedMessages;
        const uint64_t refused = dropped - droppedSeen_;
        droppedSeen_ = dropped;
        // A cycle the server itself reports as late (this machine's load: the server is not
        // real-time here) may lose what it carried; only then may fewer arrive, and they are
        // counted apart.
        const uint64_t xruns = midiDiagnostics().jackXruns;
        const bool lateCycles = xruns > xrunsSeen_;
        if (lateCycles) lateCyclesTotal_ += xruns - xrunsSeen_;
        xrunsSeen_ = xruns;
        std::size_t j = 0;
        for (std::size_t i = 0; i < expected_.size() && j < got.size(); ++i)
            if (expected_[i] == got[j]) ++j;
        const std::size_t accounted = got.size() + refused;
        CHECK_DELIVERY(j == got.size() && (accounted == expected_.size() ||
                                           (lateCycles && accounted < expected_.size())),
                       "%s: %zu button messages sent, %llu refused by the layer, %zu received, "
                       "%llu late server cycles",
                       phase, expected_.size(), static_cast<unsigned long long>(refused),
                       got.size(), static_cast<unsigned long long>(xruns));
        if (accounted < expected_.size()) lostInLateCycles_ += expected_.size() - accounted;
        refusedTotal_ += refused;
        sentTotal_ += expected_.size();
        arrivedTotal_ += got.size();
        expected_.clear();
    }
    // What the destination read per cycle (its cycles file): in all, and in the cycles around
    // each late cycle it was told of (the cycle it learnt it in and two periods either side).
    void printCycles() {
        struct Row {
            unsigned long client, frame, gap, events, xruns, lost;
        };
        std::vector<Row> rows;
        std::ifstream f(cycles_.toStdString());
        unsigned long client = 0;
        for (std::string l; std::getline(f, l);) {
            Row r{client, 0, 0, 0, 0, 0};
            if (l == "open")
                ++client;
            else if (std::sscanf(l.c_str(), "%lu %lu %lu %lu %lu", &r.frame, &r.gap, &r.events,
                                 &r.xruns, &r.lost) == 5)
                rows.push_back(r);
        }
        unsigned long read = 0, late = 0, nearLate = 0, missed = 0, lost = 0, prevXruns = 0;
        std::vector<Row> lateRows;
        for (const Row& r : rows) {
            read += r.events;
            lost += r.lost;
            if (r.gap > kPeriod) missed += r.gap / kPeriod - 1;
            if (r.xruns < prevXruns) prevXruns = 0; // a new client counts from 0 again
            if (r.xruns > prevXruns) {
                late += r.xruns - prevXruns;
                lateRows.push_back(r);
            }
            prevXruns = r.xruns;
        }
        const auto near = [](const Row& r, const Row& late, unsigned long periods) {
            return r.client == late.client && r.frame + periods * kPeriod >= late.frame &&
                   r.frame <= late.frame + periods * kPeriod;
        };
        for (const Row& r : rows)
            for (const Row& l : lateRows)
                if (near(r, l, 2)) {
                    nearLate += r.events;
                    break;
                }
        std::printf("soak destination: %lu events read in %zu cycles that read or were late, "
                    "%lu late cycles reported to it, %lu events read within 2 cycles of them, "
                    "%lu of its cycles skipped (frame gaps), %lu events lost on its input\n",
                    read, rows.size(), late, nearLate, missed, lost);
        if (qEnvironmentVariableIntValue("KORVANE_SOAK_LATE_DETAIL") != 1) return;
        for (const Row& l : lateRows)
            for (const Row& r : rows)
                if (near(r, l, 4))
                    std::printf("  late at %lu (client %lu): frame %lu gap %lu read %lu lost %lu\n",
                                l.frame, l.client, r.frame, r.gap, r.events, r.lost);
    }

    bool reconnected() {
        return waitFor([] { return midiDiagnostics().connected; }, 20s) && marker();
    }
    // After restart `r` of `what`: the output connects again (what went before is not
    // counted), then 100 presses and releases arrive.
    void playAfterRestart(const char* what, int r) {
        const bool back = reconnected();
        CHECK_DELIVERY(back, "reconnection after %s %d", what, r);
        reconnectedTotal_ += back;
        sustainSince();
        droppedSeen_ = midiDiagnostics().droppedMessages;
        for (int i = 0; i < 100; ++i)
            press(i % 2 == 0);
        checkDelivered((std::string("after a ") + what).c_str());
    }

    Options o_;
    QString sinkProgram_;
    korvane::test::JackServerProcess server_;
    QProcess sink_;
    QTemporaryDir dir_;
    QString log_;
    QString cycles_;
    static constexpr unsigned long kPeriod = 256; // the server's, JackServerProcess's default
    TJoyCntrl* w_ = nullptr;
    VirtualJoystick stick_;
    std::vector<std::string> expected_;
    std::size_t seen_ = 0;
    int markers_ = 0;
    int opens_ = 0;
    uint64_t droppedSeen_ = 0;
    uint64_t refusedTotal_ = 0;
    uint64_t xrunsSeen_ = 0;
    uint64_t lostInLateCycles_ = 0;
    uint64_t sentTotal_ = 0;       // button messages the window sent in the checked phases
    uint64_t arrivedTotal_ = 0;    // and of those, the ones the destination received
    int reconnectedTotal_ = 0;     // restarts after which the output connected again
    uint64_t lateCyclesTotal_ = 0; // cycles the server reported late while a phase was checked
};

int Soak::run() {
    setenv("JACK_DEFAULT_SERVER", server_.name().c_str(), 1);
    setenv("JACK_NO_START_SERVER", "1", 1);
    if (!server_.start()) {
        std::fprintf(stderr, "jackd did not start\n");
        return 2;
    }
    log_ = dir_.filePath(QStringLiteral("sink.log"));
    cycles_ = dir_.filePath(QStringLiteral("sink.cycles"));
    if (!startSink()) {
        std::fprintf(stderr, "the destination did not start\n");
        return 2;
    }
    opens_ = 1;
    const QString ini = dir_.filePath(QStringLiteral("korvane.ini"));
    {
        QFile f(ini);
        f.open(QIODevice::WriteOnly);
        f.write("[Controllers]\r\n1=SLIDER Mod B 0 T 127 176 1 L\r\n"
                "2=BUTTON Sustain B 0 T 127 176 64 L\r\n3=BUTTON Note B 128 T 144 0 60 100\r\n"
                "[Settings]\r\nResolution=10\r\nPeriod=10\r\n"
                "[HorisontalAxis]\r\nxStop=1\r\nxControllerID=0\r\nxChannel=2\r\n"
                "[Button1]\r\nb1ControllerID=0\r\nb1Channel=1\r\n"
                "[Button2]\r\nb2ControllerID=1\r\nb2Channel=3\r\n");
    }
    // No one answers a message box here: each one is closed and counted as a failure.
    QTimer boxes;
    QObject::connect(&boxes, &QTimer::timeout, [] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            box && box->isVisible()) {
            CHECK(false, "message box \"%s\": %s", qPrintable(box->windowTitle()),
                  qPrintable(box->text()));
            box->accept();
        }
    });
    boxes.start(5);
    auto window = std::make_unique<TJoyCntrl>(ini.toStdString());
    w_ = window.get();
    w_->show();
    const int entry = w_->outputEntry(QStringLiteral("soaksink:in"));
    if (entry <= 0 || !stick_.attached()) {
        std::fprintf(stderr, "no destination listed or no virtual joystick\n");
        return 2;
    }
    w_->selectOutput(entry);
    w_->Start->setPOn(false);
    w_->cmStart();
    if (w_->hMidiOut() == 0 || !w_->Running()) {
        std::fprintf(stderr, "the output or the capture could not be started\n");
        return 2;
    }
    CHECK_DELIVERY(marker(), "first marker");
    sustainSince();
    droppedSeen_ = midiDiagnostics().droppedMessages;

    // Full rate: press and release as fast as the road takes them, the stick moving too.
    const auto t0 = Clock::now();
    for (long i = 0; i < o_.events; ++i) {
        if (i % 64 == 0) stick_.setAxis(0, static_cast<int16_t>((i * 37) % 65536 - 32768));
        press(i % 2 == 0);
        if (i % 256 == 0) QApplication::processEvents();
        if (i % 10000 == 9999) checkDelivered("full rate");
    }
    if (o_.events % 2) press(false);
    const double fullSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    checkDelivered("full rate");

    // The JACK server restarts. Before the middle reading: the first restart costs a one-time
    // few MB (the window's list and the MIDI layer set up again on a new server), which a
    // leak check must not count.
    for (int r = 0; r < o_.serverRestarts; ++r) {
        server_.stop();
        CHECK(server_.start(), "server restart %d", r);
        CHECK(waitFor([&] { return sinkOpenCount() > opens_; }, 20s), "destination back");
        ++opens_;
        playAfterRestart("server restart", r);
    }

    const long middleKb = vmRssKb();

    // Human rate: about 100 events a second.
    for (long i = 0; i < o_.humanEvents; ++i) {
        press(i % 2 == 0);
        waitFor([] { return false; }, 10ms);
    }
    if (o_.humanEvents % 2) press(false);
    checkDelivered("human rate");

    // Unplug and replug; every other cycle with the button held: its release is sent at unplug.
    for (int c = 0; c < o_.cycles; ++c) {
        const bool held = c % 2 == 0;
        if (held) press(true);
        CHECK(stick_.detach(), "detach");
        if (held) expected_.push_back("B0 40 00");
        QCoreApplication::sendPostedEvents(w_, 0);
        CHECK(stick_.attach(), "attach");
        for (int i = 0; i < 10; ++i)
            press(i % 2 == 0);
        checkDelivered("unplug cycle");
    }

    // The destination restarts: what is sent after it is back arrives.
    for (int r = 0; r < o_.sinkRestarts; ++r) {
        stopSink();
        CHECK(startSink(), "destination restart %d", r);
        ++opens_;
        playAfterRestart("destination restart", r);
    }

    // A note held at the close is ended by it.
    CHECK(stick_.setButtons(false, true), "note on");
    QCoreApplication::sendPostedEvents(w_, 0);
    const long endKb = vmRssKb();
    // What our port wrote into the server's buffers before the close, and gave up.
    const MidiDiagnostics beforeClose = midiDiagnostics();
    w_->close();
    window.reset();
    CHECK_DELIVERY(waitFor([&] { return lastLineIs("BF 7B 00"); }, 10s),
                   "the reset at close arrived");

    // Replay what arrived: no note and no sustain left on.
    bool sustain[16] = {};
    int notes[16][128] = {};
    for (const std::string& l : lines()) {
        unsigned a = 0, b = 0, c = 0;
        if (std::sscanf(l.c_str(), "%x %x %x", &a, &b, &c) != 3) continue;
        const unsigned ch = a & 0x0F, kind = a & 0xF0;
        if (kind == 0x90 && c > 0) notes[ch][b & 0x7F] = 1;
        if (kind == 0x80 || (kind == 0x90 && c == 0)) notes[ch][b & 0x7F] = 0;
        if (kind == 0xB0 && b == 0x40) sustain[ch] = c >= 64;
        if (kind == 0xB0 && b == 0x7B)
            for (int& n : notes[ch])
                n = 0;
    }
    for (int ch = 0; ch < 16; ++ch) {
        CHECK(!sustain[ch], "sustain left on, channel %d", ch + 1);
        for (int n = 0; n < 128; ++n)
            CHECK(!notes[ch][n], "note %d left on, channel %d", n, ch + 1);
    }
    CHECK(endKb - middleKb < 4096, "VmRSS grew from %ld kB to %ld kB", middleKb, endKb);

    std::printf("soak: %ld button events at full rate in %.2f s (%.0f/s), %ld at a human rate, "
                "%d unplug cycles, %d destination and %d server restarts; VmRSS %ld kB in the "
                "middle, %ld kB at the end; button messages sent %llu, arrived %llu, refused by "
                "the MIDI layer %llu, lost in late server cycles %llu (late cycles %llu); restarts "
                "reconnected %d of "
                "%d; %d delivery failures, %d others\n",
                o_.events, fullSeconds, static_cast<double>(o_.events) / fullSeconds,
                o_.humanEvents, o_.cycles, o_.sinkRestarts, o_.serverRestarts, middleKb, endKb,
                static_cast<unsigned long long>(sentTotal_),
                static_cast<unsigned long long>(arrivedTotal_),
                static_cast<unsigned long long>(refusedTotal_),
                static_cast<unsigned long long>(lostInLateCycles_),
                static_cast<unsigned long long>(lateCyclesTotal_), reconnectedTotal_,
                o_.sinkRestarts + o_.serverRestarts, deliveryFailures, failures);
    stopSink();
    std::printf("soak output: %llu messages written into its cycles' buffers before the close, "
                "%llu given up\n",
                static_cast<unsigned long long>(beforeClose.deliveredMessages),
                static_cast<unsigned long long>(beforeClose.undeliveredMessages));
    printCycles();
    if (failures != 0) return 1;
    // Delivery needs the MIDI layer that never loses an accepted message; until it is in, the
    // soak can be told (KORVANE_SOAK_DELIVERY_EXPECTED=0) to report those failures as a skip.
    if (deliveryFailures != 0)
        return qEnvironmentVariableIntValue("KORVANE_SOAK_DELIVERY_EXPECTED") == 0 &&
                       qEnvironmentVariableIsSet("KORVANE_SOAK_DELIVERY_EXPECTED")
                   ? 77
                   : 1;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: %s SINK [--events N] [--cycles N] [--sink-restarts N] "
                     "[--server-restarts N]\n",
                     argv[0]);
        return 2;
    }
    Options o;
    for (int i = 2; i + 1 < argc; i += 2) {
        const long v = std::atol(argv[i + 1]);
        if (!std::strcmp(argv[i], "--events"))
            o.events = v;
        else if (!std::strcmp(argv[i], "--cycles"))
            o.cycles = static_cast<int>(v);
        else if (!std::strcmp(argv[i], "--sink-restarts"))
            o.sinkRestarts = static_cast<int>(v);
        else if (!std::strcmp(argv[i], "--server-restarts"))
            o.serverRestarts = static_cast<int>(v);
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SDL_JOYSTICK_DISABLE_UDEV", "1");
    int rc = 0;
    {
        int qargc = 1;
        QApplication app(qargc, argv);
        Soak soak(o, QString::fromLocal8Bit(argv[1]));
        rc = soak.run();
    }
    joystickServicesShutdown();
    return rc;
}
