// SPDX-License-Identifier: GPL-3.0-or-later
// Appending a report block to a long log, side by side: the console's memo
// against a QsciScintilla that gets the same lines in the plain way.
#include "memo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int loglines = 10000;
constexpr int blocks = 15;

QByteArray logline(int n)
{
    return "Filename: \"/home/user/data/report-" + QByteArray::number(n) + ".bin\" Time: 12 ms";
}

const QList<QByteArray> &block()
{
    // Static, so the list is built once, on the first call. That call comes after the timer has
    // started, so the cost falls into the first timed block, where the median hides it.
    static const QList<QByteArray> lines = {"========================== Encode File =======================",
                                            "Filename: \"/home/user/data/report.bin\"",
                                            "FileSize: 1073741824 Byte",
                                            "Encoded Filename: \"/home/user/data/Encoded_report.bin\"",
                                            "Time: 812 ms",
                                            "Rate: 1,291.34 MB/Sec",
                                            "=========================================================="};
    return lines;
}

// Median milliseconds of one block appended and painted.
double measure(QsciScintilla &log, const std::function<void(const QByteArray &)> &add)
{
    // Each editor gets the same size, and its first show is handled before any timer starts, so
    // the samples hold only appends and their repaints.
    log.resize(1063, 152);
    log.show();
    QApplication::processEvents();
    std::vector<double> times;
    for (int b = 0; b < blocks; ++b) {
        QElapsedTimer timer;
        timer.start();
        for (const QByteArray &line : block())
            add(line);
        // The seven lines go in before events are handled, and this call stays inside the timed
        // span so that the pending paint counts too.
        QApplication::processEvents();
        times.push_back(timer.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    // With 15 samples the index is 15 / 2 = 7, the eighth smallest, so a few slow outliers don't
    // move the result.
    return times[times.size() / 2];
}

QByteArray startlog()
{
    QByteArray text;
    // The break goes before every line but the first, so the text ends without one and has exactly
    // loglines lines.
    for (int n = 0; n < loglines; ++n)
        text += (n ? "\r\n" : "") + logline(n);
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QByteArray start = startlog();

    TMemo memo;
    memo.settext(start);
    // The log keeps growing while it is measured: 15 blocks of 7 lines take it from 10000 to 10105
    // lines.
    const double ours = measure(memo, [&](const QByteArray &line) { memo.addline(line); });

    // A line wider than the view brings the horizontal scroll bar.
    TMemo wide;
    wide.settext(start + "\r\n" + QByteArray(400, 'w'));
    const double widened = measure(wide, [&](const QByteArray &line) { wide.addline(line); });

    QsciScintilla plain;
    plain.setUtf8(true);
    plain.setEolMode(QsciScintilla::EolWindows);
    plain.setText(QString::fromUtf8(start));
    const double theirs = measure(plain, [&](const QByteArray &line) {
        // The start text has no final line break, so each append brings its own in front; without
        // it the line would join the previous one.
        const QByteArray appended = "\r\n" + line;
        plain.SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<uintptr_t>(appended.size()),
                            appended.constData());
    });

    // Growth: the whole log one line at a time.
    TMemo grown;
    grown.resize(1063, 152);
    grown.show();
    QElapsedTimer timer;
    timer.start();
    // Starts from an empty memo and handles events only once, after the loop, so this total is not
    // comparable with a per-block figure times the number of lines.
    for (int n = 0; n < loglines; ++n)
        grown.addline(logline(n));
    QApplication::processEvents();
    const double growth = timer.nsecsElapsed() / 1e6;

    std::printf("block of %lld lines onto a %d-line log, shown (median of %d)\n", block().size(), loglines,
                blocks);
    std::printf("  console memo           %8.3f ms   (goal: under 5 ms)\n", ours);
    std::printf("  plain QsciScintilla    %8.3f ms\n", theirs);
    std::printf("  console memo, a line wider than the view: %.3f ms\n", widened);
    // Above 1 the memo is faster: 20 ms against 4 ms would print 5.0.
    std::printf("  ratio plain / memo     %8.1f\n", theirs / ours);
    std::printf("%d lines one at a time into the console memo: %.1f ms\n", loglines, growth);
    return 0;
}
