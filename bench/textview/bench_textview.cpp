// SPDX-License-Identifier: GPL-3.0-or-later
// Times the text view, QsciScintilla and QPlainTextEdit side by side on what
// the console shows: the masked copy of an encode's output (one line of about
// 3.3 MB) and the start-up text. Prints milliseconds and the ratios of the
// other two to the text view.
#include "textview.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {
// The most wheel notches, and likewise the most PageDown presses, timed for one view. The counts
// reached are printed with each row, because a slow view stops earlier and its mean then rests on
// fewer steps.
constexpr int steps = 200;
// A widget that takes longer than this for its steps is measured on fewer.
constexpr qint64 stepbudgetms = 5000;

// What an encode of the start-up text puts in the output box: random-looking
// bytes, each one below 32 shown as '?'.
QByteArray displaycopy()
{
    // The fixed seed gives the same bytes in each run, so figures from different runs compare. The
    // array can start uninitialized because the loop writes every byte.
    QByteArray bytes(3224418 + 412, Qt::Uninitialized);
    QRandomGenerator random(20240605);
    for (char &byte : bytes) {
        // The cast keeps the low 8 bits of the number. CR (13) and LF (10) are below 32 and turn
        // into '?', which is what keeps the whole text one line.
        const auto value = uchar(random.generate());
        byte = value < 32 ? '?' : char(value);
    }
    return bytes;
}

// As the system converter does it: an unpaired surrogate becomes U+FFFD.
QByteArray windowsutf8(const QString &line)
{
    QString fixed;
    fixed.reserve(line.size());
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar unit = line.at(i);
        // A high surrogate followed by its low half is copied as a pair. The start-up text has
        // such a spot: its codes run from 0xDBFF straight to 0xDC00, and those two together are
        // one valid character.
        if (unit.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate()) {
            fixed.append(unit);
            // The increment steps over the low half, which the next turn would otherwise take for
            // an unpaired one.
            fixed.append(line.at(++i));
        } else {
            fixed.append(unit.isSurrogate() ? QChar(QChar::ReplacementCharacter) : unit);
        }
    }
    return fixed.toUtf8();
}

// The console's start-up text: consecutive UTF-16 codes, 36 a line, CR LF between lines.
QByteArray startuptext()
{
    QList<QByteArray> lines;
    QString buffer;
    char16_t code = 33;
    int count = 0;
    const auto addline = [&] {
        lines.append(windowsutf8(buffer));
        buffer.clear();
    };
    for (int i = 0; i < 1067008; ++i) {
        buffer.append(QChar(code));
        ++code;
        // The 36th character completes a line: count goes from 35 to 36, passes the test and
        // starts again at 0.
        if (++count > 35) {
            addline();
            count = 0;
        }
        // The codes 33 to 0xFFFC make a cycle of 65500, which 36 does not divide. The first cycle
        // fills 1819 lines and leaves 16 characters, which become a short line here. count keeps
        // its 16, so the line after it gets 20. When a cycle ends just as a line is full, as the
        // ninth does, this adds an empty line.
        if (code > 0xFFFC) {
            code = 33;
            addline();
        }
    }
    return lines.join("\r\n");
}

double ms(qint64 nanoseconds)
{
    return double(nanoseconds) / 1e6;
}

struct figures
{
    double show = 0;      // setText and the first paint
    double longest = 0;   // longest event-loop pass until idle afterwards
    double settle = 0;    // until the event loop is idle
    double wheelmean = 0; // one wheel notch, painted
    double wheelmax = 0;
    int wheels = 0;
    double pagemean = 0; // one PageDown, painted
    double pagemax = 0;
    int pages = 0;
    double end = 0;    // End, painted
    double resize = 0; // a wider view at the end, painted
};

struct candidate
{
    const char *name;
    std::function<QAbstractScrollArea *()> make;
    // Casts the view down to the class that make created, so the two functions of one candidate
    // must agree on it.
    std::function<void(QAbstractScrollArea *, const QByteArray &)> settext;
    Qt::KeyboardModifiers tolastrow; // with End
};

