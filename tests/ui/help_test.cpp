// SPDX-License-Identifier: GPL-3.0-or-later
// The help viewer over the real help file: every context opens at its topic, the file has no
// topic without content, and a missing file gives a message instead.
#include "ui/widgets/helpviewer.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>

#ifndef KORVANE_HELP_SOURCE
#error "KORVANE_HELP_SOURCE names data/korvane.hlp"
#endif

namespace {

const QString Source = QStringLiteral(KORVANE_HELP_SOURCE);

// The block that carries an anchor of the shown document.
QTextBlock blockOf(QTextBrowser* b, const QString& anchor) {
    for (QTextBlock block = b->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorNames().contains(anchor)) return block;
    return {};
}

// Whether the block is inside the part of the document the viewer shows.
bool inView(QTextBrowser* b, const QTextBlock& block) {
    const QRectF r = b->document()->documentLayout()->blockBoundingRect(block);
    const int top = b->verticalScrollBar()->value();
    return r.top() >= top - 1 && r.top() < top + b->viewport()->height();
}

class HelpTest : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(200, 100);
        help::setHelpFile(Source);
    }
    void TearDown() override { help::setHelpFile(QStringLiteral("korvane.hlp")); }
    QWidget window;
};

TEST_F(HelpTest, EachContextOpensAtItsTopicInOneViewer) {
    ASSERT_FALSE(help::findHelpFile().isEmpty()) << Source.toStdString();
    QTextBrowser* first = nullptr;
    // Backwards, so that every topic needs a scroll of its own.
    for (int context = 11; context >= 1; --context) {
        help::showContext(&window, context);
        QTextBrowser* b = help::viewer();
        ASSERT_NE(b, nullptr);
        if (!first) first = b;
        EXPECT_EQ(b, first) << "the viewer is reused";
        EXPECT_TRUE(b->isVisible());
        EXPECT_TRUE(b->isWindow());
        EXPECT_FALSE(b->isModal());
        EXPECT_EQ(help::currentAnchor(), help::contextAnchor(context));
        const QTextBlock block = blockOf(b, help::contextAnchor(context));
        ASSERT_TRUE(block.isValid()) << context;
        EXPECT_TRUE(QTest::qWaitFor([&] { return inView(b, block); }, 5000)) << context;
    }
    help::showIndex(&window);
    EXPECT_EQ(help::currentAnchor(), help::indexAnchor());
    EXPECT_TRUE(QTest::qWaitFor([&] { return inView(first, blockOf(first, "index")); }, 5000));
}

TEST_F(HelpTest, UnknownContextOpensTheContents) {
    help::showContext(&window, 12);
    EXPECT_EQ(help::currentAnchor(), help::indexAnchor());
    help::showContext(&window, 0);
    EXPECT_EQ(help::currentAnchor(), help::indexAnchor());
}

TEST_F(HelpTest, LinksOfTheContentsGoToTheirTopics) {
    help::showIndex(&window);
    QTextBrowser* b = help::viewer();
    ASSERT_NE(b, nullptr);
    emit b->anchorClicked(QUrl(QStringLiteral("#context-7")));
    EXPECT_EQ(help::currentAnchor(), QStringLiteral("context-7"));
    emit b->anchorClicked(QUrl::fromLocalFile(Source).resolved(QUrl("#context-3")));
    EXPECT_EQ(help::currentAnchor(), QStringLiteral("context-3"));
    emit b->anchorClicked(QUrl(QStringLiteral("https://example.org/#context-5")));
    EXPECT_EQ(help::currentAnchor(), QStringLiteral("context-3"));
}

// The file itself: one anchor per context 1 to 11, each followed by text before the next
// anchor, every link inside the file going to an anchor it has.
TEST(HelpFile, EveryTopicHasContentAndEveryLinkATarget) {
    QFile f(Source);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    const QRegularExpression anchor(QStringLiteral("<a name=\"([^\"]+)\"></a>"));
    std::map<QString, QString> sections; // anchor -> its section's text without tags
    QStringList order;
    auto it = anchor.globalMatch(html);
    QList<QRegularExpressionMatch> matches;
    while (it.hasNext())
        matches << it.next();
    for (int i = 0; i < matches.size(); ++i) {
        const qsizetype from = matches[i].capturedEnd();
        const qsizetype to = i + 1 < matches.size() ? matches[i + 1].capturedStart() : html.size();
        QString text = html.mid(from, to - from);
        text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        EXPECT_EQ(sections.count(matches[i].captured(1)), 0u) << "duplicate anchor";
        sections[matches[i].captured(1)] = text.simplified();
        order << matches[i].captured(1);
    }
    for (int context = 1; context <= 11; ++context) {
        const QString name = help::contextAnchor(context);
        ASSERT_EQ(sections.count(name), 1u) << name.toStdString();
    }
    ASSERT_EQ(sections.count(help::indexAnchor()), 1u);
    for (const auto& [name, text] : sections) {
        // A heading alone is not content: each topic has at least a sentence of its own.
        EXPECT_GE(text.split(QLatin1Char(' ')).size(), 12) << name.toStdString();
        EXPECT_TRUE(text.contains(QLatin1Char('.'))) << name.toStdString();
    }
    const QRegularExpression link(QStringLiteral("href=\"#([^\"]+)\""));
    for (auto l = link.globalMatch(html); l.hasNext();) {
        const QString target = l.next().captured(1);
        EXPECT_EQ(sections.count(target), 1u) << target.toStdString();
    }
}

