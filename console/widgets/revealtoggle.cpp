// SPDX-License-Identifier: GPL-3.0-or-later
#include "revealtoggle.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QIcon>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QWidgetAction>

using namespace Qt::Literals::StringLiterals;

namespace revealtoggle {
namespace {

// The picture's shape (its alpha) filled with the colour of the edit's text.
QIcon tinted(const QString &resource, const QColor &colour)
{
    QPixmap picture(resource);
    QPainter painter(&picture);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(picture.rect(), colour);
    painter.end();
    return QIcon(picture);
}

class toggle : public QObject
{
public:
    toggle(QLineEdit *edit, QAction *action) : QObject(edit), edit(edit), action(action)
    {
        edit->installEventFilter(this);
        connect(action, &QAction::toggled, this, [this](bool shown) {
            this->edit->setEchoMode(shown ? QLineEdit::Normal : QLineEdit::Password);
            update();
        });
        update();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::PaletteChange)
            update();
        return false;
    }

private:
    void update()
    {
        const bool shown = action->isChecked();
        action->setIcon(tinted(shown ? u":/conceal.png"_s : u":/reveal.png"_s,
                               edit->palette().color(QPalette::Active, QPalette::Text)));
        const QString text = shown ? QCoreApplication::translate("TForm1", "Hide password")
                                   : QCoreApplication::translate("TForm1", "Show password");
        action->setText(text);
        action->setToolTip(text);
    }

    QLineEdit *edit;
    QAction *action;
};

// The edit's own icon buttons take no focus. This one does, from the
// keyboard only, so that Tab reaches it and Space toggles it while a click
// leaves the caret in the edit.
class eyebutton : public QWidgetAction
{
public:
    eyebutton(QAction *toggleaction, QObject *parent) : QWidgetAction(parent), toggleaction(toggleaction) {}

protected:
    QWidget *createWidget(QWidget *parent) override
    {
        auto *button = new QToolButton(parent);
        button->setObjectName(u"revealbutton"_s);
        button->setDefaultAction(toggleaction);
        button->setAutoRaise(true);
        button->setFocusPolicy(Qt::TabFocus);
        button->setCursor(Qt::ArrowCursor);
        return button;
    }

private:
    QAction *toggleaction;
};

} // namespace

void add(QLineEdit *edit)
{
    auto *action = new QAction(edit);
    action->setObjectName(u"revealpassword"_s);
    action->setCheckable(true);
    new toggle(edit, action);
    auto *holder = new eyebutton(action, edit);
    edit->addAction(holder, QLineEdit::TrailingPosition);
    // Right after the edit in the tab order.
    if (auto *button = edit->findChild<QToolButton *>(u"revealbutton"_s))
        QWidget::setTabOrder(edit, button);
}

} // namespace revealtoggle