// Runs the event loop until three passes in a row take under 1 ms each, so that work a view puts
// off until after its first paint is counted too. The 60 second limit is checked between passes
// and cannot cut a long one short.
void settle(figures &result)
{
    QElapsedTimer total;
    total.start();
    int quiet = 0;
    while (quiet < 3 && total.elapsed() < 60000) {
        QElapsedTimer pass;
        pass.start();
        QCoreApplication::processEvents();
        const qint64 took = pass.nsecsElapsed();
        result.longest = std::max(result.longest, ms(took));
        // One pass of 1 ms or more starts the count of quiet passes again.
        quiet = took < 1000000 ? quiet + 1 : 0;
    }
    result.settle = ms(total.nsecsElapsed());
}

// Times up to steps calls of step, each with the repaint after it. The budget is checked before a
// step, so a view that needs 6 seconds for one is still measured once. most is only ever raised
// and must come in as 0, while mean and count are overwritten.
template <typename Step>
void timesteps(QAbstractScrollArea *view, Step step, double &mean, double &most, int &count)
{
    QElapsedTimer budget;
    budget.start();
    double sum = 0;
    for (count = 0; count < steps && budget.elapsed() < stepbudgetms; ++count) {
        QElapsedTimer clock;
        clock.start();
        step(view);
        // repaint paints before it returns, where update would only queue the painting and leave
        // it out of the time.
        view->viewport()->repaint();
        const double took = ms(clock.nsecsElapsed());
        sum += took;
        most = std::max(most, took);
    }
    mean = count > 0 ? sum / count : 0;
}

// Measures one view on one text with a widget of its own, which is deleted on return. The order
// matters: the wheel steps start at the top, the page steps go on from where those ended, and the
// resize is timed after End.
figures measure(const candidate &which, const QByteArray &text, const QFont &font)
{
    figures result;
    std::unique_ptr<QAbstractScrollArea> view(which.make());
    view->setFont(font);
    view->resize(528, 213);
    view->show();
    // Showing the empty widget is dealt with before the clock starts, so it does not count towards
    // the text.
    QCoreApplication::processEvents();

    QElapsedTimer clock;
    clock.start();
    which.settext(view.get(), text);
    view->viewport()->repaint();
    result.show = ms(clock.nsecsElapsed());
    settle(result);

    QWidget *target = view->viewport();
    timesteps(
        view.get(),
        [target](QAbstractScrollArea *) {
            const QPointF at(100, 100);
            // An angle delta of -120 is one notch towards the end of the text. Wheel events go to
            // the viewport, key events to the view itself.
            QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(target, &wheel);
        },
        result.wheelmean, result.wheelmax, result.wheels);
    timesteps(
        view.get(),
        [](QAbstractScrollArea *area) {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
            QCoreApplication::sendEvent(area, &key);
        },
        result.pagemean, result.pagemax, result.pages);

    clock.start();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, which.tolastrow);
    QCoreApplication::sendEvent(view.get(), &end);
    view->viewport()->repaint();
    result.end = ms(clock.nsecsElapsed());

    clock.start();
    // The width grows from 528 to 600 at the same height, so lines wrapped to the view's width
    // have to be broken anew.
    view->resize(600, 213);
    QCoreApplication::processEvents();
    view->viewport()->repaint();
    result.resize = ms(clock.nsecsElapsed());
    return result;
}

