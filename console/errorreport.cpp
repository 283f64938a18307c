// SPDX-License-Identifier: GPL-3.0-or-later
#include "errorreport.h"

#include "messagebox.h"

#include <QCoreApplication>
#include <QString>

void errorreport::report(const std::exception_ptr &escaped, QWidget *parent) noexcept
{
    QString text;
    try {
        std::rethrow_exception(escaped);
    } catch (const std::exception &error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
        text = QCoreApplication::translate("errorreport", "An unknown error occurred.");
    }
    messagebox::showerror(parent, text);
}