// What the help says of the program's behaviour is what the program does: a topic's text (tags
// removed) has each `says` and none of `never`.
TEST(HelpFile, DescribesWhatTheProgramDoes) {
    QFile f(Source);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(f.readAll());
    const auto topic = [&html](const QString& anchor) {
        const QString start = QStringLiteral("<a name=\"%1\"></a>").arg(anchor);
        const qsizetype from = html.indexOf(start);
        if (from < 0) return QString();
        const qsizetype to = html.indexOf(QStringLiteral("<h2>"), from);
        QString text = html.mid(from, to < 0 ? -1 : to - from);
        return text.remove(QRegularExpression(QStringLiteral("<[^>]*>"))).simplified();
    };
    const struct {
        const char* anchor;
        QStringList says;
        QStringList never;
    } rows[] = {
        {"context-9",
         {QStringLiteral("\"No joystick\" is shown"), QStringLiteral("starts by itself")},
         {QStringLiteral("nothing is shown"), QStringLiteral("move the switch again to retry")}},
        {"definitions",
         {QStringLiteral("Mapping=fine"), QStringLiteral("with B 64 T 127 from 64 to 127"),
          QStringLiteral("with B 64 T 127 from 0 to 62")},
         {QStringLiteral("A slider turns the stick's position into a value from 0")}},
        {"mistakes",
         {QStringLiteral("With the fine mapping B 64 T 127 sends 64 to 127")},
         {QStringLiteral("A slider always sends from 0 upward")}},
        // The axis settings by the names the windows give them.
        {"more-inputs",
         {QStringLiteral("Reverse, Center, Range and Pause"),
          QStringLiteral("Add an input at the bottom")},
         {QStringLiteral("Centre")}},
        {"workshop",
         {QStringLiteral("Rename… (also F2) and Delete"),
          QStringLiteral("every one up to the highest that the joystick in use has")},
         {}},
    };
    for (const auto& row : rows) {
        const QString text = topic(QString::fromLatin1(row.anchor));
        ASSERT_FALSE(text.isEmpty()) << row.anchor;
        for (const QString& s : row.says)
            EXPECT_TRUE(text.contains(s)) << row.anchor << " lacks: " << s.toStdString();
        for (const QString& s : row.never)
            EXPECT_FALSE(text.contains(s)) << row.anchor << " still says: " << s.toStdString();
    }

    // One word for the axis's middle, as the windows spell it.
    EXPECT_FALSE(html.contains(QStringLiteral("centre"), Qt::CaseInsensitive));

    // Getting started comes first, in the contents and as a topic.
    const QRegularExpression link(QStringLiteral("<li><a href=\"#([^\"]+)\">"));
    EXPECT_EQ(link.match(html).captured(1), QStringLiteral("getting-started"));
    const QRegularExpression heading(QStringLiteral("<h2><a name=\"([^\"]+)\">"));
    EXPECT_EQ(heading.match(html).captured(1), QStringLiteral("getting-started"));
}

TEST(HelpFile, FoundInTheCurrentDirectoryAfterTheOtherPlaces) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bare = QStringLiteral("korvane-help-search-test.hlp");
    ASSERT_TRUE(QFile::copy(Source, dir.filePath(bare)));
    const QString before = QDir::currentPath();
    help::setHelpFile(bare);
    EXPECT_EQ(help::findHelpFile(), QString());
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_EQ(QFileInfo(help::findHelpFile()).canonicalFilePath(),
              QFileInfo(dir.filePath(bare)).canonicalFilePath());
    QDir::setCurrent(before);
    help::setHelpFile(QStringLiteral("korvane.hlp"));
}

TEST(HelpFile, MissingFileShowsAMessageInTheViewer) {
    QWidget window;
    help::setHelpFile(QStringLiteral("no-such-help-file.hlp"));
    EXPECT_EQ(help::findHelpFile(), QString());
    help::showContext(&window, 4);
    QTextBrowser* b = help::viewer();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(help::currentAnchor(), QString());
    const QString text = b->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("no-such-help-file.hlp"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("not found"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::toNativeSeparators(QDir::currentPath())));

    // With the file back, the same viewer shows it.
    help::setHelpFile(Source);
    help::showContext(&window, 4);
    EXPECT_EQ(help::viewer(), b);
    EXPECT_EQ(help::currentAnchor(), help::contextAnchor(4));
    EXPECT_FALSE(b->toPlainText().contains(QStringLiteral("not found")));
    help::setHelpFile(QStringLiteral("korvane.hlp"));
}

} // namespace
