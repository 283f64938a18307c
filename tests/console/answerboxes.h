// SPDX-License-Identifier: GPL-3.0-or-later
// Answers every message box of the program as it is shown, and keeps what
// each one held, so tests never wait on a real box. A question (Yes and No)
// gets reply.
#pragma once

#include "messagebox.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <functional>
#include <vector>

class answerboxes
{
public:
    struct box
    {
        QMessageBox::Icon icon;
        QString text;
        QMessageBox::StandardButtons buttons;
        Qt::WindowModality modality;
        QWidget *parent;
        QMessageBox::StandardButton defaultbutton;
        QMessageBox::StandardButton escapebutton;
        // What a screen reader says of it.
        QString accessiblename;
        QString accessibledescription;

        bool question() const { return buttons.testFlag(QMessageBox::Yes); }
    };

    answerboxes()
    {
        messagebox::setanswerer([this](QMessageBox &shown) {
            boxes.push_back({shown.icon(), shown.text(), shown.standardButtons(), shown.windowModality(),
                             shown.parentWidget(), shown.standardButton(shown.defaultButton()),
                             shown.standardButton(shown.escapeButton()), said(shown, QAccessible::Name),
                             said(shown, QAccessible::Description)});
            if (whileshown)
                whileshown();
            if (QAbstractButton *answer = boxes.back().question() ? shown.button(reply) : nullptr)
                answer->click();
        });
    }
    ~answerboxes() { messagebox::setanswerer({}); }
    answerboxes(const answerboxes &) = delete;
    answerboxes &operator=(const answerboxes &) = delete;

    QStringList texts() const
    {
        QStringList all;
        for (const box &each : boxes)
            all << each.text;
        return all;
    }
    // The questions asked, and the other boxes: outcomes and error reports.
    QStringList questions() const { return texts(true); }
    QStringList outcomes() const { return texts(false); }

    std::vector<box> boxes;
    QMessageBox::StandardButton reply = QMessageBox::Yes;
    // Runs while a box is up, before it is dismissed.
    std::function<void()> whileshown;

private:
    static QString said(QMessageBox &shown, QAccessible::Text kind)
    {
        const QAccessibleInterface *node = QAccessible::queryAccessibleInterface(&shown);
        return node ? node->text(kind) : QString();
    }
    QStringList texts(bool questions) const
    {
        QStringList some;
        for (const box &each : boxes)
            if (each.question() == questions)
                some << each.text;
        return some;
    }
};

// Lets the boxes really run, and clicks OK on each once it is up, Yes on a
// question.
class clickok : public QObject
{
public:
    clickok() { qApp->installEventFilter(this); }
    ~clickok() override { qApp->removeEventFilter(this); }

    QStringList seen;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show) {
            seen << box->text();
            QAbstractButton *answer = box->button(QMessageBox::Ok);
            QMetaObject::invokeMethod(answer ? answer : box->button(QMessageBox::Yes),
                                      &QAbstractButton::click, Qt::QueuedConnection);
        }
        return false;
    }
};
