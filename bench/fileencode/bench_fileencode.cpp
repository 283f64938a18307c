// SPDX-License-Identifier: GPL-3.0-or-later
// Encode File through the window (offscreen, callback on) against
// encodefile_qv called directly with no callback, on the same file in one
// run; the time the console's callback takes; and the time from a Cancel
// click to the end of the call.
//
//   bench_fileencode [MiB] [rounds] [folder]
//
// Defaults: 1024 MiB, 7 rounds, the current folder. A folder on tmpfs
// (/dev/shm) takes the disk's own jitter out of the comparison.
#include "Test1.h"
#include "Test1state.h"
#include "median.h"
#include "messagebox.h"
#include "platform.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

using clock = std::chrono::steady_clock;

double seconds(clock::duration span)
{
    return std::chrono::duration<double>(span).count();
}

double minimum(const std::vector<double> &values)
{
    return *std::min_element(values.begin(), values.end());
}

// Not zeros: a pattern the page cache holds like real data.
bool writesource(const QString &name, qint64 mib)
{
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 20, '\0');
    for (qint64 i = 0; i < mib; ++i) {
        for (int at = 0; at < block.size(); at += 8)
            block[at] = static_cast<char>(i * 131 + at);
        if (file.write(block) != block.size())
            return false;
    }
    return true;
}

const char16_t *librarytext(const QString &text)
{
    return reinterpret_cast<const char16_t *>(text.utf16());
}

// The console's callback, timed from outside; also when it first answered
// a cancel.
int s_reports = 0;
clock::duration s_inside{};
clock::time_point s_answered{};

void timedcallback(uint64_t done, uint64_t total, qv_bool *cancel)
{
    const auto start = clock::now();
    progresscallback(done, total, cancel);
    const auto end = clock::now();
    s_inside += end - start;
    ++s_reports;
    if (*cancel && s_answered == clock::time_point{})
        s_answered = end;
}

struct bench
{
    QString source, output, password;
    TForm1 *form = nullptr;

    // encodefile_qv itself, with callback or none.
    double direct(qv_progress callback) const
    {
        const auto start = clock::now();
        const int32_t code =
            encodefile_qv(librarytext(source), librarytext(output), librarytext(password), callback);
        const double taken = seconds(clock::now() - start);
        QFile::remove(output);
        if (code != 0)
            qFatal("direct encode: code %d", code);
        return taken;
    }

