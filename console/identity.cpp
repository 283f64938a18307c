// SPDX-License-Identifier: GPL-3.0-or-later
#include "identity.h"

#include <QGuiApplication>

using namespace Qt::Literals::StringLiterals;

namespace identity {

void apply()
{
    QCoreApplication::setApplicationName(u"testbench"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(TESTBENCH_VERSION));
#ifdef TESTBENCH_APP_ID
    // A Wayland shell ties the window to its launcher and icon by it; an X11
    // one by the class, through the entry's StartupWMClass.
    QGuiApplication::setDesktopFileName(QStringLiteral(TESTBENCH_APP_ID));
#endif
}

} // namespace identity
