// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up measurement: with TESTBENCH_QUIT_AFTER_SHOW set, a window prints
// "shown" once its first paint has reached the screen, and the program quits.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>

class showprobe : public QObject
{
public:
    // Watches painted, a widget whose contents count as shown.
    static void install(QObject *painted)
    {
        if (qEnvironmentVariableIsSet("TESTBENCH_QUIT_AFTER_SHOW"))
            painted->installEventFilter(new showprobe(painted));
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen) {
            seen = true;
            // Queued: runs once this paint has been flushed.
            QTimer::singleShot(0, QCoreApplication::instance(), [] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    explicit showprobe(QObject *parent) : QObject(parent) {}
    bool seen = false;
};
