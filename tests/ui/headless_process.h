// SPDX-License-Identifier: GPL-3.0-or-later
// The headless player in a process of its own (the harness or the real program), with its
// standard error read as it comes and commands to the harness answered.
#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <csignal>

#include <sys/types.h>

class Headless {
public:
    // `jackServer`, when given, is the JACK server it uses in place of the tests' own.
    explicit Headless(const QString& program, const QStringList& args,
                      const QString& jackServer = {}) {
        process_.setProgram(program);
        process_.setArguments(args);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!jackServer.isEmpty()) env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), jackServer);
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        process_.setProcessEnvironment(env);
        process_.start();
    }
    ~Headless() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    bool started() { return process_.waitForStarted(10000); }

    // Waits until standard error has a line containing `text`.
    bool saidOnStderr(const QString& text, int ms = 10000) {
        QDeadlineTimer deadline(ms);
        while (!stderr_.contains(text)) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return false;
            process_.waitForReadyRead(100);
            stderr_ += QString::fromUtf8(process_.readAllStandardError());
            stdout_ += QString::fromUtf8(process_.readAllStandardOutput());
        }
        return true;
    }
    // Sends a command to the harness and waits for its answer.
    bool command(const QString& line) {
        process_.write((line + QLatin1Char('\n')).toUtf8());
        const QString answer = QStringLiteral("ok ") + line + QLatin1Char('\n');
        QDeadlineTimer deadline(10000);
        while (!stdout_.contains(answer)) {
            if (deadline.hasExpired() || process_.state() == QProcess::NotRunning) return false;
            process_.waitForReadyRead(100);
            stdout_ += QString::fromUtf8(process_.readAllStandardOutput());
            stderr_ += QString::fromUtf8(process_.readAllStandardError());
        }
        stdout_.remove(answer);
        return true;
    }
    // Sends `signal` and waits for the end: the exit status, -1 for a crash or a hang.
    int endWith(int signal) {
        ::kill(static_cast<pid_t>(process_.processId()), signal);
        if (!process_.waitForFinished(10000)) return -1;
        stderr_ += QString::fromUtf8(process_.readAllStandardError());
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    const QString& log() const { return stderr_; }

private:
    QProcess process_;
    QString stderr_, stdout_;
};