    // One click on Encode File, its outcome box answered at once.
    double window() const
    {
        QString outcome;
        messagebox::setanswerer([&](QMessageBox &box) { outcome = box.text(); });
        const auto start = clock::now();
        form->Button1->click();
        const double taken = seconds(clock::now() - start);
        messagebox::setanswerer({});
        QFile::remove(output);
        if (!outcome.startsWith(u"0 "_s))
            qFatal("window encode: %s", qPrintable(outcome));
        return taken;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 7;
    const QString folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::currentPath();
    if (mib <= 0 || rounds <= 0) {
        std::fprintf(stderr, "usage: bench_fileencode [MiB] [rounds] [folder]\n");
        return 2;
    }
    QTemporaryDir dir(folder + u"/bench_fileencode-XXXXXX"_s);
    bench b{dir.filePath(u"source.bin"_s), dir.filePath(u"Encoded_source.bin"_s), {}, nullptr};
    if (!dir.isValid() || !writesource(b.source, mib)) {
        std::fprintf(stderr, "cannot write %lld MiB in %s\n", static_cast<long long>(mib),
                     qPrintable(folder));
        return 1;
    }
    std::printf("file: %lld MiB, %d rounds, %d threads, folder %s\n", static_cast<long long>(mib), rounds,
                QThread::idealThreadCount(), qPrintable(dir.path()));

    TForm1 form;
    form.show();
    form.Edit1->setText(b.source);
    form.Edit3->setText(b.output);
    b.password = form.Edit4->text();
    b.form = &form;
    // Page cache, thread pool, first paint.
    b.window();

    // Alternating which goes first, so that drift hits both alike.
    std::vector<double> direct, window, ratio, inside;
    for (int round = 0; round < rounds; ++round) {
        double d = 0, w = 0;
        if (round % 2 == 0) {
            d = b.direct(nullptr);
            w = b.window();
        } else {
            w = b.window();
            d = b.direct(nullptr);
        }
        direct.push_back(d);
        window.push_back(w);
        ratio.push_back(w / d);
        s_reports = 0;
        s_inside = {};
        const double timed = b.direct(&timedcallback);
        inside.push_back(seconds(s_inside) / timed);
        std::printf("round %d: direct %.3f s, window %.3f s (%+.1f %%); callback: %d reports, %.2f ms in all "
                    "(%.3f %% of the call)\n",
                    round + 1, d, w, (w / d - 1) * 100, s_reports, seconds(s_inside) * 1000,
                    inside.back() * 100);
    }
    std::printf("direct: median %.3f s, best %.3f s (%.0f MiB/s); window: median %.3f s, best %.3f s\n",
                median(direct), minimum(direct), static_cast<double>(mib) / minimum(direct), median(window),
                minimum(window));
    std::printf(
        "console overhead (goal < 2 %%): %+.2f %% median of the rounds' ratios, %+.2f %% best against "
        "best; time inside the callback %.3f %% of the call\n",
        (median(ratio) - 1) * 100, (minimum(window) / minimum(direct) - 1) * 100, median(inside) * 100);

    // Cancel: a click that arrives as a user's does, through the event
    // queue, a third of the way into the call.
    std::vector<double> tocall, tooperation;
    for (int round = 0; round < rounds; ++round) {
        clock::time_point clicked{};
        int64_t clicktick = 0;
        const auto connection = QObject::connect(form.Button3, &QPushButton::clicked, &form, [&] {
            clicked = clock::now();
            clicktick = platform::tickcount();
        });
        messagebox::setanswerer([](QMessageBox &) {});
        QTimer::singleShot(static_cast<int>(median(direct) * 1000 / 3), form.Button3, &QPushButton::click);
        form.Button1->click();
        const auto returned = clock::now();
        messagebox::setanswerer({});
        QObject::disconnect(connection);
        if (clicked == clock::time_point{} || QFile::exists(b.output) || !cancelrequested) {
            std::fprintf(stderr, "cancel round %d: the click did not cancel the call\n", round + 1);
            return 1;
        }
        // endtick is the call's return, in the console's own milliseconds.
        tocall.push_back(static_cast<double>(endtick - clicktick));
        tooperation.push_back(seconds(returned - clicked) * 1000);
        std::printf("cancel round %d: click to end of call %.0f ms, to end of operation %.1f ms\n", round + 1,
                    tocall.back(), tooperation.back());
    }
    std::printf("Cancel click to end of call (goal < 100 ms): median %.0f ms, worst %.0f ms; to end of "
                "operation: median %.1f ms\n",
                median(tocall), *std::max_element(tocall.begin(), tocall.end()), median(tooperation));

    // The same click against the library called directly with the console's
    // callback: how long until the callback answers, and how long the
    // library then takes to return.
    std::vector<double> toanswer, toreturn;
    for (int round = 0; round < rounds; ++round) {
        clock::time_point clicked{};
        const auto connection =
            QObject::connect(form.Button3, &QPushButton::clicked, &form, [&] { clicked = clock::now(); });
        QTimer::singleShot(static_cast<int>(median(direct) * 1000 / 3), form.Button3, &QPushButton::click);
        cancelrequested = false;
        s_answered = {};
        form.Button3->setEnabled(true);
        const int32_t code = encodefile_qv(librarytext(b.source), librarytext(b.output),
                                           librarytext(b.password), &timedcallback);
        const auto returned = clock::now();
        QObject::disconnect(connection);
        if (clicked == clock::time_point{} || s_answered == clock::time_point{} || code == 0) {
            std::fprintf(stderr, "direct cancel round %d: not cancelled (code %d)\n", round + 1, code);
            return 1;
        }
        toanswer.push_back(seconds(s_answered - clicked) * 1000);
        toreturn.push_back(seconds(returned - s_answered) * 1000);
    }
    std::printf(
        "of which: click to the callback's cancel answer median %.1f ms, worst %.1f ms; answer to the "
        "library's return median %.1f ms, worst %.1f ms\n",
        median(toanswer), *std::max_element(toanswer.begin(), toanswer.end()), median(toreturn),
        *std::max_element(toreturn.begin(), toreturn.end()));
    return 0;
}
