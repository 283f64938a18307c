// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowicon.h"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <future>

using namespace Qt::Literals::StringLiterals;

namespace windowicon {
namespace {

// A QImage may be read on any thread; only the pixmap is the window
// thread's.
std::future<QImage> s_read;

QImage read()
{
    return QImage(u":/testbench.png"_s);
}

} // namespace

void prepare()
{
    s_read = std::async(std::launch::async | std::launch::deferred, read);
}

void apply()
{
    const QImage picture = s_read.valid() ? s_read.get() : read();
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(picture)));
}

} // namespace windowicon
