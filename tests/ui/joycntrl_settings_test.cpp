// SPDX-License-Identifier: GPL-3.0-or-later
// Loading every setting into the assignments and the controls at start, and writing them
// back from the controls at close.
#include "joycntrl_fixture.h"

#include "settings/ini_index.h"
#include "settings/player_settings.h"
#include "settings/profile_cache.h"
#include "ui/widgets/radiogroup.h"
#include "ui/widgets/spinedit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <cstring>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LoadRow {
    const char* what;
    bool file;        // false: no profile file at all
    bool definitions; // the [Controllers] section of the fixture
    const char* keys; // extra profile text
    // expected horizontal axis: shown and stored
    int xChanShown, xChannel;
    bool xRevShown, xReverse;
    int xCenterShown, xCenter;
    int xListShown;
    bool xPaused;
    // vertical axis, buttons
    bool yRev;
    int yListShown, b1ListShown;
    // spin edits: shown and stored
    int resolutionShown, resolution, periodShown, period;
};

const LoadRow kLoadRows[] = {
    {"no settings keys", true, true, "", 0, 0, false, false, 5, 5, 0, false, true, 0, 0, 10, 10, 50,
     50},
    {"no file at all", false, false, "", 0, 0, false, false, 5, 5, -1, false, true, -1, -1, 10, 10,
     50, 50},
    {"xChannel 16", true, true, "[HorisontalAxis]\nxChannel=16\n", 15, 15, false, false, 5, 5, 0,
     false, true, 0, 0, 10, 10, 50, 50},
    {"xChannel 0", true, true, "[HorisontalAxis]\nxChannel=0\n", 15, 15, false, false, 5, 5, 0,
     false, true, 0, 0, 10, 10, 50, 50},
    {"xChannel 40", true, true, "[HorisontalAxis]\nxChannel=40\n", 15, 15, false, false, 5, 5, 0,
     false, true, 0, 0, 10, 10, 50, 50},
    {"xCenterPosition 20", true, true, "[HorisontalAxis]\nxCenterPosition=20\n", 0, 0, false, false,
     10, 20, 0, false, true, 0, 0, 10, 10, 50, 50},
    {"xReverse 2", true, true, "[HorisontalAxis]\nxReverse=2\n", 0, 0, false, false, 5, 5, 0, false,
     true, 0, 0, 10, 10, 50, 50},
    {"xReverse 1, xStop 1", true, true, "[HorisontalAxis]\nxReverse=1\nxStop=1\n", 0, 0, true, true,
     5, 5, 0, true, true, 0, 0, 10, 10, 50, 50},
    {"controller index past the end", true, true,
     "[HorisontalAxis]\nxControllerID=2\n[VerticalAxis]\nyControllerID=1\nyReverse=0\n"
     "[Button1]\nb1ControllerID=7\n",
     0, 0, false, false, 5, 5, -1, false, false, 1, -1, 10, 10, 50, 50},
    {"resolution kept, period below the range", true, true,
     "[Settings]\nResolution=600\nPeriod=5\n", 0, 0, false, false, 5, 5, 0, false, true, 0, 0, 600,
     600, 10, 5},
    {"resolution above the range", true, true, "[Settings]\nResolution=5000\nPeriod=1000\n", 0, 0,
     false, false, 5, 5, 0, false, true, 0, 0, 1000, 1000, 1000, 1000},
};

} // namespace

