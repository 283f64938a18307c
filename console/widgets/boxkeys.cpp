// SPDX-License-Identifier: GPL-3.0-or-later
#include "boxkeys.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWindow>

namespace boxkeys {
namespace {

bool iskey(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}

// The window that the window system gives keys to now. Not isActiveWindow:
// a window counts as active there while a box over it has the focus.
bool haskeys(const QWidget *window)
{
    return window && window->windowHandle() && QGuiApplication::focusWindow() == window->windowHandle();
}

bool answerskey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

class guardian : public QObject
{
public:
    explicit guardian(QDialog &box)
        : box(&box), boxwidget(&box), under(box.parentWidget() ? box.parentWidget()->window() : nullptr)
    {
        // Outlives the box when there is a window to guard after it.
        setParent(under ? static_cast<QObject *>(under) : &box);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Gone unseen: it took nothing meant for the window.
        if (!done && !box && !boxgone)
            finish();
        if (done)
            return false;
        const QEvent::Type type = event->type();
        // Read from the state, not from an activation event: not every
        // platform sends one to the widget.
        if (!boxgone && box && haskeys(boxwidget))
            boxactive = true;
        if (watched == box && type == QEvent::Hide) {
            boxgone = true;
            // Never active, it took no key; nothing under it was left.
            if (!boxactive || !under || haskeys(under)) {
                finish();
                return false;
            }
            // As a window manager does; without one the window would wait
            // for a click. The activation comes after every key that was
            // already on its way.
            under->activateWindow();
        }
        if (boxgone && haskeys(under)) {
            finish();
            return false;
        }
        if (!iskey(type) || !watched->isWidgetType())
            return false;
        QWidget *window = static_cast<QWidget *>(watched)->window();
        if (!boxgone)
            return window == boxwidget && !boxactive;
        return window == under && answerskey(static_cast<QKeyEvent *>(event)->key());
    }

private:
    // Takes no more keys at once; goes when the event loop next runs.
    void finish()
    {
        done = true;
        deleteLater();
    }

    // Compared as an object only: events still come while the box is
    // being destroyed, when it is no longer a QDialog.
    QPointer<QObject> box;
    QWidget *boxwidget;
    QPointer<QWidget> under;
    bool boxactive = false;
    bool boxgone = false;
    bool done = false;
};

} // namespace

void guard(QDialog &box)
{
    new guardian(box);
}

} // namespace boxkeys
