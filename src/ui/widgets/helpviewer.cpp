// SPDX-License-Identifier: GPL-3.0-or-later
// The help viewer: a plain window with a text browser over the help file's HTML.
#include "ui/widgets/helpviewer.h"

#include "settings/ini_location.h"
#include "ui/widgets/fit_on_screen.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

namespace help {
namespace {

QString helpFileName = QStringLiteral("korvane.hlp");
QPointer<QTextBrowser> browser;
QString shownFile; // the file loaded into the viewer
QString shownAnchor;
QSet<QString> anchors; // the anchor names of the loaded file

// Where the help file is looked for, in order: beside the program, the installed data (from
// the program's folder, then the configured one), the current folder.
QStringList searchDirectories() {
    QStringList dirs{QCoreApplication::applicationDirPath()};
    for (const std::string& dir : dataDirectories())
        dirs << QDir::cleanPath(QString::fromStdString(dir));
    dirs << QDir::currentPath();
    return dirs;
}

void goTo(const QString& wanted) {
    // A topic the file does not have opens the contents instead.
    const QString anchor = anchors.contains(wanted) ? wanted : QStringLiteral("index");
    shownAnchor = anchor;
    browser->scrollToAnchor(anchor);
}

QTextBrowser* ensureViewer(QWidget* parent) {
    if (browser) return browser;
    // A window of its own, owned by the program's window so that it goes when that goes.
    QWidget* owner = parent ? parent->window() : nullptr;
    browser = new QTextBrowser(owner);
    browser->setWindowFlags(Qt::Window);
    browser->setObjectName(QStringLiteral("HelpViewer"));
    browser->setWindowTitle(QObject::tr("Korvane Help"));
    browser->setOpenLinks(false);
    browser->resize(560, 600);
    fitOnScreen(browser);
    QObject::connect(browser, &QTextBrowser::anchorClicked, browser, [](const QUrl& url) {
        // Links inside the help file go to its anchors; nothing else is opened.
        const bool here = url.isRelative() ? url.path().isEmpty()
                                           : url.isLocalFile() && url.toLocalFile() == shownFile;
        if (url.hasFragment() && here) goTo(url.fragment());
    });
    return browser;
}

void collectAnchors() {
    anchors.clear();
    for (QTextBlock b = browser->document()->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            for (const QString& name : it.fragment().charFormat().anchorNames())
                anchors.insert(name);
}

void showMissing(const QString& reason) {
    shownFile.clear();
    anchors.clear();
    shownAnchor.clear();
    QStringList where;
    for (const QString& dir : searchDirectories())
        where << QStringLiteral("<li>%1</li>").arg(QDir::toNativeSeparators(dir).toHtmlEscaped());
    browser->setHtml(
        QObject::tr("<h2>Help is not available</h2><p>%1</p>"
                    "<p>Korvane looks for its help file \"%2\" beside the program, then in "
                    "these places:</p><ul>%3</ul>")
            .arg(reason.toHtmlEscaped(), helpFileName.toHtmlEscaped(), where.join(QString())));
}

// Loads the help file into the viewer unless it is there already; false when it cannot.
bool load() {
    const QString file = findHelpFile();
    if (file.isEmpty()) {
        showMissing(QObject::tr("The help file \"%1\" was not found.").arg(helpFileName));
        return false;
    }
    if (file == shownFile) return true;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        showMissing(QObject::tr("The help file \"%1\" could not be read: %2.")
                        .arg(QDir::toNativeSeparators(file), in.errorString()));
        return false;
    }
    browser->document()->setBaseUrl(QUrl::fromLocalFile(file));
    browser->setHtml(QString::fromUtf8(in.readAll()));
    shownFile = file;
    collectAnchors();
    return true;
}

void show(QWidget* parent, const QString& anchor) {
    ensureViewer(parent);
    const bool loaded = load();
    browser->show();
    if (loaded) goTo(anchor);
    browser->raise();
    browser->activateWindow();
}

} // namespace

void setHelpFile(const QString& bareName) {
    helpFileName = bareName;
    shownFile.clear(); // read again at the next showing
}

QString findHelpFile() {
    if (helpFileName.isEmpty()) return QString();
    if (QFileInfo(helpFileName).isAbsolute())
        return QFileInfo(helpFileName).isFile() ? helpFileName : QString();
    for (const QString& dir : searchDirectories()) {
        const QFileInfo candidate(QDir(dir), helpFileName);
        if (candidate.isFile()) return candidate.absoluteFilePath();
    }
    return QString();
}

QString indexAnchor() {
    return QStringLiteral("index");
}

QString contextAnchor(int context) {
    return QStringLiteral("context-%1").arg(context);
}

void showIndex(QWidget* parent) {
    show(parent, indexAnchor());
}

void showContext(QWidget* parent, int context) {
    show(parent, contextAnchor(context));
}

QTextBrowser* viewer() {
    return browser;
}

QString currentAnchor() {
    return shownAnchor;
}

} // namespace help
