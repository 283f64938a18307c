// SPDX-License-Identifier: GPL-3.0-or-later
// The program's modal message boxes, all shown through here so that tests
// can answer them as they appear instead of waiting on a real one.
#pragma once

#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace messagebox {

// A plain modal box holding text, with an OK button; returns once it has
// been dismissed. It is centred on parent while that is shown; with no
// parent, or once it has closed, the box stands alone. A screen reader
// names it name, when given, rather than by the title, and reads the text
// as its description.
void showmessage(QWidget *parent, const QString &text, const QString &name = {});
// The same with the critical icon: the error report.
void showerror(QWidget *parent, const QString &text);

// A modal question with Yes and No, No the default (Enter) and Escape's
// answer: true only for Yes.
bool askyesno(QWidget *parent, const QString &question);

// While set, each box is handed to answer instead of being run, and counts
// as dismissed when answer returns, answered with the button that answer
// clicked, if any. An empty function shows boxes again.
void setanswerer(std::function<void(QMessageBox &)> answer);

} // namespace messagebox
