// SPDX-License-Identifier: GPL-3.0-or-later
#include "cancelkey.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>

namespace cancelkey {
namespace {

class filter : public QObject
{
public:
    filter(QWidget *window, QAbstractButton *cancel) : QObject(window), window(window), cancel(cancel) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only keys typed in this window: a message box or the file dialog
        // keeps Escape for itself.
        if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier ||
            static_cast<QWidget *>(watched)->window() != window || !cancel || !cancel->isEnabled())
            return false;
        cancel->click();
        return true;
    }

private:
    QWidget *window;
    QPointer<QAbstractButton> cancel;
};

} // namespace

void install(QWidget *window, QAbstractButton *cancel)
{
    qApp->installEventFilter(new filter(window, cancel));
}

} // namespace cancelkey
