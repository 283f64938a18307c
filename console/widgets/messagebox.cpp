// SPDX-License-Identifier: GPL-3.0-or-later
#include "messagebox.h"

#include "boxkeys.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <utility>

namespace messagebox {
namespace {

std::function<void(QMessageBox &)> s_answer;

// The button that closed the box: NoButton when none did. A question's
// defaultbutton is also what Escape and the close box answer.
QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &text,
                                 QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                 QMessageBox::StandardButton defaultbutton = QMessageBox::NoButton,
                                 const QString &name = {})
{
    // Once the window has closed (an error report after a close during a
    // call) the box stands alone, so that dismissing it, as the last
    // window, ends the program.
    if (parent && !parent->isVisible())
        parent = nullptr;
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, buttons, parent);
    if (defaultbutton != QMessageBox::NoButton) {
        box.setDefaultButton(defaultbutton);
        box.setEscapeButton(defaultbutton);
    }
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    // The title is the program's, the same on every box.
    if (!name.isEmpty())
        box.setAccessibleName(name);
    box.setAccessibleDescription(text);
    // The code and its text can be copied into a bug report.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (s_answer) {
        // A copy: the answer may replace itself.
        const auto answer = s_answer;
        answer(box);
    } else {
        boxkeys::guard(box);
        box.exec();
    }
    return box.standardButton(box.clickedButton());
}

} // namespace

void showmessage(QWidget *parent, const QString &text, const QString &name)
{
    show(parent, QMessageBox::NoIcon, text, QMessageBox::Ok, QMessageBox::NoButton, name);
}

void showerror(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Critical, text);
}

bool askyesno(QWidget *parent, const QString &question)
{
    return show(parent, QMessageBox::Question, question, QMessageBox::Yes | QMessageBox::No,
                QMessageBox::No) == QMessageBox::Yes;
}

void setanswerer(std::function<void(QMessageBox &)> answer)
{
    s_answer = std::move(answer);
}

} // namespace messagebox
