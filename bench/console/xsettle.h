// SPDX-License-Identifier: GPL-3.0-or-later
// For the benchmarks that time to the pixels on a real X display: the
// window's pending paints, flushed, and the server done with them.
#pragma once

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>
#include <cstdio>
#include <cstdlib>
#include <xcb/xcb.h>

// Waits until the X server has done everything sent to it so far.
inline void roundtrip()
{
    if (auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>()) {
        xcb_connection_t *connection = x11->connection();
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    }
}

inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    roundtrip();
}

// False, with the reason on stderr, when the program is not on an X display:
// the timings need the X server's round trip.
inline bool onxdisplay(const char *program)
{
    // The offscreen platform also answers as X11, with no connection.
    auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 != nullptr && x11->connection() != nullptr)
        return true;
    std::fprintf(stderr, "%s: needs an X display; run it under xvfb-run -a\n", program);
    return false;
}
