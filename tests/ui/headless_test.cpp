// SPDX-License-Identifier: GPL-3.0-or-later
// korvane --headless on the real parts: the JACK server of the tests with a client of the test as
// the destination, and an SDL virtual joystick inside the headless process (the harness runs the
// program's own runHeadless); and the real program without a display.
#include "headless_process.h"
#include "jack_midi_probe.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Bytes = std::vector<uint8_t>;

// The profile a user saved in the window: modulation on the horizontal axis (channel 1), pitch
// bend on the vertical one (channel 2), sustain on button 1, and the output to wait for.
QByteArray profileFor(const QString& output) {
    return QStringLiteral("; my stage rig\r\n"
                          "[Controllers]\r\n"
                          "1=SLIDER Mod B 0 T 127 176 1 L\r\n"
                          "2=SLIDER Bend B 0 T 16383 224 L H\r\n"
                          "3=BUTTON Sustain B 0 T 127 176 64 L\r\n"
                          "[Settings]\r\nResolution=10\r\nPeriod=10\r\nOutput=%1\r\n"
                          "[HorisontalAxis]\r\nxChannel=1\r\nxReverse=0\r\nxControllerID=0\r\n"
                          "[VerticalAxis]\r\nyChannel=2\r\nyReverse=0\r\nyControllerID=1\r\n"
                          "[Button1]\r\nb1ControllerID=0\r\nb1Channel=1\r\n")
        .arg(output)
        .toUtf8();
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath(QStringLiteral("stage.ini"));
    }
    void write(const QByteArray& bytes) {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir dir_;
    QString path_;
};

} // namespace

TEST_F(HeadlessTest, PlaysTheProfileOnAnOutputThatAppearsAfterItAndResetsOnSigterm) {
    korvane::test::JackMidiProbe synth("in", "kh" + std::to_string(getpid()));
    const QString name = QStringLiteral("kh%1:in").arg(getpid());
    const QByteArray saved = profileFor(name);
    write(saved);

    Headless h(QStringLiteral(KORVANE_HEADLESS_HARNESS), {QStringLiteral("--profile"), path_});
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.saidOnStderr(QStringLiteral("output \"%1\" is not there; waiting").arg(name)))
        << h.log().toStdString();
    ASSERT_TRUE(h.saidOnStderr(QStringLiteral("waiting for a joystick"))) << h.log().toStdString();

    // The joystick is plugged in, then the synth starts.
    ASSERT_TRUE(h.command(QStringLiteral("attach"))) << h.log().toStdString();
    ASSERT_TRUE(h.saidOnStderr(QStringLiteral("plugged in; playing"))) << h.log().toStdString();
    ASSERT_TRUE(synth.open());
    ASSERT_TRUE(h.saidOnStderr(QStringLiteral("output \"%1\" connected (JACK)").arg(name)))
        << h.log().toStdString();

    // The profile's definitions and channels play.
    ASSERT_TRUE(h.command(QStringLiteral("move 65535 65535")));
    ASSERT_TRUE(h.command(QStringLiteral("buttons 1 0")));
    ASSERT_TRUE(synth.waitForEvents(3, std::chrono::seconds(5)));
    const std::vector<Bytes> played = synth.messages();
    const std::vector<Bytes> expected{{0xB0, 0x01, 120}, {0xE1, 0x7C, 0x7F}, {0xB0, 0x40, 0x7F}};
    EXPECT_EQ(played, expected);
    synth.clear();

    // SIGTERM: the output is reset (the held sustain too), status 0, the profile as it was.
    EXPECT_EQ(h.endWith(SIGTERM), 0) << h.log().toStdString();
    ASSERT_TRUE(synth.waitForEvents(32, std::chrono::seconds(5)));
    std::vector<Bytes> reset;
    for (uint8_t ch = 0; ch < 16; ++ch) {
        reset.push_back({static_cast<uint8_t>(0xB0 | ch), 0x40, 0x00});
        reset.push_back({static_cast<uint8_t>(0xB0 | ch), 0x7B, 0x00});
    }
    EXPECT_EQ(synth.messages(), reset);
    EXPECT_TRUE(h.log().contains(QStringLiteral("SIGTERM: output reset and closed; ending")));
    EXPECT_EQ(bytesOf(path_), saved) << "headless writes nothing to the profile";
    // Every line of the log is one of ours.
    for (const QString& line : h.log().split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(QStringLiteral("korvane: "))) << line.toStdString();
}

TEST_F(HeadlessTest, TheProgramRunsWithoutADisplayAndEndsOnSigint) {
    const QByteArray saved = profileFor(QStringLiteral("Korvane (virtual port)"));
    write(saved);
    Headless h(QStringLiteral(KORVANE_PROGRAM),
               {QStringLiteral("--headless"), QStringLiteral("--profile"), path_});
    ASSERT_TRUE(h.started());
    ASSERT_TRUE(h.saidOnStderr(QStringLiteral("output \"Korvane (virtual port)\" connected")))
        << h.log().toStdString();
    ASSERT_TRUE(h.saidOnStderr(QStringLiteral("waiting for a joystick"))) << h.log().toStdString();
    EXPECT_EQ(h.endWith(SIGINT), 0) << h.log().toStdString();
    EXPECT_EQ(bytesOf(path_), saved);
}