TEST_F(JoyCntrlTest, InitShowsEverySettingByTheLoadingRules) {
    for (const LoadRow& row : kLoadRows) {
        SCOPED_TRACE(row.what);
        resetGlobals();
        QFile::remove(iniPath_);
        if (row.file)
            writeProfile((row.definitions ? definitions() : QString()) +
                         QString::fromLatin1(row.keys));
        TJoyCntrl& w = open();

        EXPECT_EQ(w.xChan->itemIndex(), row.xChanShown);
        EXPECT_EQ(Globals.AxisX.Channel, row.xChannel);
        EXPECT_EQ(w.xRev->isChecked(), row.xRevShown);
        EXPECT_EQ(Globals.AxisX.Reverse, row.xReverse);
        EXPECT_EQ(w.XCenter->value(), row.xCenterShown);
        EXPECT_EQ(Globals.AxisX.Center, row.xCenter);
        EXPECT_EQ(w.XSens->value(), 10);
        EXPECT_EQ(Globals.AxisX.Sens, 10);
        EXPECT_EQ(w.XControllers->currentIndex(), row.xListShown);
        EXPECT_EQ(w.xPause->isChecked(), row.xPaused);
        EXPECT_EQ(Globals.AxisX.Stop, row.xPaused);

        EXPECT_EQ(w.yRev->isChecked(), row.yRev);
        EXPECT_EQ(Globals.AxisY.Reverse, row.yRev);
        EXPECT_EQ(w.YChan->itemIndex(), 0);
        EXPECT_EQ(w.YCenter->value(), 5);
        EXPECT_EQ(w.YSens->value(), 10);
        EXPECT_FALSE(w.yPause->isChecked());
        EXPECT_EQ(w.YControllers->currentIndex(), row.yListShown);
        EXPECT_EQ(w.b1Controllers->currentIndex(), row.b1ListShown);
        EXPECT_EQ(w.b1Chan->itemIndex(), 0);
        EXPECT_EQ(w.b2Chan->itemIndex(), 0);

        EXPECT_EQ(w.Resolution->value(), row.resolutionShown);
        EXPECT_EQ(Globals.JoyResolution, row.resolution);
        EXPECT_EQ(w.Period->value(), row.periodShown);
        EXPECT_EQ(Globals.JoyPeriod, row.period);

        // Showing a list's selection copies no definition; nothing is open or running.
        for (const TAssignment* a :
             {&Globals.AxisX, &Globals.AxisY, &Globals.Btn1, &Globals.Btn2}) {
            const TControllerDef zero{};
            EXPECT_EQ(std::memcmp(&a->Def, &zero, sizeof zero), 0);
        }
        EXPECT_EQ(w.OutPuts->currentIndex(), 0);
        EXPECT_EQ(w.hMidiOut(), 0u);
        EXPECT_FALSE(w.Running());
        window_.reset();
    }
}

TEST_F(JoyCntrlTest, CloseWritesTheEighteenKeysInOrder) {
    QFile::remove(iniPath_);
    TJoyCntrl& w = open();
    w.close();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(boxes_->boxes.empty());
    const std::vector<std::vector<QString>> expected{
        {"Settings", "Resolution", "10"},
        {"Settings", "Period", "50"},
        {"HorisontalAxis", "xChannel", "1"},
        {"HorisontalAxis", "xReverse", "0"},
        {"HorisontalAxis", "xStop", "0"},
        {"HorisontalAxis", "xCenterPosition", "5"},
        {"HorisontalAxis", "xSensitivityPosition", "10"},
        {"HorisontalAxis", "xControllerID", "-1"},
        {"VerticalAxis", "yChannel", "1"},
        {"VerticalAxis", "yReverse", "1"},
        {"VerticalAxis", "yStop", "0"},
        {"VerticalAxis", "yCenterPosition", "5"},
        {"VerticalAxis", "ySensitivityPosition", "10"},
        {"VerticalAxis", "yControllerID", "-1"},
        {"Button1", "b1ControllerID", "-1"},
        {"Button1", "b1Channel", "1"},
        {"Button2", "b2ControllerID", "-1"},
        {"Button2", "b2Channel", "1"},
    };
    EXPECT_EQ(savedEntries(), expected);
}

