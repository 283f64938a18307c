// SPDX-License-Identifier: GPL-3.0-or-later
// The four operations on Memo1's text as their tests drive them: which
// button, handler and library function each one has, running one with its
// boxes answered, and the log lines it wrote.
#pragma once

#include "answerboxes.h"
#include "errorreport.h"
#include "windowfixture.h"

#include <QByteArrayList>
#include <QCheckBox>
#include <QLocale>
#include <QPushButton>
#include <array>

struct textoperation
{
    const char *name;
    const char *function;
    QPushButton *TForm1::*button;
    void (TForm1::*handler)();
    bool encode;
    bool stream;
};

enum textoperationindex
{
    encodestream,
    decodestream,
    encodememory,
    decodememory
};

inline const std::array<textoperation, 4> textoperations{{
    {"Encode Stream", "encodeStream_qv", &TForm1::Button5, &TForm1::Button5Click, true, true},
    {"Decode Stream", "decodeStream_qv", &TForm1::Button6, &TForm1::Button6Click, false, true},
    {"Encode Memory", "encodeMemory_qv", &TForm1::Button7, &TForm1::Button7Click, true, false},
    {"Decode Memory", "decodeMemory_qv", &TForm1::Button8, &TForm1::Button8Click, false, false},
}};

// The window idle as a test starts, Memo1 holding memo1.
inline void idlewindow(TForm1 &form, const QByteArray &memo1)
{
    idlewindow(form);
    form.Memo1->settext(memo1);
}

// As an encode leaves the window: resultbuffer holds bytes and Memo2 shows
// something, so that both decodes are offered.
inline void readyfordecode(TForm1 &form, const QByteArray &bytes)
{
    resultbuffer = bytes;
    form.Memo2->setText("shown");
    form.refreshcontrols();
}

// Clicks the operation's button and answers its boxes; their texts, or a
// note that the button was disabled.
inline QStringList click(TForm1 &form, int operation)
{
    QPushButton *button = form.*textoperations[operation].button;
    if (!button->isEnabled())
        return {QStringLiteral("(button disabled)")};
    answerboxes answers;
    button->click();
    return answers.texts();
}

// Runs the handler as its button's click does, also while the button is
// disabled.
inline QStringList invoke(TForm1 &form, int operation)
{
    answerboxes answers;
    errorreport::run([&] { (form.*textoperations[operation].handler)(); });
    return answers.texts();
}

inline QByteArrayList loglines(const TForm1 &form)
{
    return form.Memo3->text().split('\n');
}

// The log's lines from line from on, with the timing lines made fixed: the
// "Time: " line's figure becomes "#", and the "Rate: " line that follows
// it when more than 0 ms passed is dropped when it gives size bytes over
// that time; otherwise it stays, or a note says it is missing, and the
// comparison shows it.
inline QByteArrayList loggedlines(const TForm1 &form, qsizetype from, double size)
{
    QByteArrayList lines = loglines(form).mid(from);
    for (QByteArray &line : lines)
        line = line.chopped(line.endsWith('\r') ? 1 : 0);
    for (qsizetype at = 0; at < lines.size(); ++at) {
        if (!lines[at].startsWith("Time: ") || !lines[at].endsWith(" ms"))
            continue;
        const qint64 elapsed = lines[at].mid(6, lines[at].size() - 9).toLongLong();
        lines[at] = "Time: # ms";
        if (elapsed <= 0)
            continue;
        const QByteArray rate =
            "Rate: " + QLocale().toString(size / (double(elapsed) * 1024.0), 'f', 2).toUtf8() + " MB/Sec";
        if (at + 1 < lines.size() && lines[at + 1] == rate)
            lines.removeAt(at + 1);
        else if (at + 1 == lines.size() || !lines[at + 1].startsWith("Rate: "))
            lines.insert(at + 1, "(no Rate line)");
    }
    return lines;
}

inline QByteArrayList expectedblock(int operation, const QByteArray &sizeline)
{
    return {"========================== " + QByteArray(textoperations[operation].name) +
                " =======================",
            sizeline, "Time: # ms", QByteArray(60, '=')};
}