// Started before its JACK server, headless says so and waits; once the server runs, the
// remembered output opens, whether a destination that appears with it or the built-in synth,
// whose first open failed for want of audio.
TEST_F(HeadlessTest, StartedBeforeTheJackServerItWaitsForItAndOpensTheOutputThen) {
    if (std::getenv("KORVANE_JACK_IS_PIPEWIRE"))
        GTEST_SKIP() << "starts a jackd of its own, which PipeWire's JACK library cannot reach";
    // Named after the tests' own server, so a rerun takes the same place in JACK's table.
    const std::string server = qgetenv("JACK_DEFAULT_SERVER").toStdString() + "-late";
    const QString probeName = QStringLiteral("kl%1:in").arg(getpid());
    struct Case {
        QString output;
        QString toldAtStart;
    } const cases[] = {
        {probeName, QStringLiteral("output \"%1\" is not there and the JACK server is not running; "
                                   "waiting")
                        .arg(probeName)},
        {QStringLiteral("Korvane synth"),
         QStringLiteral("output \"Korvane synth\" could not be opened: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        write(profileFor(c.output));
        Headless h(QStringLiteral(KORVANE_HEADLESS_HARNESS), {QStringLiteral("--profile"), path_},
                   QString::fromStdString(server));
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.saidOnStderr(c.toldAtStart)) << h.log().toStdString();
        EXPECT_FALSE(h.log().contains(QStringLiteral("\"None\""))) << h.log().toStdString();

        korvane::test::JackServerProcess jack(server);
        ASSERT_TRUE(jack.start());
        // The destination is a client of that server.
        const QByteArray tests = qgetenv("JACK_DEFAULT_SERVER");
        qputenv("JACK_DEFAULT_SERVER", QByteArray::fromStdString(server));
        korvane::test::JackMidiProbe probe("in", "kl" + std::to_string(getpid()));
        ASSERT_TRUE(probe.open());
        qputenv("JACK_DEFAULT_SERVER", tests);
        ASSERT_TRUE(h.saidOnStderr(QStringLiteral("output \"%1\" connected").arg(c.output), 20000))
            << h.log().toStdString();
        EXPECT_EQ(h.endWith(SIGTERM), 0) << h.log().toStdString();
    }
}

// A profile that is no file to read plays nothing; the first line says why, as --check does,
// and a named pipe with no writer is never waited on.
TEST_F(HeadlessTest, AProfileThatCannotBeReadIsNamedWithTheReasonOnTheFirstLine) {
    const QString folder = dir_.filePath(QStringLiteral("a folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString pipe = dir_.filePath(QStringLiteral("a pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    struct Case {
        QString profile;
        QString reason;
    } const cases[] = {
        {folder, QStringLiteral("it is a directory")},
        {pipe, QStringLiteral("it is a named pipe (FIFO), not a regular file")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile.toStdString());
        Headless h(QStringLiteral(KORVANE_PROGRAM),
                   {QStringLiteral("--headless"), QStringLiteral("--profile"), c.profile});
        ASSERT_TRUE(h.started());
        ASSERT_TRUE(h.saidOnStderr(
            QStringLiteral("headless with %1: 0 slider and 0 button definitions (cannot read %1: "
                           "%2)")
                .arg(c.profile, c.reason)))
            << h.log().toStdString();
        ASSERT_TRUE(h.saidOnStderr(QStringLiteral("waiting for a joystick")))
            << h.log().toStdString();
        EXPECT_EQ(h.endWith(SIGTERM), 0) << h.log().toStdString();
    }
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(pipe).constData(), &after), 0);
    EXPECT_TRUE(S_ISFIFO(after.st_mode)) << "headless leaves the pipe as it was";
}

// A synth that cannot open tells its whole text, however long (the window reads 255 characters
// and shows the rest below; headless prints it all).
TEST_F(HeadlessTest, AnOutputThatCannotOpenIsToldWhole) {
    const QString missing = dir_.filePath(QString(120, QLatin1Char('d')) + QLatin1Char('/') +
                                          QString(100, QLatin1Char('e')) + ".sf2");
    write(QStringLiteral("[Controllers]\n1=SLIDER Mod B 0 T 127 176 1 L\n"
                         "[Settings]\nOutput=Korvane synth\nSoundFont=%1\n")
              .arg(missing)
              .toUtf8());
    Headless h(QStringLiteral(KORVANE_PROGRAM),
               {QStringLiteral("--headless"), QStringLiteral("--profile"), path_});
    ASSERT_TRUE(h.started());
    const QString text =
        QStringLiteral("output \"Korvane synth\" could not be opened: The Korvane synth has no "
                       "soundfont: install one or name it with SoundFont= in [Settings] (The "
                       "soundfont \"%1\" named by SoundFont in [Settings] cannot be read or is "
                       "not a soundfont.); trying again when the outputs change")
            .arg(missing);
    ASSERT_GT(text.size(), 255);
    EXPECT_TRUE(h.saidOnStderr(text)) << h.log().toStdString();
    EXPECT_EQ(h.endWith(SIGTERM), 0) << h.log().toStdString();
}
