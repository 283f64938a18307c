// Start-up, side by side: from process start to the console's window shown
// with its full test text, against an empty Qt window of the same size.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int runs = 11;

// Milliseconds from starting program to its "shown" line; -1 on failure.
double startup(const QString &program)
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
    while (!process.canReadLine())
        if (!process.waitForReadyRead(30000))
            return -1;
    const double elapsed = timer.nsecsElapsed() / 1e6;
    // Trimmed: a Windows program's stdout in text mode ends the line with CR LF.
    if (process.readLine().trimmed() != "shown" || !process.waitForFinished(30000) || process.exitCode() != 0)
        return -1;
    return elapsed;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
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
    // One start of each, not counted: the first start after a build fills
    // caches that later starts find.
    startup(QStringLiteral(TESTBENCH_PROGRAM));
    startup(QStringLiteral(EMPTYWINDOW_PROGRAM));
    std::vector<double> console, floor;
    // Interleaved, so that load on the machine falls on both alike.
    for (int run = 0; run < runs; ++run) {
        console.push_back(startup(QStringLiteral(TESTBENCH_PROGRAM)));
        floor.push_back(startup(QStringLiteral(EMPTYWINDOW_PROGRAM)));
        if (console.back() < 0 || floor.back() < 0) {
            std::fputs("bench_startup: a program did not show its window\n", stderr);
            return 1;
        }
    }
    const double ours = median(console), least = median(floor);
    std::printf("start to window shown, median of %d\n", runs);
    std::printf("  testbench, full test text   %8.1f ms\n", ours);
    std::printf("  empty window (the floor)    %8.1f ms\n", least);
    std::printf("  ratio                       %8.2f   (goal: under 1.5)\n", ours / least);
    return 0;
}