void report(const char *title, const std::vector<candidate> &views, const std::vector<figures> &results)
{
    std::printf("\n%s\n", title);
    std::printf("%-16s %10s %10s %10s %10s %10s %10s %10s %10s %10s\n", "view", "show", "longest", "settled",
                "wheel avg", "wheel max", "page avg", "page max", "end", "resize");
    // The first result is the base of every ratio, so the text view must come first in views, and
    // results must be in the same order.
    const figures &base = results.front();
    for (size_t i = 0; i < views.size(); ++i) {
        const figures &f = results[i];
        std::printf("%-16s %10.2f %10.2f %10.2f %10.3f %10.3f %10.3f %10.3f %10.2f %10.2f   (%d wheel, %d "
                    "page steps)\n",
                    views[i].name, f.show, f.longest, f.settle, f.wheelmean, f.wheelmax, f.pagemean,
                    f.pagemax, f.end, f.resize, f.wheels, f.pages);
    }
    // With 30 ms against 10 ms this gives 3.0. A base of 0 gives 0.0 instead of a division by
    // zero.
    const auto ratio = [](double other, double mine) { return mine > 0 ? other / mine : 0.0; };
    for (size_t i = 1; i < views.size(); ++i) {
        const figures &f = results[i];
        std::printf(
            "%-16s %9.1fx %9.1fx %9.1fx %9.1fx %9.1fx %9.1fx %9.1fx %9.1fx %9.1fx   (times the text view)\n",
            views[i].name, ratio(f.show, base.show), ratio(f.longest, base.longest),
            ratio(f.settle, base.settle), ratio(f.wheelmean, base.wheelmean),
            ratio(f.wheelmax, base.wheelmax), ratio(f.pagemean, base.pagemean),
            ratio(f.pagemax, base.pagemax), ratio(f.end, base.end), ratio(f.resize, base.resize));
    }
}
} // namespace

int main(int argc, char **argv)
{
    // Has to come before the QApplication, which picks its platform plugin when constructed. A
    // platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);

    const std::vector<candidate> all{
        {"textview", [] { return new textview; },
         [](QAbstractScrollArea *view, const QByteArray &text) {
             static_cast<textview *>(view)->setText(text);
         },
         Qt::NoModifier},
        {"QsciScintilla",
         [] {
             auto *view = new QsciScintilla;
             view->setUtf8(true);
             view->setEolMode(QsciScintilla::EolWindows);
             view->setWrapMode(QsciScintilla::WrapWord);
             view->setReadOnly(true);
             return view;
         },
         [](QAbstractScrollArea *view, const QByteArray &text) {
             // The conversion from UTF-8 to QString is part of the time shown for this view, as it
             // is for QPlainTextEdit. Bytes that are not valid UTF-8 become U+FFFD.
             static_cast<QsciScintilla *>(view)->setText(QString::fromUtf8(text));
         },
         Qt::ControlModifier},
        {"QPlainTextEdit",
         [] {
             auto *view = new QPlainTextEdit;
             view->setReadOnly(true);
             view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
             return view;
         },
         [](QAbstractScrollArea *view, const QByteArray &text) {
             static_cast<QPlainTextEdit *>(view)->setPlainText(QString::fromUtf8(text));
         },
         Qt::NoModifier},
    };

    // Names on the command line pick some of the views; the text view always runs.
    std::vector<candidate> views;
    // Leaves out the program's name. The names must match exactly, and one that fits no view is
    // ignored. The order of all is kept, which leaves the text view first, as report needs.
    const QStringList picked = QCoreApplication::arguments().mid(1);
    for (const candidate &view : all)
        if (view.name == all.front().name || picked.isEmpty() || picked.contains(QLatin1String(view.name)))
            views.push_back(view);

    const QByteArray masked = displaycopy();
    const QByteArray startup = startuptext();
    std::printf("milliseconds, offscreen, 528 x 213, %s %gpt\n", qPrintable(QFontInfo(font).family()),
                font.pointSizeF());
    const struct
    {
        const char *title;
        // A reference to masked or startup above, which therefore have to outlive the table.
        const QByteArray &text;
    } cases[] = {{"display copy of an encode: one line of random bytes", masked},
                 {"start-up text, lines of 36 characters", startup}};
    for (const auto &one : cases) {
        std::vector<figures> results;
        for (const candidate &view : views)
            results.push_back(measure(view, one.text, font));
        char title[200];
        std::snprintf(title, sizeof title, "%s, %lld bytes", one.title,
                      static_cast<long long>(one.text.size()));
        report(title, views, results);
    }
    return 0;
}
