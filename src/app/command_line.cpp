// SPDX-License-Identifier: GPL-3.0-or-later
// The options are one table: a row per option and the mode it selects.
#include "app/command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

#ifndef KORVANE_VERSION
#error "KORVANE_VERSION is set by the build"
#endif

namespace {

struct OptionRow {
    QStringList names;
    const char* description;
    const char* valueName;  // nullptr for an option without a value
    CommandLine::Mode mode; // the mode the option selects; Window leaves it as it is
    const char* files;      // the arguments the mode takes, as the help shows them; nullptr: none
    const char* filesHelp;  // what they are, for the help's Arguments
};

// An option that runs the program in another way is one row here with a Mode of its own, e.g.
//   {{QStringLiteral("check")}, "Checks the profile's definitions and exits.", nullptr,
//    CommandLine::Mode::Check, "[FILE]", "With --check: the profile to check."},
// and one line in main that runs that mode. Two such options together are refused.
const OptionRow Options[] = {
    {{QStringLiteral("profile")},
     "Uses FILE as the profile, in place of korvane.ini beside the program or in "
     "~/.config/korvane/.",
     "FILE",
     CommandLine::Mode::Window,
     nullptr,
     nullptr},
    {{QStringLiteral("check")},
     "Checks the definitions of FILE (default: the profile Korvane would use): names the file, "
     "prints a verdict per definition and exits 0 when all are ok, 1 when any is not or there "
     "is none, 2 when the file cannot be read.",
     nullptr,
     CommandLine::Mode::Check,
     "[FILE]",
     "With --check: the profile to check."},
    {{QStringLiteral("headless")},
     "Plays without a window or a display: the profile's saved settings, its remembered Output "
     "(waited for until it appears) and the first joystick (or the profile's Joystick). Reports "
     "on standard error; SIGTERM or Ctrl+C resets the output and ends. Writes nothing to the "
     "profile.",
     nullptr,
     CommandLine::Mode::Headless,
     nullptr,
     nullptr},
};

// Qt's own options, read by the application object later: accepted here and not shown in help.
const struct {
    const char* name;
    bool hasValue;
} QtOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"style", true},           {"stylesheet", true},
    {"display", true},         {"geometry", true},
    {"qwindowgeometry", true}, {"qwindowtitle", true},
    {"qwindowicon", true},     {"session", true},
    {"reverse", false},        {"widgetcount", false},
    {"sync", false},           {"nograb", false},
    {"dograb", false},
};

QString programName(const QStringList& arguments) {
    const QString name = arguments.isEmpty() ? QString() : QFileInfo(arguments.first()).fileName();
    return name.isEmpty() ? QStringLiteral("korvane") : name;
}

CommandLine mistake(const QString& program, const QString& what) {
    CommandLine cl;
    cl.mode = CommandLine::Mode::Exit;
    cl.exitStatus = 2;
    cl.output = QStringLiteral("%1: %2 Try '%1 --help'.\n").arg(program, what);
    return cl;
}

} // namespace

CommandLine parseCommandLine(const QStringList& arguments) {
    const QString program = programName(arguments);
    QCommandLineParser parser;
    // "-platform xcb", as Qt spells its own options, is one option, not eight letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Korvane turns a joystick or gamepad into a MIDI controller."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Prints this help and exits."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Prints the version and exits."));
    parser.addOption(help);
    parser.addOption(version);

    std::vector<QCommandLineOption> rows;
    for (const OptionRow& row : Options) {
        QCommandLineOption option(row.names, QString::fromUtf8(row.description));
        if (row.valueName) option.setValueName(QString::fromUtf8(row.valueName));
        parser.addOption(option);
        if (row.files)
            parser.addPositionalArgument(QStringLiteral("FILE"), QString::fromUtf8(row.filesHelp),
                                         QString::fromUtf8(row.files));
        rows.push_back(option);
    }
    for (const auto& q : QtOptions) {
        QCommandLineOption option(QString::fromLatin1(q.name), QString());
        if (q.hasValue) option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    if (!parser.parse(arguments)) return mistake(program, parser.errorText());

    CommandLine cl;
    if (parser.isSet(help)) {
        cl.mode = CommandLine::Mode::Exit;
        // Without an application object Qt cannot name the program; we can. The arguments belong
        // to the option that takes them: a usage line of its own for each.
        QString text = parser.helpText().replace(QStringLiteral("<executable_name>"), program);
        const QString usage = QStringLiteral("Usage: ") + program;
        QString lines = usage + QStringLiteral(" [options]\n");
        for (const OptionRow& row : Options)
            if (row.files)
                lines += QString(usage.size() - program.size(), QLatin1Char(' ')) + program +
                         QStringLiteral(" --") + row.names.first() + QLatin1Char(' ') +
                         QString::fromUtf8(row.files) + QLatin1Char('\n');
        const qsizetype end = text.indexOf(QLatin1Char('\n'));
        cl.output = lines + text.mid(end + 1);
        if (!cl.output.endsWith(QLatin1Char('\n'))) cl.output += QLatin1Char('\n');
        return cl;
    }
    if (parser.isSet(version)) {
        cl.mode = CommandLine::Mode::Exit;
        cl.output = QStringLiteral("Korvane %1\n").arg(QString::fromUtf8(KORVANE_VERSION));
        return cl;
    }

    const char* filesTaken = nullptr;
    const OptionRow* modeRow = nullptr;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!parser.isSet(rows[i]) || Options[i].mode == CommandLine::Mode::Window) continue;
        if (modeRow)
            return mistake(program, QStringLiteral("--%1 and --%2 cannot be given together.")
                                        .arg(modeRow->names.first(), Options[i].names.first()));
        modeRow = &Options[i];
        cl.mode = Options[i].mode;
        filesTaken = Options[i].files;
    }
    if (parser.isSet(QStringLiteral("profile"))) {
        cl.profile = parser.value(QStringLiteral("profile"));
        if (cl.profile.isEmpty())
            return mistake(program, QStringLiteral("--profile needs a file."));
    }
    cl.files = parser.positionalArguments();
    if (!cl.files.isEmpty() && !filesTaken)
        return mistake(program, QStringLiteral("Unexpected argument '%1'.").arg(cl.files.first()));
    return cl;
}

CommandLine parseCommandLine(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return parseCommandLine(arguments);
}

int finishCommandLine(const CommandLine& cl) {
    const QByteArray text = cl.output.toLocal8Bit();
    std::FILE* to = cl.exitStatus == 0 ? stdout : stderr;
    std::fwrite(text.constData(), 1, static_cast<std::size_t>(text.size()), to);
    std::fflush(to);
    return cl.exitStatus;
}