TEST_F(JoyCntrlTest, CloseTakesTheValuesFromTheControls) {
    writeProfile(definitions() + QStringLiteral("[HorisontalAxis]\nxChannel=16\n"
                                                "xCenterPosition=20\n[VerticalAxis]\nyStop=1\n"));
    TJoyCntrl& w = open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(w.xPause, Qt::LeftButton); // pressed: stored as xStop
    QTest::mouseClick(w.yPause, Qt::LeftButton); // popped: yStop 0, though Stop stays set
    QTest::mouseClick(w.b2Chan->button(9), Qt::LeftButton);
    w.YSens->triggerAction(QAbstractSlider::SliderToMinimum);
    w.b1Controllers->setCurrentIndex(1);
    w.YControllers->setCurrentIndex(-1);
    w.Resolution->stepDown();
    ASSERT_TRUE(Globals.AxisY.Stop);
    w.close();

    EXPECT_EQ(valueOf("Settings", "Resolution"), QStringLiteral("10"));
    EXPECT_EQ(valueOf("HorisontalAxis", "xChannel"), QStringLiteral("16"));
    EXPECT_EQ(valueOf("HorisontalAxis", "xStop"), QStringLiteral("1"));
    EXPECT_EQ(valueOf("HorisontalAxis", "xCenterPosition"), QStringLiteral("20"));
    EXPECT_EQ(valueOf("HorisontalAxis", "xControllerID"), QStringLiteral("0"));
    EXPECT_EQ(valueOf("VerticalAxis", "yStop"), QStringLiteral("0"));
    EXPECT_EQ(valueOf("VerticalAxis", "ySensitivityPosition"), QStringLiteral("0"));
    EXPECT_EQ(valueOf("VerticalAxis", "yControllerID"), QStringLiteral("-1"));
    EXPECT_EQ(valueOf("Button1", "b1ControllerID"), QStringLiteral("1"));
    EXPECT_EQ(valueOf("Button2", "b2Channel"), QStringLiteral("10"));
    // The definitions stay as the user wrote them.
    EXPECT_EQ(valueOf("Controllers", "1"), QStringLiteral("SLIDER Modulation B 0 T 127 176 1 L"));
}

