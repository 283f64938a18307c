#include "messagebox.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <utility>

namespace messagebox {
namespace {

std::function<void(QMessageBox &)> s_answer;

void show(QWidget *parent, QMessageBox::Icon icon, const QString &text)
{
    // Once the window has closed (an error report after a close during a
    // call) the box stands alone, so that dismissing it, as the last
    // window, ends the program.
    if (parent && !parent->isVisible())
        parent = nullptr;
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, parent);
    box.setWindowModality(Qt::ApplicationModal);
    box.setTextFormat(Qt::PlainText);
    if (s_answer) {
        // A copy: the answer may replace itself.
        const auto answer = s_answer;
        answer(box);
        return;
    }
    box.exec();
}

} // namespace

void showmessage(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::NoIcon, text);
}

void showerror(QWidget *parent, const QString &text)
{
    show(parent, QMessageBox::Critical, text);
}

void setanswerer(std::function<void(QMessageBox &)> answer)
{
    s_answer = std::move(answer);
}

} // namespace messagebox
