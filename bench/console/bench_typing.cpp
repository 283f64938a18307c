// SPDX-License-Identifier: GPL-3.0-or-later
// Typing into Memo1, key by key, on a real X display: each key from the
// event to the server having the new pixels (the editor's key handling, the
// window's change handler with its repaint, the flush and a round trip).
// Two texts, each at its end, its middle and its start: the start-up text,
// and a plain one of the same shape in ASCII. Beside Memo1 in the window,
// in the same run and key for key in turn: the same memo alone (no change
// handler) and a QPlainTextEdit holding the same text. The window's file
// boxes all name this program, so that the handler reads what it reads for
// a user who has chosen files.
// Run as: xvfb-run -a bench_typing [keys a place, default 200]
#include "Test1.h"
#include "fontwarnings.h"
#include "median.h"
#include "memo.h"
#include "starttext.h"
#include "xsettle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// Typed before each place's timed keys: the glyphs and the line's first
// layout are met once.
constexpr int warmupkeys = 10;

enum class place
{
    end,
    middle,
    start
};

const char *placename(place where)
{
    return where == place::end ? "end" : where == place::middle ? "middle" : "start";
}

// The start-up text's shape, 36 ASCII characters a line, CR LF between.
QByteArray plaintext(const QByteArray &like)
{
    const qsizetype lines = like.count("\r\n") + 1;
    QByteArray text;
    text.reserve(lines * 38);
    for (qsizetype line = 0; line < lines; ++line) {
        if (line > 0)
            text += "\r\n";
        for (int column = 0; column < 36; ++column)
            text += char('!' + (line + column) % 94);
    }
    return text;
}

struct editor
{
    const char *name;
    QWidget *widget;
    std::function<void(place)> putcaret;
    std::vector<double> keys;
};

void putcaret(TMemo &memo, place where)
{
    const int lines = memo.lines();
    const int line = where == place::end ? lines - 1 : where == place::middle ? lines / 2 : 0;
    const int column = where == place::end ? memo.lineLength(line) : 0;
    memo.setCursorPosition(line, column);
    memo.ensureCursorVisible();
}

void putcaret(QPlainTextEdit &edit, place where)
{
    QTextCursor cursor(edit.document());
    if (where == place::end)
        cursor.movePosition(QTextCursor::End);
    else if (where == place::middle)
        cursor.setPosition(edit.document()->findBlockByNumber(edit.document()->blockCount() / 2).position());
    edit.setTextCursor(cursor);
    edit.ensureCursorVisible();
}

// One key, press and release, into the editor; its time to the pixels.
double typekey(QWidget *target, int count)
{
    const char letter = char('a' + count % 26);
    const int key = Qt::Key_A + count % 26;
    QElapsedTimer timer;
    timer.start();
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QLatin1Char(letter)));
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(QLatin1Char(letter)));
    QCoreApplication::sendEvent(target, &release);
    settle();
    return double(timer.nsecsElapsed()) / 1e6;
}

double percentile95(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[size_t(std::ceil(0.95 * double(values.size()))) - 1];
}

// Each editor in turn a key at a time, so that load falls on all alike.
void typeat(std::vector<editor> &editors, place where, int keys)
{
    for (editor &each : editors) {
        each.putcaret(where);
        each.keys.clear();
    }
    settle();
    for (int count = 0; count < warmupkeys + keys; ++count)
        for (editor &each : editors) {
            const double took = typekey(each.widget, count);
            if (count >= warmupkeys)
                each.keys.push_back(took);
        }
}

void report(const char *text, place where, const std::vector<editor> &editors)
{
    const std::vector<double> &floor = editors.back().keys;
    for (const editor &each : editors) {
        const double middle = median(each.keys);
        const double p95 = percentile95(each.keys);
        const double worst = *std::max_element(each.keys.begin(), each.keys.end());
        std::printf("%-5s %-6s %-15s %8.2f %8.2f %8.2f", text, placename(where), each.name, middle, p95,
                    worst);
        if (&each.keys != &floor)
            std::printf("   %6.2f %6.2f %6.2f", middle / median(floor), p95 / percentile95(floor),
                        worst / *std::max_element(floor.begin(), floor.end()));
        std::printf("\n");
    }
    std::fflush(stdout);
}

int typetext(const char *name, const QByteArray &text, int keys)
{
    TForm1 form;
    // Each key's change handler finds a file in all three: it checks that
    // Edit1's and Edit2's exist and reads Edit3's header.
    for (QLineEdit *edit : {form.Edit1, form.Edit2, form.Edit3})
        edit->setText(QCoreApplication::applicationFilePath());
    form.Memo1->settext(text);
    TMemo alone;
    alone.setFont(form.Memo1->font());
    alone.settext(text);
    QPlainTextEdit plain;
    plain.setFont(form.Memo1->font());
    plain.setLineWrapMode(QPlainTextEdit::NoWrap);
    plain.setPlainText(QString::fromUtf8(text).replace(u"\r\n"_qs, u"\n"_qs));
    form.show();
    for (QWidget *window : {static_cast<QWidget *>(&alone), static_cast<QWidget *>(&plain)}) {
        window->resize(form.Memo1->size());
        window->show();
    }
    settle();
    std::vector<editor> editors{
        {"Memo1", form.Memo1, [&](place where) { putcaret(*form.Memo1, where); }, {}},
        {"memo alone", &alone, [&](place where) { putcaret(alone, where); }, {}},
        {"QPlainTextEdit", &plain, [&](place where) { putcaret(plain, where); }, {}},
    };
    for (place where : {place::end, place::middle, place::start}) {
        typeat(editors, where, keys);
        report(name, where, editors);
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    fontwarnings::install();
    QApplication app(argc, argv);
    if (!onxdisplay("bench_typing"))
        return 1;
    const int keys = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    std::printf("one key, event to pixels on the server, in ms; %d keys a place; ratios to QPlainTextEdit\n",
                keys);
    std::printf("%-5s %-6s %-15s %8s %8s %8s   %6s %6s %6s\n", "text", "place", "editor", "median", "p95",
                "worst", "median", "p95", "worst");
    const QByteArray start = testtext();
    typetext("test", start, keys);
    typetext("plain", plaintext(start), keys);
    return 0;
}