TEST_F(JoyCntrlTest, AFailedSaveIsShownWithPathAndReason) {
    // The profile's place is taken by a folder: it cannot be replaced by a file.
    const QString blocked = dir_.filePath(QStringLiteral("blocked.ini"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    TJoyCntrl& w = open(blocked.toStdString());
    w.close();
    EXPECT_FALSE(w.isVisible());
    ASSERT_EQ(boxes_->boxes.size(), 1u);
    EXPECT_TRUE(boxes_->boxes[0].text.contains(blocked)) << boxes_->boxes[0].text.toStdString();
    EXPECT_TRUE(boxes_->boxes[0].modal);
}

namespace {

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The opens of a file and the reads that got bytes from it, as the kernel reports them.
class FileWatch {
public:
    explicit FileWatch(const std::string& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        watching_ = fd_ >= 0 && ::inotify_add_watch(fd_, path.c_str(), IN_OPEN | IN_ACCESS) >= 0;
    }
    ~FileWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    bool watching() const { return watching_; }
    struct Seen {
        int opens = 0;
        int reads = 0;
    };
    // What happened since the last call: the kernel queued it when it happened.
    Seen take() {
        Seen seen;
        alignas(inotify_event) char events[4096];
        for (ssize_t n; (n = ::read(fd_, events, sizeof events)) > 0;) {
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(events + at);
                seen.opens += (e->mask & IN_OPEN) != 0;
                seen.reads += (e->mask & IN_ACCESS) != 0;
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return seen;
    }

private:
    int fd_;
    bool watching_ = false;
};

} // namespace

// A start reads every setting through one parse of the profile, and a close decides what to
// write on that parse: nothing when nothing changed, else one replace that changes only the
// lines of what did. A small profile is held whole: the start opens and reads it once, and the
// close opens it only to lock it. A profile larger than one read of the index is read a piece
// at a time, and a section's body when it is first needed.
TEST_F(JoyCntrlTest, AStartAndACloseParseTheProfileOnce) {
    const QString small = definitions() + QStringLiteral("[Settings]\r\nMapping=fine\r\n"
                                                         "[Axis3]\r\nControllerID=0\r\n");
    QString notes = QStringLiteral("[Notes]\r\nkept=by the user\r\n");
    while (static_cast<size_t>(notes.size()) <= IniIndex::kPiece)
        notes += QStringLiteral("; a note the user keeps in the profile\r\n");
    struct Row {
        const char* what;
        QString text;
        bool held;
    };
    const std::string path = iniPath_.toStdString();
    for (const Row& row :
         {Row{"small", small, true}, Row{"larger than a read", small + notes, false}}) {
        SCOPED_TRACE(row.what);
        writeProfile(row.text);
        open().close(); // the keys the profile lacks are written
        window_.reset();
        // Saved long ago, as a start finds it.
        const timespec earlier[2] = {{0, UTIME_OMIT}, {::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), earlier, 0), 0);
        struct stat saved {};
        ASSERT_EQ(::stat(path.c_str(), &saved), 0);
        const QByteArray before = fileBytes(iniPath_);
        FileWatch watch(path);
        ASSERT_TRUE(watch.watching());

        profile_cache::reset();
        TJoyCntrl& w = open();
        EXPECT_EQ(profile_cache::counts().parses, 1);
        EXPECT_EQ(profile_cache::counts().reads, 1);
        EXPECT_EQ(Globals.Mapping, AxisMapping::Fine);
        const FileWatch::Seen started = watch.take();
        w.close();
        window_.reset();
        const FileWatch::Seen closed = watch.take();
        EXPECT_EQ(profile_cache::counts().parses, 1) << "the close parsed the profile again";
        if (row.held) {
            EXPECT_EQ(started.opens, 1);
            EXPECT_EQ(started.reads, 1);
            EXPECT_EQ(closed.opens, 1);
            EXPECT_EQ(closed.reads, 0);
        }
        struct stat now {};
        ASSERT_EQ(::stat(path.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, saved.st_ino) << "a close with nothing changed wrote the profile";
        EXPECT_EQ(now.st_mtim.tv_sec, saved.st_mtim.tv_sec);
        EXPECT_EQ(fileBytes(iniPath_), before);

        profile_cache::reset();
        TJoyCntrl& changed = open();
        changed.xRev->setChecked(true);
        changed.close();
        window_.reset();
        EXPECT_EQ(profile_cache::counts().parses, 1);
        QByteArray expected = before;
        expected.replace("xReverse=0", "xReverse=1");
        EXPECT_EQ(fileBytes(iniPath_), expected);

        // The headless player's start, long after.
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), earlier, 0), 0);
        profile_cache::reset();
        auto records = std::make_unique<KorvaneGlobals>();
        LoadPlayerSettings(Profile(path), *records);
        EXPECT_TRUE(records->AxisX.Reverse);
        EXPECT_EQ(profile_cache::counts().parses, 1);
        resetGlobals();
    }
}

// The close rewrites the eighteen keys: what the user wrote after a value stays on its line.
TEST_F(JoyCntrlTest, CloseKeepsTheCommentsAfterTheValues) {
    writeProfile(definitions() + QStringLiteral("[HorisontalAxis]\r\n"
                                                "xChannel=1 ; the mod wheel's channel\r\n"
                                                "xReverse=0\t; left is low\r\n"));
    TJoyCntrl& w = open();
    w.xChan->setItemIndex(2);
    w.close();
    window_.reset();
    const QByteArray saved = fileBytes(iniPath_);
    EXPECT_TRUE(saved.contains("xChannel=3 ; the mod wheel's channel\r\n")) << saved.constData();
    EXPECT_TRUE(saved.contains("xReverse=0\t; left is low\r\n")) << saved.constData();
}
