// SPDX-License-Identifier: GPL-3.0-or-later
// Wheel scrolling of both memos, frame by frame, on a real X display: each
// frame is one wheel notch from the event to the server having the new
// pixels (the paint, its flush, and a round trip to the server). Memo1 holds
// the start-up text and Memo2 a copy of it, as Decode Stream leaves it. The
// first pass meets every script of the text for the first time; the later
// passes go over the same rows again. Each memo runs in a process of its
// own, since the two share the fonts' caches, and each runs twice: as the
// program starts it, and without the idle glyph warm-up, which shows what
// the warm-up saves in the same run.
// Run as: xvfb-run -a bench_scroll [notches a pass, default 610: the text's
// whole run of characters once]
#include "Test1.h"
#include "fontwarnings.h"
#include "glyphwarmup.h"
#include "median.h"
#include "memo.h"
#include "testtext.h"
#include "textview.h"
#include "xsettle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtGui/qguiapplication_platform.h>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

constexpr int passes = 3;

// Counts the paints of a viewport.
class paintcounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

struct passfigures
{
    double median = 0;
    double worst = 0;
    int worststep = 0;
    int unpainted = 0;
    std::vector<std::pair<double, int>> slowest; // the five slowest frames and their notches
};

passfigures scrollpass(QAbstractScrollArea *view, int notches)
{
    QWidget *target = view->viewport();
    view->verticalScrollBar()->setValue(0);
    settle();
    paintcounter counter;
    target->installEventFilter(&counter);
    std::vector<double> frames;
    passfigures result;
    for (int step = 0; step < notches; ++step) {
        const int before = counter.paints;
        QElapsedTimer timer;
        timer.start();
        const QPointF at(100, 100);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
        settle();
        const double took = double(timer.nsecsElapsed()) / 1e6;
        frames.push_back(took);
        if (counter.paints == before)
            ++result.unpainted;
        if (took > result.worst) {
            result.worst = took;
            result.worststep = step;
        }
    }
    target->removeEventFilter(&counter);
    result.median = median(frames);
    for (int step = 0; step < notches; ++step)
        result.slowest.emplace_back(frames[step], step);
    std::sort(result.slowest.rbegin(), result.slowest.rend());
    result.slowest.resize(std::min<size_t>(5, result.slowest.size()));
    return result;
}

// Start-up work that the window leaves for when it is idle ends before the
// first pass, as it would before a user's first scroll.
double waitforidlework(QWidget &window)
{
    QElapsedTimer timer;
    timer.start();
    QObject *work = window.findChild<QObject *>(QStringLiteral("idlewarmup"));
    if (work) {
        QEventLoop loop;
        QObject::connect(work, &QObject::destroyed, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return double(timer.nsecsElapsed()) / 1e6;
}

// One memo's passes, in this process.
int scrollmemo(const QString &name, int notches, bool warmup)
{
    TForm1 form;
    // As the program starts it, or without its warm-up.
    if (warmup)
        glyphwarmup::start(*form.Memo1, core::testtextrunlines(), &form);
    form.Memo2->setText(form.Memo1->text());
    form.show();
    settle();
    const double idle = waitforidlework(form);
    QAbstractScrollArea *memo =
        name == QLatin1String("Memo1") ? static_cast<QAbstractScrollArea *>(form.Memo1) : form.Memo2;
    for (int pass = 1; pass <= passes; ++pass) {
        const passfigures figures = scrollpass(memo, notches);
        std::printf("%-6s %-8s %5d %7.2f ms %7.2f ms %8d", qPrintable(name), warmup ? "warm-up" : "none",
                    pass, figures.median, figures.worst, figures.worststep);
        if (figures.unpainted)
            std::printf("   (%d notches painted nothing)", figures.unpainted);
        std::printf("\n       slowest:");
        for (const auto &[took, step] : figures.slowest)
            std::printf(" %.1f ms at %d,", took, step);
        std::printf("\n");
    }
    std::printf("%-6s %-8s idle work after the window showed, before the first pass: %.1f ms\n",
                qPrintable(name), warmup ? "warm-up" : "none", idle);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    fontwarnings::install();
    QApplication app(argc, argv);
    if (!onxdisplay("bench_scroll"))
        return 1;
    const int notches = argc > 1 ? std::max(1, std::atoi(argv[1])) : 610;
    if (argc > 3)
        return scrollmemo(QString::fromLocal8Bit(argv[2]), notches, argv[3] == std::string_view("warmup"));

    std::printf("one wheel notch, event to pixels on the server; %d notches a pass\n", notches);
    std::printf("%-6s %-8s %5s %10s %10s %8s\n", "memo", "start", "pass", "median", "worst", "at notch");
    std::fflush(stdout);
    for (const char *memo : {"Memo1", "Memo2"})
        for (const char *start : {"warmup", "none"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedChannels);
            child.start(QCoreApplication::applicationFilePath(),
                        {QString::number(notches), QLatin1String(memo), QLatin1String(start)});
            if (!child.waitForFinished(-1) || child.exitStatus() != QProcess::NormalExit ||
                child.exitCode() != 0) {
                std::fprintf(stderr, "bench_scroll: the %s run (%s) failed\n", memo, start);
                return 1;
            }
        }
    return 0;
}
