// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up, side by side: from process start to the console's window shown
// with its full test text, against an empty Qt window of the same size.
#include "median.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int runs = 11;

// The first start of a program in a new wine prefix does the prefix's
// one-time work (fonts, registry) and may take a minute on a busy machine.
constexpr int firstlimit = 180000, limit = 60000;

struct start
{
    double shown = -1; // milliseconds from start to the "shown" line
    QString failure;   // what went wrong when there is no time
};

start startup(const QString &program, int milliseconds)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"TESTBENCH_QUIT_AFTER_SHOW"_s, u"1"_s);
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // A bare name is a program beside this one.
    const QString path = QDir(QCoreApplication::applicationDirPath()).filePath(program);
    QElapsedTimer timer;
    timer.start();
    process.start(path, {});
    if (!process.waitForStarted(milliseconds))
        return {-1, u"could not be started: "_s + process.errorString()};
    while (!process.canReadLine()) {
        const qint64 left = milliseconds - timer.elapsed();
        if (left > 0 && process.waitForReadyRead(int(left)))
            continue;
        if (process.state() == QProcess::NotRunning)
            return {-1, process.exitStatus() == QProcess::CrashExit
                            ? u"crashed before showing its window"_s
                            : u"ended with code %1 before showing its window"_s.arg(process.exitCode())};
        return {-1, u"showed no window within %1 s"_s.arg(milliseconds / 1000)};
    }
    const double elapsed = timer.nsecsElapsed() / 1e6;
    // Trimmed: a Windows program's stdout in text mode ends the line with CR LF.
    const QByteArray line = process.readLine().trimmed();
    if (line != "shown")
        return {-1, u"printed \"%1\" instead of \"shown\""_s.arg(QString::fromLocal8Bit(line))};
    if (!process.waitForFinished(milliseconds))
        return {-1, u"showed its window but did not end within %1 s"_s.arg(milliseconds / 1000)};
    if (process.exitStatus() == QProcess::CrashExit)
        return {-1, u"showed its window, then crashed"_s};
    if (process.exitCode() != 0)
        return {-1, u"showed its window, then ended with code %1"_s.arg(process.exitCode())};
    return {elapsed, {}};
}

bool fails(const QString &program, const start &result, const char *which)
{
    if (result.failure.isEmpty())
        return false;
    std::fprintf(stderr, "bench_startup: %s, %s start: %s\n", qPrintable(program), which,
                 qPrintable(result.failure));
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
#ifndef Q_OS_WIN // where a display is always there
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fputs("bench_startup: no display; run it under xvfb-run -a\n", stderr);
        return 1;
    }
#endif
    // The console, the floor, and other builds of the console named on the
    // command line (an earlier one, to compare in the same run).
    QStringList programs{QStringLiteral(TESTBENCH_PROGRAM), QStringLiteral(EMPTYWINDOW_PROGRAM)};
    programs += app.arguments().mid(1);
    // One start of each, not counted, but it must succeed: the first start
    // after a build, or in a new wine prefix, fills caches that later starts
    // find.
    for (const QString &program : programs)
        if (fails(program, startup(program, firstlimit), "first"))
            return 1;
    std::vector<std::vector<double>> shown(programs.size());
    // Interleaved, so that load on the machine falls on all alike.
    for (int run = 0; run < runs; ++run)
        for (qsizetype which = 0; which < programs.size(); ++which) {
            const start one = startup(programs[which], limit);
            if (fails(programs[which], one, "timed"))
                return 1;
            shown[which].push_back(one.shown);
        }
    const double least = median(shown[1]);
    std::printf("start to window shown, median of %d\n", runs);
    std::printf("  empty window (the floor)    %8.1f ms\n", least);
    for (qsizetype which = 0; which < programs.size(); ++which) {
        if (which == 1)
            continue;
        const double mine = median(shown[which]);
        std::printf("  %-27s %8.1f ms   ratio %.2f (goal: at most 1.2)\n",
                    which == 0 ? "testbench, full test text" : qPrintable(programs[which]), mine,
                    mine / least);
    }
    return 0;
}
