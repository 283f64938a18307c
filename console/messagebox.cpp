#include "messagebox.h"

#include "Test1.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <utility>

namespace messagebox {
namespace {

std::function<void(QMessageBox &)> s_answer;

void show(QMessageBox::Icon icon, const QString &text)
{
    // Centred on the window while it lives; the box itself is modal to the
    // whole application.
    QMessageBox box(icon, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok, Form1);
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

void showmessage(const QString &text)
{
    show(QMessageBox::NoIcon, text);
}

void showerror(const QString &text)
{
    show(QMessageBox::Critical, text);
}

void setanswerer(std::function<void(QMessageBox &)> answer)
{
    s_answer = std::move(answer);
}

} // namespace messagebox
