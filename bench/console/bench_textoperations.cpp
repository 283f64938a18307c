// SPDX-License-Identifier: GPL-3.0-or-later
// Encode Stream and Encode Memory of the start-up text through the window
// with the real library: the library call's own time beside the time from
// its return to the outcome box being shown; then one scroll step of Memo2
// holding the display copy beside one of Memo1 holding the start-up text.
#include "Test1.h"
#include "median.h"
#include "memo.h"
#include "textview.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <utility>
#include <vector>

namespace {

constexpr int rounds = 5;
constexpr int scrollsteps = 200;

QElapsedTimer timeline;
qint64 callstart = 0;
qint64 callreturn = 0;
qint64 boxshown = 0;

// The library's own function, behind this executable's stand-in for it.
template <class Function> Function real(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Times the outcome box when it shows, then dismisses it.
class outcomebox : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show) {
            boxshown = timeline.nsecsElapsed();
            QMetaObject::invokeMethod(box->button(QMessageBox::Ok), &QAbstractButton::click,
                                      Qt::QueuedConnection);
        }
        return false;
    }
};

QtMessageHandler qtmessages = nullptr;

void quietfonts(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.contains(QLatin1String("OpenType support missing")) &&
        !message.contains(QLatin1String("propagateSizeHints")))
        qtmessages(type, context, message);
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

struct stepfigures
{
    double mean = 0;
    double most = 0;
};

// One wheel notch down, painted at once.
stepfigures scrollstep(QAbstractScrollArea *view)
{
    QWidget *target = view->viewport();
    double sum = 0;
    stepfigures result;
    for (int step = 0; step < scrollsteps; ++step) {
        QElapsedTimer timer;
        timer.start();
        const QPointF at(100, 100);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
        target->repaint();
        const double took = ms(timer.nsecsElapsed());
        sum += took;
        result.most = std::max(result.most, took);
    }
    result.mean = sum / scrollsteps;
    return result;
}

} // namespace

extern "C" int32_t encodeStream_qv(qv_stream **input, qv_stream **output, const char16_t *password,
                                   qv_progress callback)
{
    static const auto function = real<decltype(&encodeStream_qv)>("encodeStream_qv");
    callstart = timeline.nsecsElapsed();
    const int32_t code = function(input, output, password, callback);
    callreturn = timeline.nsecsElapsed();
    return code;
}

extern "C" int32_t encodeMemory_qv(const uint8_t *input, uint8_t *output, uint32_t length,
                                   const char16_t *password, qv_progress callback)
{
    static const auto function = real<decltype(&encodeMemory_qv)>("encodeMemory_qv");
    callstart = timeline.nsecsElapsed();
    const int32_t code = function(input, output, length, password, callback);
    callreturn = timeline.nsecsElapsed();
    return code;
}

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Offscreen, every script of the start-up text warns of its fonts, and
    // every box of its window hints.
    qtmessages = qInstallMessageHandler(quietfonts);
    timeline.start();
    outcomebox answer;
    app.installEventFilter(&answer);
    TForm1 form;
    form.show();
    QApplication::processEvents();

    std::printf("Start-up text: %lld bytes; median of %d rounds\n\n",
                static_cast<long long>(form.Memo1->text().size()), rounds);
    std::printf("%-14s %16s %26s %8s\n", "operation", "library call", "call return -> outcome box", "ratio");
    const std::pair<const char *, QPushButton *> encodes[] = {{"Encode Stream", form.Button5},
                                                              {"Encode Memory", form.Button7}};
    for (const auto &[name, button] : encodes) {
        std::vector<double> calls;
        std::vector<double> after;
        for (int round = 0; round < rounds; ++round) {
            button->click();
            calls.push_back(ms(callreturn - callstart));
            after.push_back(ms(boxshown - callreturn));
        }
        const double call = median(calls);
        const double rest = median(after);
        std::printf("%-14s %13.1f ms %23.1f ms %8.3f\n", name, call, rest, rest / call);
    }

    // Memo2 holds what the last Encode Stream showed: one line of 3.3 MB.
    form.Button5->click();
    const stepfigures shown = scrollstep(form.Memo2);
    const stepfigures startup = scrollstep(form.Memo1);
    std::printf("\n%-30s %10s %10s\n", "one wheel notch, painted", "mean", "max");
    std::printf("%-30s %7.2f ms %7.2f ms\n", "Memo2, display copy", shown.mean, shown.most);
    std::printf("%-30s %7.2f ms %7.2f ms\n", "Memo1, start-up text", startup.mean, startup.most);
    std::printf("%-30s %10.2f %10.2f\n", "ratio Memo2 / Memo1", shown.mean / startup.mean,
                shown.most / startup.most);
    std::printf("Memo2 holds %lld bytes\n", static_cast<long long>(form.Memo2->text().size()));
    return 0;
}
